"""Makes docs/web.png and docs/web-phone.png, the README's pictures of the page: the site
served on 127.0.0.1, the page in headless Chromium; the whole page in a desktop's window, the
water stirred as scripts/screenshot stirs the desktop's (a spell of the circular focus, two
random drops), help hidden; and a phone's screen (390 x 844 CSS pixels at ratio 2, touch, in
Chromium's mobile emulation) as it shows at load, the help panel on.
    python3 -m tools.web_screenshot SITE_DIR OUT.png [PHONE.png]     (from the repository's root)"""
import sys

from harness.browser import Browser
from harness.site import Site
from harness.wait import wait_frames


def stir(browser):
    if not browser.wait_running():
        sys.exit(f"tools/web_screenshot.py: the page did not start: {browser.log()}")
    browser.keys("m")
    wait_frames(browser, 90)  # the circular focus's spell: 1.5 s at 60 frames a second
    browser.keys("m", "a", "a", "h")
    wait_frames(browser, 60)


def desktop(site, out):
    browser = Browser("chromium", 700, 900)
    try:
        browser.open(site.url + "index.html")
        stir(browser)
        height = browser.js("return document.documentElement.scrollHeight")
        browser.screen(700, height + 140)
        wait_frames(browser)
        shot = browser.screenshot()
        shot.crop((0, 0, 700, min(height, shot.height))).save(out, optimize=True)
    finally:
        browser.close()


def phone(site, out):
    browser = Browser("chromium", 390, 844)
    try:
        browser.screen(390, 844, 2, touch=True)
        browser.open(site.url + "index.html")
        if not browser.wait_running() or not wait_frames(browser):
            sys.exit(f"tools/web_screenshot.py: the page did not start: {browser.log()}")
        browser.screenshot().save(out, optimize=True)
    finally:
        browser.close()


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    site = Site(sys.argv[1], {})
    try:
        desktop(site, sys.argv[2])
        if len(sys.argv) == 4:
            phone(site, sys.argv[3])
    finally:
        site.close()
    print(f"tools/web_screenshot.py: wrote {', '.join(sys.argv[2:])}", file=sys.stderr)


if __name__ == "__main__":
    main()
