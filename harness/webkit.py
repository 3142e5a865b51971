"""WebKit's driver: WebKitGTK's MiniBrowser through WebKitWebDriver (WebDriver classic) in a
private Xvfb, with the page's scripts and console kept in the tab's sessionStorage."""
import json
import os
import subprocess
import urllib.parse

from harness.desktop import start_xvfb, stop_xvfb
from harness.driver import FRAME_CONTROL, PAGE_LOAD_SECONDS, PAGE_WATCH, WebDriverClassic, require, script
from harness.site import PRELOAD_BLANK
from harness.wait import wait_until

# MiniBrowser is not on PATH: it lies in the library's folder for the machine's architecture.
MINIBROWSER = "/usr/lib/*/webkit2gtk-4.1/MiniBrowser"


# MiniBrowser prints the console only for the views it makes itself: the page keeps it.
CONSOLE_RECORDER = script("console_recorder")
CONSOLE_READ = script("console_read")
# The scripts harness-preload.js runs in the tab's next pages, kept in its sessionStorage.
PRELOAD_STORE = script("preload_store")


class WebKit(WebDriverClassic):
    """WebKitGTK's MiniBrowser through WebKitWebDriver (WebDriver classic), in a private Xvfb
    (MiniBrowser has no headless mode). Classic WebDriver has no scripts before the page's:
    the Site's pages load harness-preload.js first, which runs the scripts this browser keeps
    in the tab's sessionStorage; one of them keeps the console's messages there (MiniBrowser
    prints them only for the views it makes itself, not for the driver's)."""

    def __init__(self, width, height, webgl):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        driver = require("WebKitWebDriver", "webkit2gtk-driver")
        minibrowser = require(MINIBROWSER, "webkit2gtk-driver (libwebkit2gtk-4.1-0)")
        self.xvfb, display = start_xvfb(f"{width + 200}x{height + 200}x24")
        self.display = display
        options = Options()
        options.binary_location = minibrowser
        for flag in ("--automation", f"--enable-webgl={'true' if webgl else 'false'}"):
            options.add_argument(flag)
        try:
            # The driver's environment is this process's: its child, the browser, takes the
            # display from there.
            own = os.environ.get("DISPLAY")
            os.environ["DISPLAY"] = display
            try:
                self.driver = webdriver.WebKitGTK(executable_path=driver,
                                                  options=options)
            finally:
                if own is None:
                    del os.environ["DISPLAY"]
                else:
                    os.environ["DISPLAY"] = own
            self.version = self.driver.capabilities.get("browserVersion", "?")
            self.driver.set_page_load_timeout(PAGE_LOAD_SECONDS)
            self.scripts = [CONSOLE_RECORDER, FRAME_CONTROL, PAGE_WATCH]
            self.driver.get("about:blank")
            self.screen(width, height, 1, False)
        except BaseException:
            if getattr(self, "driver", None):
                self.driver.quit()
            stop_xvfb(self.xvfb)
            raise

    def close(self):
        self.driver.quit()
        stop_xvfb(self.xvfb)

    def add_script(self, source):
        self.scripts.append(source)

    def open(self, url, once):
        # The tab's sessionStorage is the origin's: set it from a page of the site.
        from selenium.common.exceptions import TimeoutException
        parts = urllib.parse.urlsplit(url)
        scripts = self.scripts + ([once] if once else [])
        for tries_left in (1, 0):
            self.driver.get(f"{parts.scheme}://{parts.netloc}/{PRELOAD_BLANK}")
            try:
                self.js(PRELOAD_STORE, json.dumps(scripts))
                break
            except TimeoutException:
                # A fresh MiniBrowser's (WebGL off) first page of the site, just loaded, never ran
                # the script, twice in some hundred suite runs (WebDriver's 30 s script timeout,
                # at a load of 100 and over; not seen in a loop of fresh starts): WebKit's own
                # fault, not the page's. The blank page is loaded again, once.
                if not tries_left:
                    raise
        self.driver.get(url)
        if once:
            self.js(PRELOAD_STORE, json.dumps(self.scripts))

    def _inner(self):
        """The viewport's size once two reads 0.1 s apart agree: a resize reaches the page a
        little after the window takes it, later on a busy machine."""
        last = [None]

        def agreed():
            now = self.js("return [innerWidth, innerHeight]")
            same, last[0] = now == last[0], now
            return same
        wait_until(agreed, 10, 0.1)
        return last[0]

    def screen(self, width, height, ratio, touch):
        # The window holds a toolbar above the page: sized so that the viewport has width x
        # height, from the toolbar's size as the page reads it (again, if the page read it
        # before its new size had reached it).
        self.driver.set_window_size(width, height)
        for _ in range(3):
            inner = self._inner()
            if inner == [width, height]:
                break
            outer = self.driver.get_window_size()
            self.driver.set_window_size(outer["width"] + width - inner[0], outer["height"] + height - inner[1])
        else:
            inner = self._inner()
        # The window is no narrower than its toolbar: a narrower viewport is wider than asked.
        if inner != [width, height] and not (inner[0] > width and inner[1] == height):
            raise RuntimeError(f"MiniBrowser's viewport is {inner[0]} x {inner[1]}, not the {width} x {height} asked")
        # Resized, under an X server without a window manager, the window loses the keyboard's
        # focus, and the page its :focus: it gets it back, as a user's window has it.
        subprocess.run([require("xdotool", "xdotool"), "search", "--onlyvisible", "--class", "MiniBrowser", "windowfocus", "--sync"],
                       env=dict(os.environ, DISPLAY=self.display), capture_output=True, timeout=30)
        return inner

    def console(self):
        return [tuple(entry) for entry in self.js(CONSOLE_READ)]
