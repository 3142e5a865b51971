#!/usr/bin/python3
"""Makes docs/web.png, the README's picture of the page: the site served on 127.0.0.1, the
page in headless Chromium, the water stirred as scripts/screenshot stirs the desktop's (a
spell of the circular focus, two random drops), help hidden, the whole page as it shows.
    web/screenshot.py SITE_DIR OUT.png"""
import io
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import support  # noqa: E402  (the served site and the browser the tests use)
from PIL import Image  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site = support.Site(sys.argv[1], {})
    browser = support.Browser()
    try:
        browser.driver.set_window_size(700, 900)
        browser.open(site.url + "index.html")
        if not browser.wait_running():
            sys.exit(f"web/screenshot.py: the page did not start: {browser.log()}")
        browser.keys("m")
        time.sleep(1.5)
        browser.keys("m", "a", "a", "h")
        time.sleep(1.0)
        height = browser.js("return document.documentElement.scrollHeight")
        browser.driver.set_window_size(700, height + 140)
        time.sleep(0.3)
        shot = Image.open(io.BytesIO(browser.driver.get_screenshot_as_png())).convert("RGB")
        shot.crop((0, 0, 700, min(height, shot.height))).save(sys.argv[2], optimize=True)
    finally:
        browser.close()
        site.close()
    print(f"web/screenshot.py: wrote {sys.argv[2]}", file=sys.stderr)


if __name__ == "__main__":
    main()
