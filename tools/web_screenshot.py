"""Makes docs/web.png, the README's picture of the page: the site served on 127.0.0.1, the
page in headless Chromium, the water stirred as scripts/screenshot stirs the desktop's (a
spell of the circular focus, two random drops), help hidden, the whole page as it shows.
    python3 -m tools.web_screenshot SITE_DIR OUT.png     (from the repository's root)"""
import sys
import time

from tests.web import harness as support


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site = support.Site(sys.argv[1], {})
    browser = support.Browser()
    try:
        browser.set_window_size(700, 900)
        browser.open(site.url + "index.html")
        if not browser.wait_running():
            sys.exit(f"tools/web_screenshot.py: the page did not start: {browser.log()}")
        browser.keys("m")
        time.sleep(1.5)
        browser.keys("m", "a", "a", "h")
        time.sleep(1.0)
        height = browser.js("return document.documentElement.scrollHeight")
        browser.set_window_size(700, height + 140)
        time.sleep(0.3)
        shot = browser.screenshot()
        shot.crop((0, 0, 700, min(height, shot.height))).save(sys.argv[2], optimize=True)
    finally:
        browser.close()
        site.close()
    print(f"tools/web_screenshot.py: wrote {sys.argv[2]}", file=sys.stderr)


if __name__ == "__main__":
    main()
