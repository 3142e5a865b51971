"""The browser harness that the page's tests, its benchmark and its screenshot tool share: the
site served from 127.0.0.1, a headless browser driving the page, the desktop program in a
private Xvfb beside it, SGI files written for the cases, and frame comparisons. Everything
runs as modules from the repository's root (python3 -m tests.web.test_page, ...)."""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains

from web import make_fonts  # the font tool: its tables give the glyphs the tests read

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ENGINES = ("chromium",)

BANNER = "water - ripples on a textured height field (press h for help)"
SKY = (102, 76, 204)  # the clear and fog colour (0.4, 0.3, 0.8); 0.3 rounds either way


def is_sky(p):
    return all(abs(a - b) <= 1 for a, b in zip(p, SKY))


def wait_until(done, timeout=20, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = done()
        if value:
            return value
        time.sleep(step)
    return done()


# --- SGI files -----------------------------------------------------------------------------

def sgi_header(width, height, channels, rle=False):
    return (struct.pack(">hBBHHHH", 474, 1 if rle else 0, 1, 3, width, height, channels)
            .ljust(512, b"\0"))


def sgi_verbatim(width, height, pixel):
    """A verbatim RGB file whose pixel (x, y) is pixel(x, y), y = 0 the bottom row."""
    planes = bytearray()
    for c in range(3):
        for y in range(height):
            planes.extend(pixel(x, y)[c] for x in range(width))
    return sgi_header(width, height, 3) + bytes(planes)


def sgi_grey(width, height, value):
    """A verbatim one-channel file whose pixel (x, y) is value(x, y)."""
    return sgi_header(width, height, 1) + bytes(value(x, y) for y in range(height) for x in range(width))


def sgi_rle_shared(width, height, channels, value=128):
    """An encoded file whose every row names the same run packets: a few hundred kilobytes
    of tables that declare an image of any size."""
    rows = height * channels
    packets = bytearray()
    left = width
    while left:
        n = min(left, 127)
        packets += bytes([n, value])
        left -= n
    packets.append(0)
    start = 512 + 8 * rows
    tables = struct.pack(f">{rows}I", *([start] * rows)) + struct.pack(f">{rows}I", *([len(packets)] * rows))
    return sgi_header(width, height, channels, rle=True) + tables + bytes(packets)


def checker(x, y):
    """15-pixel red and green squares."""
    return (220, 30, 30) if (x // 15 + y // 15) % 2 else (30, 200, 30)


def bad_files():
    """The cases of a bad texture: name -> bytes (None: the file does not exist)."""
    good = sgi_verbatim(64, 64, checker)
    bad_row = bytearray(sgi_rle_shared(64, 64, 3))
    # Every row's first packet promises 127 samples: more than the 64 of a row.
    bad_row[512 + 8 * 64 * 3] = 127
    return {
        "missing.rgb": None,
        "truncated.rgb": good[:4000],
        "bad.rgb": bytes(bad_row),
        "unsupported.rgb": sgi_header(8, 8, 5) + bytes(8 * 8 * 5),
        "huge.rgb": sgi_rle_shared(46341, 46341, 1),
    }


# --- the site ------------------------------------------------------------------------------

class Site:
    """A copy of the built site with the test's own files beside it, served on 127.0.0.1."""

    def __init__(self, built, files):
        self.dir = tempfile.mkdtemp(prefix="water-site-")
        shutil.copytree(built, self.dir, dirs_exist_ok=True)
        for name, data in files.items():
            if data is not None:
                path = os.path.join(self.dir, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
                # The build's compressed copies of a file the test replaces would be served
                # in its place.
                for suffix in (".br", ".gz"):
                    if os.path.exists(path + suffix):
                        os.remove(path + suffix)
        self.server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(ROOT, "web", "serve.py"), self.dir, "0"],
            stdout=subprocess.PIPE, text=True)
        self.url = self.server.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            raise RuntimeError(f"the site server did not start: {self.url!r}")

    def close(self):
        self.server.terminate()
        self.server.wait()
        self.server.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- the browser ---------------------------------------------------------------------------

# Animation frames the test can hold and release one at a time, and a count of those run.
FRAME_CONTROL = """
(() => {
  const real = window.requestAnimationFrame.bind(window);
  const control = {hold: false, queue: [], count: 0};
  window.__frames = control;
  window.requestAnimationFrame = (cb) => {
    if (control.hold) { control.queue.push(cb); return 0; }
    return real((t) => { control.count++; cb(t); });
  };
  // Runs n frames of the held callbacks, each in a real animation frame.
  control.step = (n) => new Promise((resolve) => {
    const one = (left) => {
      if (left === 0) return resolve(control.count);
      const due = control.queue.splice(0);
      real((t) => { control.count++; due.forEach((cb) => cb(t)); one(left - 1); });
    };
    one(n);
  });
})();
"""


class Browser:
    """One headless browser of an engine in ENGINES, its window width x height CSS pixels; with
    a scale (device pixels per CSS pixel) or touch, a phone's screen of that size instead
    (emulate)."""

    def __init__(self, engine="chromium", width=900, height=1100, scale=None, touch=False):
        if engine not in ENGINES:
            raise ValueError(f"no such engine {engine!r}: one of {', '.join(ENGINES)}")
        self.engine = engine
        self.profile = tempfile.mkdtemp(prefix=f"water-{engine}-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 f"--window-size={width},{height}", "--force-device-scale-factor=1",
                 "--force-color-profile=srgb", f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_CONTROL})
        self.extra_scripts = []
        if scale is not None or touch:
            self.emulate(width, height, scale or 1, touch)

    def emulate(self, width, height, scale=1, touch=False, mobile=True):
        """A phone's screen from now on, Chromium's mobile emulation: width x height CSS pixels
        of scale device pixels each, portrait or landscape as its shape is, a touch screen if
        touch (mobile=False: a desktop's window of that size). Called again on an open page
        it turns or resizes the screen under it."""
        if self.engine != "chromium":
            raise ValueError(f"{self.engine} has no mobile emulation here: chromium has")
        landscape = width > height
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile,
            "screenOrientation": {"type": "landscapePrimary" if landscape else "portraitPrimary",
                                  "angle": 90 if landscape else 0}})
        self.set_touch(touch)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def add_script(self, source):
        """A script run in every page from now on, before the page's own."""
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def open(self, url, hold_frames=False):
        self.driver.get("about:blank")
        script = None
        if hold_frames:
            # Held from the page's first frame on: set before its scripts run.
            script = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                                 {"source": "window.__frames.hold = true;"})
        self.driver.get(url)
        if script:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", script)

    def js(self, script, *args):
        """Runs a function body (arguments[i] are args; a promise returned is awaited)."""
        return self.driver.execute_script(script, *args)

    def log(self):
        """The lines of #log."""
        text = self.js("return document.getElementById('log').textContent")
        return text.splitlines()

    def wait_log(self, done, timeout=20):
        return wait_until(lambda: done(self.log()), timeout)

    def wait_running(self):
        """True once the banner is written and the program draws (frames are counted)."""
        return self.wait_log(lambda lines: lines[:1] == [BANNER]) and \
            wait_until(lambda: self.js("return window.__frames.count") > 5)

    def keys(self, *keys):
        """Keys to the element that has the keyboard, as a user types them (WebDriver's key
        codes: KEYS names the ones the tests use)."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def click(self, selector):
        """A user's click on the element the CSS selector names."""
        self.driver.find_element("css selector", selector).click()

    def choose_file(self, path, selector="#file"):
        """The file at path chosen in the page's file input."""
        self.driver.find_element("css selector", selector).send_keys(path)

    def drop_file(self, name, data):
        """A file of that name and those bytes dropped on the page."""
        self.js("""
            const file = new File([new Uint8Array(arguments[1])], arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        """, name, list(data))

    def set_window_size(self, width, height):
        self.driver.set_window_size(width, height)

    def set_touch(self, enabled):
        """A touch screen (coarse pointer) in place of the mouse, for pages opened from now on."""
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": enabled, "maxTouchPoints": 5})

    def screenshot(self):
        """What the window shows, RGB at the screen's pixels."""
        png = self.driver.get_screenshot_as_png()
        return Image.open(io.BytesIO(png)).convert("RGB")

    def frame(self):
        """The canvas as shown, RGB at the screen's pixels: cut from the window's picture, as
        every engine draws that the same way (an element's own picture is not)."""
        box = self.js("const r = document.getElementById('canvas').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height, devicePixelRatio]")
        x, y, w, h, ratio = box
        x0, y0 = round(x * ratio), round(y * ratio)
        return self.screenshot().crop((x0, y0, x0 + round(w * ratio), y0 + round(h * ratio)))

    def console(self):
        """The console's messages since the last call."""
        return [e["message"] for e in self.driver.get_log("browser")]

    def version(self):
        return self.driver.capabilities.get("browserVersion", "?")


# WebDriver's codes for the keys the tests press that are not characters.
KEYS = {"Escape": "\ue00c", "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015"}


# --- the desktop program -------------------------------------------------------------------

class Desktop:
    """A private Xvfb (a screen of WxH pixels) for runs of the desktop program."""

    def __init__(self, program, screen="1024x768"):
        self.program = program
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start (scripts/deps test installs it)")
        self.env = dict(os.environ, DISPLAY=f":{number}")

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()

    def run(self, image, cwd, test=None, geometry="640x480"):
        """A run of the program, its window geometry (WxH) pixels; a test case given ends it
        at the test's end."""
        run = DesktopRun(self, image, cwd, geometry)
        if test:
            test.addCleanup(run.close)
        return run


class DesktopRun:
    """One run of the desktop program on one image, its window at the screen's corner."""

    def __init__(self, desktop, image, cwd, geometry="640x480"):
        self.desktop = desktop
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([desktop.program, "-geometry", f"{geometry}+0+0", image], cwd=cwd,
                                     env=desktop.env, stderr=self.err)
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.desktop.env, capture_output=True,
                              text=True).stdout.split()

    def wait_window(self):
        self.window = wait_until(lambda: self.proc.poll() is None and (self.xdotool(
            "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
            r"^A simple water effect\.\.\.$") or [None])[0], 30)
        if self.window:
            self.xdotool("windowfocus", "--sync", self.window)
        return self.window

    def frame(self):
        # A grab made while the server is busy with the window can fail; a few tries.
        for _ in range(5):
            grab = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.desktop.env,
                                  capture_output=True)
            if grab.returncode == 0:
                break
            time.sleep(0.2)
        else:
            raise RuntimeError(f"xwd cannot grab the desktop window (program status "
                               f"{self.proc.poll()}): {grab.stderr.decode().strip()}")
        xwd = grab.stdout
        png = subprocess.run(["/usr/bin/convert", "xwd:-", "png:-"], input=xwd,
                             capture_output=True, check=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def key(self, name):
        # Without a window manager the window under the pointer takes the keys (XTest).
        self.xdotool("mousemove", "--window", self.window, "320", "240", "key", name)

    def close(self):
        """Ends the run if it still goes (a test that failed half way)."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.err.closed:
            self.err.close()

    def wait(self, timeout=30):
        """Exit status, and the lines of standard error."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = None
        self.err.seek(0)
        lines = self.err.read().decode(errors="replace").splitlines()
        self.err.close()
        return status, lines


# --- frames --------------------------------------------------------------------------------

def helvetica_18():
    """Helvetica 18 as the layer draws it: code -> (advance, lit pixels from the origin)."""
    return fonts()["helvetica_18"]


_fonts = None


def fonts():
    global _fonts
    if _fonts is None:
        _fonts = {}
        bdf = os.environ["WATER_WEB_BUILD"]
        for name, file in (("helvetica_10", "helvR10"), ("helvetica_18", "helvR18"),
                           ("times_roman_24", "timR24")):
            _, glyphs = make_fonts.read_bdf(os.path.join(bdf, f"{file}.bdf"))
            _fonts[name] = make_fonts.desktop_glyphs(glyphs)
    return _fonts


def text_width(font, text):
    return sum(fonts()[font][ord(c)][0] for c in text)


def is_red(p):
    return p[0] >= 250 and p[1] <= 5 and p[2] <= 5


def frame_rate_number_box():
    """Where the frame rate's number stands (window rows from the top): right of
    "Frame rate: " on the text's rows."""
    x = 10 + text_width("helvetica_18", "Frame rate: ")
    return (x, 479 - 10 - 15, 640, 480)


# A page frame and the desktop's frame of the same moment may differ in this share of their
# pixels by more than 4 levels in a channel, outside the frame rate's number: the browsers'
# rasterisers and Mesa's round texture filtering and fog differently (measured: 0.001 to
# 0.02 %). The overlay's pure red text pixels must be the same.
TOLERANCE = 0.005


def compare(a, b, exclude=()):
    """(fraction of pixels whose channels differ by more than 4, pixels where one frame has
    the overlay's pure red and the other not), outside the boxes (x0, y0, x1, y1)."""
    w, h = a.size
    pa, pb = a.load(), b.load()
    differ = red = counted = 0
    for y in range(h):
        for x in range(w):
            if any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in exclude):
                continue
            counted += 1
            p, q = pa[x, y], pb[x, y]
            if max(abs(p[0] - q[0]), abs(p[1] - q[1]), abs(p[2] - q[2])) > 4:
                differ += 1
            if is_red(p) != is_red(q):
                red += 1
    return differ / counted, red


def change_centre(before, after, at_least=200):
    """The mean position of the pixels that changed by more than 16 levels between two
    frames, outside the frame rate's number; None if fewer than at_least changed."""
    box = frame_rate_number_box()
    a, b = before.load(), after.load()
    xs = ys = n = 0
    for y in range(before.height):
        for x in range(before.width):
            if box[0] <= x < box[2] and box[1] <= y < box[3]:
                continue
            if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > 16:
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n) if n >= at_least else None


def read_frame_rate(frame):
    """The number the frame-rate text shows, read glyph by glyph in Helvetica 18 from its
    baseline (window row 469) after "Frame rate: "; None if it is not there."""
    font = helvetica_18()
    pixels = frame.load()
    x = frame_rate_number_box()[0]
    text = ""
    while x < 400:
        for c in "0123456789.inf-":
            advance, lit = font[ord(c)]
            cell = {(dx, dy) for dx in range(advance) for dy in range(-6, 20)
                    if 0 <= 469 - dy < 480 and is_red(pixels[x + dx, 469 - dy])}
            if lit and cell == lit:
                text += c
                x += advance
                break
        else:
            break
    try:
        return float(text)
    except ValueError:
        return None
