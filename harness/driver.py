"""What every engine's driver shares: the interface each implements (EngineDriver), finding a
browser's or driver's program, the scripts every page runs first (harness/js/), and the calls
of the engines driven through Selenium's WebDriver classic (Chromium's and WebKit's)."""
import abc
import glob
import os
import re
import shutil


def script(name):
    """The harness's script harness/js/NAME.js: a page's script, or a function body for js()."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "js", name + ".js"),
              encoding="utf-8") as f:
        return f.read()


# Run in every page before its own scripts: the page's animation frames counted and held at
# the test's will (window.__frames), and what the page went through (window.__page).
FRAME_CONTROL = script("frame_control")
HOLD_FRAMES = "window.__frames.hold = true;"
PAGE_WATCH = script("page_watch")
# The longest a page's load may take before the driver gives up on it (WebDriver's own default
# is 300 s): the site is on this machine, and under load a page loads in seconds.
PAGE_LOAD_SECONDS = 60

# WebDriver's codes of the modifier keys, which PAGE_WATCH does not count.
MODIFIER_CODES = "\ue008\ue009\ue00a\ue03d\ue050\ue051\ue052\ue053"


def require(name, package):
    """The path of a browser's or driver's program: the setting WATER_<NAME> if given (a
    browser installed elsewhere), else the name found on PATH or, for a path with a pattern,
    where the package put it. A missing one fails the run, saying what installs it."""
    setting = "WATER_" + re.sub(r"[^A-Za-z0-9]", "_", os.path.basename(name)).upper()
    if os.environ.get(setting):
        found = os.environ[setting]
    elif os.sep in name:
        found = next(iter(sorted(glob.glob(name))), None)
    else:
        found = shutil.which(name)
    if not found or not os.path.exists(found):
        raise RuntimeError(f"{name} is missing (or set {setting}): scripts/deps web installs {package}")
    return found


# The console's levels, as every driver's console() gives them.
LEVELS = ("debug", "info", "warn", "error")


class EngineDriver(abc.ABC):
    """What the Browser asks of an engine's driver, and all it asks: each engine's module
    (harness.chromium, harness.webkit, harness.firefox) implements every method, its own way.
    A driver is made with (width, height, webgl): a viewport of width x height CSS pixels,
    WebGL on or off; its version is the browser's."""

    version = "?"

    @abc.abstractmethod
    def close(self):
        """Ends the browser and whatever was started for it."""

    @abc.abstractmethod
    def add_script(self, source):
        """A script run in every page from now on, before the page's own."""

    @abc.abstractmethod
    def open(self, url, once):
        """Loads url; once (a script, or None) runs before the page's own in this load only."""

    @abc.abstractmethod
    def js(self, script, *args):
        """Runs a function body with arguments[i] = args[i]; a promise returned is awaited."""

    @abc.abstractmethod
    def keys(self, text):
        """Each character of text (WebDriver's key codes) pressed and let go, in turn."""

    @abc.abstractmethod
    def chord(self, modifiers, key):
        """key pressed with the modifiers (WebDriver's codes) held."""

    @abc.abstractmethod
    def click(self, selector):
        """A mouse's click on the middle of the element the CSS selector names."""

    @abc.abstractmethod
    def choose_file(self, path, selector):
        """The file at path chosen in the file input the CSS selector names."""

    @abc.abstractmethod
    def screen(self, width, height, ratio, touch):
        """The viewport width x height CSS pixels of ratio device pixels each, a touch screen
        if touch, for the open page and those opened from now on: [width, height] as the page
        then has them (wider, where the engine's window is no narrower than its toolbar)."""

    @abc.abstractmethod
    def screenshot_png(self):
        """What the viewport shows, a PNG at the screen's pixels."""

    @abc.abstractmethod
    def console(self):
        """The console's messages since the last call: (level, text) each, level one of
        LEVELS (console.log's is "info"), text the message as the page wrote it."""

    def emulate_network(self, bits_per_second, latency):
        """A slow link from now on: bits_per_second each way (None: the link as it is) and
        latency seconds added to every request. Only an engine whose row allows it has one."""
        raise NotImplementedError(f"{type(self).__name__} has no network conditions")


class WebDriverClassic(EngineDriver):
    """What the engines driven by WebDriver classic (through Selenium) do alike."""

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def keys(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(text).perform()

    def click(self, selector):
        self.driver.find_element("css selector", selector).click()

    def chord(self, modifiers, key):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        for modifier in modifiers:
            chain.key_down(modifier)
        chain.send_keys(key)
        for modifier in reversed(modifiers):
            chain.key_up(modifier)
        chain.perform()

    def choose_file(self, path, selector):
        self.driver.find_element("css selector", selector).send_keys(path)

    def screenshot_png(self):
        return self.driver.get_screenshot_as_png()
