"""What every engine's driver shares: finding a browser's or driver's program, the script that
counts and holds the page's animation frames, and the calls of the engines driven through
Selenium's WebDriver classic (Chromium's and WebKit's)."""
import glob
import os
import re
import shutil

# The frame control of one global scope, the page's window or the page's worker (where the demo
# runs, as the canvas's data-thread says: web/page/run.js): the animation frames its
# requestAnimationFrame gives, which the test can hold and release one at a time, each told to
# counted(time) as its callbacks start (time: the page's performance.now() then), and the
# canvas's drawing buffer as the next frame leaves it (read(), in the same task, before the
# browser shows and clears it), as a PNG data URL.
_CONTROL = """
(scope, read, counted) => {
  const real = scope.requestAnimationFrame.bind(scope);
  const control = {hold: false, queue: [], wanted: []};
  const deliver = () => {
    if (!control.wanted.length) return;
    const url = read();
    control.wanted.splice(0).forEach((resolve) => resolve(url));
  };
  const frame = (callbacks, t) => {
    counted(performance.timeOrigin + performance.now());
    callbacks.forEach((cb) => cb(t));
    deliver();
  };
  scope.requestAnimationFrame = (cb) => {
    if (control.hold) { control.queue.push(cb); return 0; }
    return real((t) => frame([cb], t));
  };
  // Runs n frames of the held callbacks, each in a real animation frame.
  control.step = (n) => new Promise((resolve) => {
    const one = (left) => {
      if (left === 0) return resolve();
      const due = control.queue.splice(0);
      real((t) => { frame(due, t); one(left - 1); });
    };
    one(n);
  });
  control.buffer = () => new Promise((resolve) => control.wanted.push(resolve));
  // Resolves after n animation frames of the browser's, counted or held or not.
  control.after = (n) => new Promise((resolve) => {
    const one = (left) => (left === 0 ? resolve() : real(() => one(left - 1)));
    one(n);
  });
  // The canvas's context lost, and given back, as the browser may (WEBGL_lose_context, kept:
  // a lost context has no extensions to ask for).
  control.lose = (context) => {
    control.lost = context.getExtension('WEBGL_lose_context');
    control.lost.loseContext();
  };
  control.restore = () => control.lost.restoreContext();
  return control;
}
"""

# The page's window.__frames, the one the tests drive, whichever thread the demo runs on: a
# count of the animation frames run (the window's and the worker's), when each began (times[i - 1]:
# the page's performance.now() as frame i's callbacks start), hold (set before the page's
# scripts, it holds every run's frames from the first on), step(n), buffer(), after(n),
# loseContext() and restoreContext(). The page's worker gets the same control from the page's
# hook window.waterWorkerMade(worker), which posts it this control as a script of its own
# with a port back here.
FRAME_CONTROL = """
(() => {
  const makeControl = %(control)s;
  const frames = {count: 0, times: [], hold: false};
  window.__frames = frames;
  const counted = (time) => {
    frames.count++;
    frames.times.push(time - performance.timeOrigin);
  };
  const canvas = () => document.getElementById('canvas');
  const local = makeControl(window, () => canvas().toDataURL('image/png'), counted);
  let remote = null;  // the port to the newest worker's control
  let asked = 0;
  const ask = (message) => new Promise((resolve, reject) => {
    const id = ++asked;
    const port = remote;
    const answer = (event) => {
      if (event.data.id !== id) return;
      port.removeEventListener('message', answer);
      if (event.data.error) reject(new Error(`the worker's frame control: ${event.data.error}`));
      else resolve(event.data.value);
    };
    port.addEventListener('message', answer);
    port.postMessage({...message, id});
  });
  const here = () => (remote && canvas().dataset.thread === 'worker' ? null : local);
  let hold = false;
  Object.defineProperty(frames, 'hold', {
    get: () => hold,
    set: (value) => {
      hold = local.hold = value;
      if (remote) remote.postMessage({hold: value});
    },
  });
  frames.step = (n) => (here() ? here().step(n) : ask({step: n})).then(() => frames.count);
  frames.buffer = () => (here() ? here().buffer() : ask({buffer: true}));
  frames.after = (n) => (here() ? here().after(n) : ask({after: n})).then(() => frames.count);
  frames.loseContext = () => (here() ? here().lose(canvas().getContext('webgl')) : ask({lose: true}));
  frames.restoreContext = () => (here() ? here().restore() : ask({restore: true}));
  window.waterWorkerMade = (worker) => {
    const channel = new MessageChannel();
    remote = channel.port1;
    remote.addEventListener('message', (event) => { if (event.data.frame) counted(event.data.frame); });
    remote.start();
    const script = `
      const control = (${makeControl.toString()})(self, () => {
        const blob = self.water.canvas.convertToBlob({type: 'image/png'});
        return blob.then((b) => new FileReaderSync().readAsDataURL(b));
      }, (frame) => port.postMessage({frame}));
      control.hold = ${hold};
      // The module's context, as it is made (Firefox refuses a second getContext here).
      let context = null;
      const getContext = OffscreenCanvas.prototype.getContext;
      OffscreenCanvas.prototype.getContext = function (...args) {
        const made = getContext.apply(this, args);
        if (made) context = made;
        return made;
      };
      port.onmessage = async ({data}) => {
        const answer = (value) => port.postMessage({id: data.id, value});
        try {
          if ('hold' in data) control.hold = data.hold;
          else if (data.step) answer(await control.step(data.step));
          else if (data.buffer) answer(await control.buffer());
          else if (data.after) answer(await control.after(data.after));
          else if (data.lose) answer(control.lose(context));
          else if (data.restore) answer(control.restore());
        } catch (e) {
          port.postMessage({id: data.id, error: String(e)});
        }
      };`;
    worker.postMessage({hook: script, port: channel.port2}, [channel.port2]);
  };
})();
""" % {"control": _CONTROL.strip()}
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
