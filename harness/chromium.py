"""Chromium's driver: headless Chromium through chromedriver, WebDriver classic and CDP for what
that lacks (scripts before the page's, touch and mobile emulation, a slow link, the console)."""
import os
import shutil
import tempfile

from harness.driver import FRAME_CONTROL, PAGE_LOAD_SECONDS, PAGE_WATCH, WebDriverClassic, require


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

    def set_window_size(self, width, height):
        self.driver.set_window_size(width, height)


    def set_touch(self, enabled):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": enabled, "maxTouchPoints": 5})

    ratio = 1  # the emulated screen's

    def screen(self, width, height, ratio, touch):
        # Chromium's emulation evaluates the page's media again only on a resize: a new ratio
        # comes with the screen a pixel taller, then at its size, as a user's zoom resizes too.
        if ratio != self.ratio:
            self.emulate(width, height + 1, ratio, touch, touch)
        self.emulate(width, height, ratio, touch, touch)

    def emulate(self, width, height, scale, touch, mobile):
        self.ratio = scale
        self._emulate(width, height, scale, touch, mobile)

    def _emulate(self, width, height, scale, touch, mobile):
        landscape = width > height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.set_touch(touch)

    def emulate_network(self, bits_per_second, latency):
        self.driver.execute_cdp_cmd("Network.enable", {})
        rate = bits_per_second / 8 if bits_per_second else -1
        self.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": latency * 1000, "downloadThroughput": rate,
            "uploadThroughput": rate})

    def console(self):
        return [e["message"] for e in self.driver.get_log("browser")]


