"""Chromium's driver: headless Chromium through chromedriver, WebDriver classic and CDP for what
that lacks (scripts before the page's, touch and mobile emulation, a slow link, the console)."""
import json
import os
import re
import shutil
import tempfile

from harness.driver import FRAME_CONTROL, PAGE_LOAD_SECONDS, PAGE_WATCH, WebDriverClassic, require

# Chromium's log levels, as the harness's.
LEVELS = {"SEVERE": "error", "WARNING": "warn", "INFO": "info", "DEBUG": "debug"}
# Where a message came from, before its text: "URL LINE:COLUMN " (or "URL - ").
SOURCE = re.compile(r"\S+ (?:\d+:\d+|-) ", re.S)


class Chromium(WebDriverClassic):
    """Headless Chromium through chromedriver (WebDriver classic and CDP for what that lacks:
    scripts before the page's, touch emulation, the console's log)."""

    def __init__(self, width, height, webgl):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        chromium = require("chromium", "chromium")
        chromedriver = require("chromedriver", "chromium-driver")
        self.profile = tempfile.mkdtemp(prefix="water-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 f"--window-size={width},{height}", "--force-device-scale-factor=1",
                 "--force-color-profile=srgb", f"--user-data-dir={self.profile}"]
        if not webgl:
            # --disable-webgl alone leaves a worker's OffscreenCanvas its WebGL: without the
            # GPU process and its software rasteriser neither the page nor a worker has it.
            flags += ["--disable-webgl", "--disable-gpu", "--disable-software-rasterizer"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)
        self.window = (width, height)
        self.version = self.driver.capabilities.get("browserVersion", "?")
        self.driver.set_page_load_timeout(PAGE_LOAD_SECONDS)
        self.add_script(FRAME_CONTROL)
        self.add_script(PAGE_WATCH)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def add_script(self, source):
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def open(self, url, once):
        self.driver.get("about:blank")
        script = self.add_script(once) if once else None
        self.driver.get(url)
        if script:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script)

    ratio = 1  # the emulated screen's

    def screen(self, width, height, ratio, touch):
        if (width, height, ratio, touch) == (*self.window, 1, False):
            # The window itself, as it started.
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            self._touch(False)
            self.ratio = 1
            return [width, height]
        # A phone's screen where it is a touch screen, a desktop's window elsewhere. Chromium's
        # emulation evaluates the page's media again only on a resize: a new ratio comes with
        # the screen a pixel taller, then at its size, as a user's zoom resizes too.
        if ratio != self.ratio:
            self._emulate(width, height + 1, ratio, touch)
        self._emulate(width, height, ratio, touch)
        self.ratio = ratio
        return [width, height]

    def _emulate(self, width, height, ratio, touch):
        landscape = width > height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self._touch(touch)

    def _touch(self, enabled):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": enabled, "maxTouchPoints": 5})

    def emulate_network(self, bits_per_second, latency):
        self.driver.execute_cdp_cmd("Network.enable", {})
        rate = bits_per_second / 8 if bits_per_second else -1
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency * 1000, "downloadThroughput": rate,
            "uploadThroughput": rate})

    def console(self):
        return [self._entry(e) for e in self.driver.get_log("browser")]

    @staticmethod
    def _entry(entry):
        # Each message comes after its source; the console's own as its arguments in JSON, one
        # after the other: written as the page wrote them, strings unquoted, spaces between.
        text = SOURCE.sub("", entry["message"], count=1)
        if entry.get("source") == "console-api":
            decoder, args, at = json.JSONDecoder(), [], 0
            try:
                while at < len(text):
                    value, at = decoder.raw_decode(text, at)
                    args.append(value if isinstance(value, str) else json.dumps(value))
                    at += text[at:at + 1] == " "
                text = " ".join(args)
            except ValueError:
                pass  # not JSON (an object's preview): as Chromium gives it
        return LEVELS.get(entry["level"], "info"), text
