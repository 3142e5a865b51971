"""A browser of one engine (harness.engines' table) driving the page through one API: open,
scripts, keys, clicks, files, the window's size, screenshots and the console. What an engine
cannot do is its row's, said once: asking for it raises EngineCannot with the row's reason."""
import base64
import io

from PIL import Image

from harness.driver import HOLD_FRAMES, MODIFIER_CODES, script
from harness.engines import ENGINES
from harness.project import BANNER
from harness.wait import wait_until

# WebDriver's codes for the keys the tests press that are not characters.
KEYS = {"Escape": "\ue00c", "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
        "Control": "\ue009", "Alt": "\ue00a"}
DROP_FILE = script("drop_file")


class PageFailed(AssertionError):
    """The page showed it failed (an error no script caught, or the page's own console.error)
    while a test waited for it: the test fails at once with the page's reasons."""


class EngineCannot(RuntimeError):
    """Asked of an engine what its row of the table says it cannot do."""


class Browser:
    """One browser of an engine in ENGINES, its viewport width x height CSS pixels at start;
    webgl=False starts it with WebGL switched off; screen() makes it another screen. Each
    engine is driven its own way (harness.chromium, harness.webkit, harness.firefox: each an
    EngineDriver); everything above the engine's primitives is the same for all."""

    def __init__(self, engine="chromium", width=900, height=1100, webgl=True):
        if engine not in ENGINES:
            raise ValueError(f"no such engine {engine!r}: one of {', '.join(ENGINES)}")
        self.engine = ENGINES[engine]
        self.window = (width, height)  # the viewport's size at start
        self.engine_driver = self.engine.driver(width, height, webgl)

    def screen(self, width, height, ratio=1, touch=False):
        """A screen of width x height CSS pixels, ratio device pixels each, a touch screen if
        touch, for the open page and those opened from now on: the one way to size or turn
        the browser's screen. Chromium emulates a phone where it is a touch screen (turned as
        its shape is), a desktop's window elsewhere (the window itself at the size it started
        with); elsewhere the viewport at that size and ratio (where the engine's row allows
        them)."""
        if ratio != 1:
            self._can("ratio")
        if touch:
            self._can("touch")
        shown = self.engine_driver.screen(width, height, ratio, touch)
        if shown[0] > width:
            self._can("narrow")
            raise RuntimeError(f"{self.engine.name} shows {shown[0]} CSS pixels, not the {width} asked")

    def emulate_network(self, bits_per_second=None, latency=0.0):
        """A slow link from now on (Chromium's network emulation): bits_per_second each way
        and latency seconds added to every request; None: the link as it is."""
        self._can("network")
        self.engine_driver.emulate_network(bits_per_second, latency)

    def _can(self, capability):
        why = self.engine.lacks(capability)
        if why:
            raise EngineCannot(f"{self.engine.name} cannot do {capability} here: {why}")

    def close(self):
        self.engine_driver.close()

    def add_script(self, source):
        """A script run in every page from now on, before the page's own."""
        self.engine_driver.add_script(source)

    def open(self, url, hold_frames=False, scripts=()):
        """Loads the page; hold_frames holds its animation frames from the first on (set
        before its scripts run), for window.__frames.step(n) to release; scripts run before
        the page's own in this load only."""
        once = ([HOLD_FRAMES] if hold_frames else []) + list(scripts)
        self.engine_driver.open(url, "\n".join(once) or None)

    def js(self, script, *args):
        """Runs a function body (arguments[i] are args; a promise returned is awaited)."""
        return self.engine_driver.js(script, *args)

    def log(self):
        """The lines of #log."""
        text = self.js("return document.getElementById('log').textContent")
        return text.splitlines()

    def errors(self):
        """What showed that the page failed, as harness.driver's PAGE_WATCH saw it."""
        return self.js("return window.__page ? window.__page.errors : []")

    def wait(self, done, timeout=20):
        """done()'s first true value within timeout seconds, or its last value after them; a
        page that shows it failed meanwhile raises PageFailed at once, with its reasons (a
        page that never starts fails in seconds, not after every wait's bound)."""
        def check():
            errors = self.errors()
            if errors:
                raise PageFailed(f"the page failed: {'; '.join(errors)}; its log: {self.log()}")
            return done()
        return wait_until(check, timeout)

    def wait_log(self, done, timeout=20):
        return self.wait(lambda: done(self.log()), timeout)

    def wait_running(self):
        """True once the banner is written (after the page's notes, if any) and the program
        draws (frames are counted)."""
        return self.wait_log(lambda lines: BANNER in lines) and \
            self.wait(lambda: self.js("return window.__frames.count") > 5)

    def wait_frame(self, done, timeout=20):
        """The canvas's first picture (self.frame()) of which done holds, within timeout
        seconds, or the last one taken after them: the caller checks done on it again."""
        last = []

        def frame():
            last[:] = [self.frame()]
            return done(last[0])
        self.wait(frame, timeout)
        return last[0]

    def after_frames(self, n):
        """Returns once the browser has run n more animation frames (counted or held or not:
        a picture taken then shows what the page drew before)."""
        return self.js("return window.__frames.after(arguments[0])", n)

    def keys_seen(self):
        return self.js("return window.__page ? window.__page.keys : null")

    def _reach(self, count, send, timeout=20):
        """Sends keys and returns once the page has seen count more of them (their handlers
        have run: a driver may hand them on after it returns)."""
        before = self.keys_seen()
        if before is None:
            raise RuntimeError("the page has no harness watch (harness.driver's PAGE_WATCH)")
        send()
        if not self.wait(lambda: self.keys_seen() >= before + count, timeout):
            raise AssertionError(f"{self.keys_seen() - before} of {count} keys reached the page")

    def keys(self, *keys):
        """Keys to the element that has the keyboard, as a user types them (WebDriver's key
        codes: KEYS names the ones the tests use); returns once the page has had them."""
        text = "".join(keys)
        self._reach(sum(c not in MODIFIER_CODES for c in text), lambda: self.engine_driver.keys(text))

    def chord(self, modifiers, key):
        """One key pressed with the modifiers (KEYS' Control, Alt) held, as a user does."""
        self._reach(1, lambda: self.engine_driver.chord([KEYS[m] for m in modifiers], key))

    def click(self, selector):
        """A user's click on the element the CSS selector names."""
        self.engine_driver.click(selector)

    def choose_file(self, path, selector="#file"):
        """The file at path chosen in the page's file input."""
        self.engine_driver.choose_file(path, selector)

    def drop_file(self, name, data):
        """A file of that name and those bytes dropped on the page."""
        self.js(DROP_FILE, name, list(data))

    def screenshot(self):
        """What the viewport shows, RGB at the screen's pixels."""
        return Image.open(io.BytesIO(self.engine_driver.screenshot_png())).convert("RGB")

    def buffer(self):
        """The canvas's drawing buffer as the next animation frame leaves it, RGB at its own
        size: what the program drew, before the browser scales it to the canvas's size."""
        url = self.js("return window.__frames.buffer()")
        return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")

    def frame(self):
        """The canvas as shown, RGB at the screen's pixels: cut from the viewport's picture, as
        every engine draws that the same way (WebKit's picture of the canvas element alone
        comes back half black)."""
        box = self.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height, devicePixelRatio]")
        x, y, w, h, ratio = box
        x0, y0 = round(x * ratio), round(y * ratio)
        return self.screenshot().crop((x0, y0, x0 + round(w * ratio), y0 + round(h * ratio)))

    def console(self):
        """The console's messages since the last call, each (level, text): level one of
        harness.driver's LEVELS."""
        return self.engine_driver.console()

    def version(self):
        return self.engine_driver.version
