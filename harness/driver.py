"""What every engine's driver shares: finding a browser's or driver's program, the script that
counts and holds the page's animation frames, and the calls of the engines driven through
Selenium's WebDriver classic (Chromium's and WebKit's)."""
import glob
import os
import re
import shutil

# Animation frames the test can hold and release one at a time, a count of those run, when
# each began (times[i - 1]: performance.now() as frame i's callbacks start), and the canvas's
# drawing buffer as the next frame leaves it (read in the same task, before the browser shows
# and clears it), as a PNG data URL.
FRAME_CONTROL = """
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const control = {hold: false, queue: [], count: 0, times: [], wanted: []};
  window.__frames = control;
  const deliver = () => {
    if (!control.wanted.length) return;
    const url = document.getElementById('canvas').toDataURL('image/png');
    control.wanted.splice(0).forEach((resolve) => resolve(url));
  };
  const counted = (callbacks, t) => {
    control.count++;
    control.times.push(performance.now());
    callbacks.forEach((cb) => cb(t));
    deliver();
  };
  window.requestAnimationFrame = (cb) => {
    if (control.hold) { control.queue.push(cb); return 0; }
    return real((t) => counted([cb], t));
  };
  // Runs n frames of the held callbacks, each in a real animation frame.
  control.step = (n) => new Promise((resolve) => {
    const one = (left) => {
      if (left === 0) return resolve(control.count);
      const due = control.queue.splice(0);
      real((t) => { counted(due, t); one(left - 1); });
    };
    one(n);
  });
  control.buffer = () => new Promise((resolve) => control.wanted.push(resolve));
  // Resolves after n animation frames of the browser's, counted or held or not.
  control.after = (n) => new Promise((resolve) => {
    const one = (left) => (left === 0 ? resolve(control.count) : real(() => one(left - 1)));
    one(n);
  });
})();
"""
HOLD_FRAMES = "window.__frames.hold = true;"

# What the page went through, for the harness's waits: the keys that reached it (keydown
# events of keys that are not modifiers, seen before any handler of the page's), and the
# errors that show it failed: an error no script caught, a promise rejected unhandled, or
# the page's own console.error (which it writes only when the demo cannot start or run).
PAGE_WATCH = """
(() => {
  const watch = {keys: 0, errors: []};
  window.__page = watch;
  const modifiers = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph'];
  addEventListener('keydown', (e) => { if (!modifiers.includes(e.key)) watch.keys++; }, true);
  addEventListener('error', (e) => watch.errors.push(`${e.message} (${e.filename}:${e.lineno})`));
  addEventListener('unhandledrejection', (e) => watch.errors.push(`unhandled rejection: ${e.reason}`));
  const error = console.error.bind(console);
  console.error = (...args) => { watch.errors.push(args.map(String).join(' ')); error(...args); };
})();
"""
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


class WebDriverClassic:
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
