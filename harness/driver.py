"""What every engine's driver shares: finding a browser's or driver's program, the script that
counts and holds the page's animation frames, and the calls of the engines driven through
Selenium's WebDriver classic (Chromium's and WebKit's)."""
import glob
import os
import re
import shutil

# Animation frames the test can hold and release one at a time, a count of those run, and the
# canvas's drawing buffer as the next frame leaves it (read in the same task, before the
# browser shows and clears it), as a PNG data URL.
FRAME_CONTROL = """
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const control = {hold: false, queue: [], count: 0, wanted: []};
  window.__frames = control;
  const deliver = () => {
    if (!control.wanted.length) return;
    const url = document.getElementById('canvas').toDataURL('image/png');
    control.wanted.splice(0).forEach((resolve) => resolve(url));
  };
  window.requestAnimationFrame = (cb) => {
    if (control.hold) { control.queue.push(cb); return 0; }
    return real((t) => { control.count++; cb(t); deliver(); });
  };
  // Runs n frames of the held callbacks, each in a real animation frame.
  control.step = (n) => new Promise((resolve) => {
    const one = (left) => {
      if (left === 0) return resolve(control.count);
      const due = control.queue.splice(0);
      real((t) => { control.count++; due.forEach((cb) => cb(t)); deliver(); one(left - 1); });
    };
    one(n);
  });
  control.buffer = () => new Promise((resolve) => control.wanted.push(resolve));
})();
"""
HOLD_FRAMES = "window.__frames.hold = true;"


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


class WebDriverClassic:
    """What the engines driven by WebDriver classic (through Selenium) do alike."""

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def keys(self, text):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(text).perform()

    def click(self, selector):
        self.driver.find_element("css selector", selector).click()

    def choose_file(self, path, selector):
        self.driver.find_element("css selector", selector).send_keys(path)

    def screenshot_png(self):
        return self.driver.get_screenshot_as_png()
