"""The browser harness that the page's tests, its benchmark and its screenshot tool share: the
site served from 127.0.0.1, a browser of one of three engines (Chromium, WebKit, Firefox)
driving the page through one API, the desktop program in a private Xvfb beside it, SGI files
written for the cases, frame comparisons and the overlay's text read glyph by glyph. Everything
runs as modules from the repository's root (python3 -m tests.web.test_page, ...)."""
import base64
import glob
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

from PIL import Image, ImageChops

from web import make_fonts  # the font tool: its tables give the glyphs the tests read

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ENGINES = ("chromium", "webkit", "firefox")
SERVE = os.path.join(ROOT, "web", "serve.py")


def _c_string(path, name):
    """The string a C++ header of the project defines under name (one place for each text)."""
    with open(os.path.join(ROOT, path)) as f:
        found = re.search(name + r'(?:\[\])?\s*(?:=\s*)?"((?:[^"\\]|\\.)*)"', f.read())
    if not found:
        raise RuntimeError(f"{path} defines no {name}")
    return found.group(1).encode().decode("unicode_escape")


BANNER = _c_string("src/app/app.h", "kBannerLine").rstrip("\n")
WINDOW_TITLE = _c_string("src/app/app.h", "kWindowTitle")
SKY = (102, 76, 204)  # the clear and fog colour (0.4, 0.3, 0.8), as tests/support/frames.h has it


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

# For engines whose driver cannot run scripts before the page's (WebKit's): the Site's pages
# load this first, and it runs the scripts the browser left in the tab's sessionStorage.
PRELOAD_KEY = "water-harness-preload"
PRELOAD_SCRIPT = "harness-preload.js"
PRELOAD_BLANK = "harness-blank.html"
PRELOAD = ("JSON.parse(sessionStorage.getItem('%s') || '[]').forEach((s) => (0, eval)(s));\n"
           % PRELOAD_KEY)


def serve(folder):
    """web/serve.py serving folder on a free port of 127.0.0.1: the process, its address in
    .url once it has printed it (a port in use or a bad folder ends it with one line)."""
    server = subprocess.Popen(["/usr/bin/python3", SERVE, folder, "0"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    server.url = server.stdout.readline().strip()
    if not server.url.startswith("http://127.0.0.1:"):
        stop_server(server)
        raise RuntimeError(f"the site server did not start: {server.url!r} {server.stderr.read()!r}")
    return server


def stop_server(server):
    if server.poll() is None:
        server.terminate()
    server.communicate()


def _write(path, data):
    """A file of the test's site, in place of the build's: its compressed copies go too, which
    the server would otherwise send in its place."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    for suffix in (".br", ".gz"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)


class Site:
    """A copy of the built site with the test's own files beside it, served on 127.0.0.1; its
    HTML pages load PRELOAD_SCRIPT before anything else unless preload_hook is False (a
    measure of the page itself, in an engine that does not need it)."""

    def __init__(self, built, files, preload_hook=True):
        self.dir = tempfile.mkdtemp(prefix="water-site-")
        shutil.copytree(built, self.dir, dirs_exist_ok=True)
        if preload_hook:
            files = dict(files, **{PRELOAD_SCRIPT: PRELOAD.encode(),
                                   PRELOAD_BLANK: b"<!doctype html><title>blank</title>\n"})
        for name, data in files.items():
            if data is not None:
                _write(os.path.join(self.dir, name), data)
        for name in os.listdir(self.dir) if preload_hook else []:
            if name.endswith(".html") and name != PRELOAD_BLANK:
                path = os.path.join(self.dir, name)
                with open(path, encoding="utf-8") as f:
                    html = f.read()
                html = re.sub(r"<head>", f'<head>\n<script src="{PRELOAD_SCRIPT}"></script>', html, count=1)
                _write(path, html.encode("utf-8"))
        self.server = serve(self.dir)
        self.url = self.server.url

    def close(self):
        stop_server(self.server)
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


# MiniBrowser is not on PATH: it lies in the library's folder for the machine's architecture.
MINIBROWSER = "/usr/lib/*/webkit2gtk-4.1/MiniBrowser"


class Browser:
    """One browser of an engine in ENGINES, its viewport width x height CSS pixels; webgl=False
    starts it with WebGL switched off; with a scale (device pixels per CSS pixel) or touch, a
    phone's screen of that size instead (emulate). Each engine is driven its own way
    (_Chromium, _WebKit, _Firefox below); everything above the engine's primitives is the
    same for all."""

    def __init__(self, engine="chromium", width=900, height=1100, webgl=True, scale=None, touch=False):
        if engine not in ENGINES:
            raise ValueError(f"no such engine {engine!r}: one of {', '.join(ENGINES)}")
        self.engine = engine
        self.engine_driver = {"chromium": _Chromium, "webkit": _WebKit,
                              "firefox": _Firefox}[engine](width, height, webgl)
        if scale is not None or touch:
            self.emulate(width, height, scale or 1, touch)

    def emulate(self, width, height, scale=1, touch=False, mobile=True):
        """A phone's screen from now on (Chromium's mobile emulation): width x height CSS pixels
        of scale device pixels each, portrait or landscape as its shape is, a touch screen if
        touch (mobile=False: a desktop's window of that size). Called again on an open page
        it turns or resizes the screen under it."""
        if not hasattr(self.engine_driver, "emulate"):
            raise ValueError(f"{self.engine} has no mobile emulation here: chromium has")
        self.engine_driver.emulate(width, height, scale, touch, mobile)

    def emulate_network(self, bits_per_second=None, latency=0.0):
        """A slow link from now on (Chromium's network emulation): bits_per_second each way
        and latency seconds added to every request; None: the link as it is."""
        if not hasattr(self.engine_driver, "emulate_network"):
            raise ValueError(f"{self.engine} has no network emulation here: chromium has")
        self.engine_driver.emulate_network(bits_per_second, latency)

    def close(self):
        self.engine_driver.close()

    def add_script(self, source):
        """A script run in every page from now on, before the page's own."""
        self.engine_driver.add_script(source)

    def open(self, url, hold_frames=False):
        """Loads the page; hold_frames holds its animation frames from the first on (set
        before its scripts run), for window.__frames.step(n) to release."""
        self.engine_driver.open(url, HOLD_FRAMES if hold_frames else None)

    def js(self, script, *args):
        """Runs a function body (arguments[i] are args; a promise returned is awaited)."""
        return self.engine_driver.js(script, *args)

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
        self.engine_driver.keys("".join(keys))

    def click(self, selector):
        """A user's click on the element the CSS selector names."""
        self.engine_driver.click(selector)

    def choose_file(self, path, selector="#file"):
        """The file at path chosen in the page's file input."""
        self.engine_driver.choose_file(path, selector)

    def drop_file(self, name, data):
        """A file of that name and those bytes dropped on the page."""
        self.js("""
            const file = new File([new Uint8Array(arguments[1])], arguments[0]);
            const transfer = new DataTransfer();
            transfer.items.add(file);
            document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
        """, name, list(data))

    def set_window_size(self, width, height):
        """The viewport's size in CSS pixels."""
        self.engine_driver.set_window_size(width, height)

    def set_touch(self, enabled):
        """A touch screen (coarse pointer) in place of the mouse, for pages opened from now on
        (where can_touch)."""
        self.engine_driver.set_touch(enabled)

    @property
    def can_touch(self):
        """Whether the engine can be made to report a touch screen."""
        return self.engine_driver.can_touch

    def screenshot(self):
        """What the viewport shows, RGB at the screen's pixels."""
        return Image.open(io.BytesIO(self.engine_driver.screenshot_png())).convert("RGB")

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
        """The console's messages since the last call."""
        return self.engine_driver.console()

    def version(self):
        return self.engine_driver.version


# The prefix of the layer's console messages about what it does not honour: a run of the
# program's own keys and files leaves none.
LAYER_WARNING = _c_string("web/layer/layer.h", "WATER_LAYER_PREFIX")

# WebDriver's codes for the keys the tests press that are not characters.
KEYS = {"Escape": "\ue00c", "Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015"}


class _WebDriverClassic:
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


class _Chromium(_WebDriverClassic):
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
            flags.append("--disable-webgl")
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        for flag in flags:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)
        self.version = self.driver.capabilities.get("browserVersion", "?")
        self.add_script(FRAME_CONTROL)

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

    can_touch = True

    def set_touch(self, enabled):
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": enabled, "maxTouchPoints": 5})

    def emulate(self, width, height, scale, touch, mobile):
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


# For an engine whose driver reads no console (WebKit's): the console's messages, and errors
# no script caught, kept in the tab's sessionStorage as "level: text" until read.
CONSOLE_KEY = "water-harness-console"
CONSOLE_RECORDER = """
(() => {
  const key = '%s';
  const keep = (level, args) => {
    try {
      const kept = JSON.parse(sessionStorage.getItem(key) || '[]');
      kept.push(level + ': ' + args.map(String).join(' '));
      sessionStorage.setItem(key, JSON.stringify(kept));
    } catch (e) { /* storage full or gone: the message is lost, not the page */ }
  };
  for (const level of ['log', 'info', 'warn', 'error', 'debug']) {
    const real = console[level].bind(console);
    console[level] = (...args) => { keep(level, args); real(...args); };
  }
  addEventListener('error', (e) => keep('error', [e.message]));
  addEventListener('unhandledrejection', (e) => keep('error', [e.reason]));
})();
""" % CONSOLE_KEY


class _WebKit(_WebDriverClassic):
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
            self.scripts = [CONSOLE_RECORDER, FRAME_CONTROL]
            self.driver.get("about:blank")
            self.set_window_size(width, height)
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
        parts = urllib.parse.urlsplit(url)
        self.driver.get(f"{parts.scheme}://{parts.netloc}/{PRELOAD_BLANK}")
        scripts = self.scripts + ([once] if once else [])
        self.js(f"sessionStorage.setItem('{PRELOAD_KEY}', arguments[0])", json.dumps(scripts))
        self.driver.get(url)
        if once:
            self.js(f"sessionStorage.setItem('{PRELOAD_KEY}', arguments[0])", json.dumps(self.scripts))

    def set_window_size(self, width, height):
        # The window holds a toolbar above the page: sized so that the viewport has width x height.
        self.driver.set_window_size(width, height)
        inner = self.js("return [innerWidth, innerHeight]")
        self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])

    # WebKitGTK takes its pointers from the X server's input devices, and Xvfb has no touch
    # screen: it has no touch emulation either.
    can_touch = False

    def set_touch(self, enabled):
        if enabled:
            raise RuntimeError("WebKitGTK cannot pretend to have a touch screen under Xvfb")

    def console(self):
        return self.js(f"const key = '{CONSOLE_KEY}';"
                       "if (!/^https?:/.test(location.protocol)) return [];"
                       "const kept = JSON.parse(sessionStorage.getItem(key) || '[]');"
                       "sessionStorage.removeItem(key);"
                       "return kept;")


class _Bidi:
    """A WebDriver BiDi session over a websocket: commands answered in turn, events kept."""

    def __init__(self, url):
        import websocket
        self.socket = websocket.create_connection(url, suppress_origin=True, timeout=120)
        self.next_id = 0
        self.events = []

    def __call__(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("type") == "event":
                self.events.append(message)
            elif message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise RuntimeError(f"{method}: {message.get('error')}: {message.get('message')}")
                return message["result"]

    def close(self):
        self.socket.close()


def _bidi_value(value):
    """A Python value as a BiDi script argument."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [_bidi_value(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[k, _bidi_value(v)] for k, v in value.items()]}
    raise TypeError(f"no script value for {value!r}")


def _python_value(remote):
    """A BiDi script result as Python's (nodes stay BiDi references)."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number" and isinstance(value, str):
        return float(value.replace("Infinity", "inf"))
    if kind in ("array", "set"):
        return [_python_value(v) for v in value]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else str(_python_value(k)): _python_value(v) for k, v in value}
    if kind == "node":
        return {"sharedId": remote["sharedId"]}
    return value


# A quiet, offline Firefox: no updates, telemetry, first-run pages, remote settings or safe
# browsing lists; WebGL on the X server's software renderer, not blocked as an unknown one.
FIREFOX_PREFS = {
    "app.update.disabledForTesting": True, "app.update.auto": False,
    "app.normandy.enabled": False, "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore", "browser.startup.page": 0,
    "startup.homepage_welcome_url": "", "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False, "browser.tabs.warnOnClose": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False, "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False, "toolkit.telemetry.server": "data:,",
    "services.settings.server": "data:,", "messaging-system.rsexperimentloader.enabled": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
    "extensions.systemAddon.update.enabled": False, "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "network.dns.disablePrefetch": True,
    "network.prefetch-next": False, "browser.newtabpage.enabled": False,
    "full-screen-api.warning.timeout": 0, "full-screen-api.transition-duration.enter": "0 0",
    "full-screen-api.transition-duration.leave": "0 0", "webgl.force-enabled": True,
}


class _Firefox:
    """Firefox ESR headless, spoken to in WebDriver BiDi straight from here (Debian has no
    geckodriver), drawing WebGL through a private Xvfb (headless Firefox makes no WebGL
    context without an X display)."""

    def __init__(self, width, height, webgl):
        binary = require("firefox-esr", "firefox-esr")
        self.xvfb, display = start_xvfb(f"{width + 200}x{height + 200}x24")
        self.profile = tempfile.mkdtemp(prefix="water-firefox-")
        prefs = dict(FIREFOX_PREFS, **{"webgl.disabled": not webgl})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.err = open(os.path.join(self.profile, "stderr.log"), "w+b")
        self.proc = subprocess.Popen(
            [binary, "--headless", "--no-remote", "--remote-debugging-port=0",
             "--remote-allow-system-access", "--profile", self.profile, "about:blank"],
            env=dict(os.environ, DISPLAY=display, MOZ_CRASHREPORTER_DISABLE="1"),
            stdout=subprocess.DEVNULL, stderr=self.err)
        try:
            address = wait_until(self._listening, 60)
            if not address:
                raise RuntimeError(f"{binary} did not start its WebDriver BiDi server")
            self.bidi = _Bidi(address + "/session")
            self.version = self.bidi("session.new", capabilities={})["capabilities"]["browserVersion"]
            self.context = self.bidi("browsingContext.getTree")["contexts"][0]["context"]
            # The browser's own window, for what the page cannot ask (preferences).
            self.chrome = self.bidi("browsingContext.getTree",
                                    **{"moz:scope": "chrome"})["contexts"][0]["context"]
            self.bidi("session.subscribe", events=["log.entryAdded"])
            self.add_script(FRAME_CONTROL)
            self.set_window_size(width, height)
        except BaseException:
            self.close()
            raise

    def _listening(self):
        with open(self.err.name, errors="replace") as f:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", f.read())
        return found and found.group(1)

    def close(self):
        if getattr(self, "bidi", None):
            try:
                self.bidi("browser.close")
            except Exception:  # the browser went first: it is ended below all the same
                pass
            self.bidi.close()
        else:
            self.proc.terminate()
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.err.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        stop_xvfb(self.xvfb)

    def add_script(self, source):
        return self.bidi("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")["script"]

    def open(self, url, once):
        self.bidi("browsingContext.navigate", context=self.context, url="about:blank", wait="complete")
        script = self.add_script(once) if once else None
        self.bidi("browsingContext.navigate", context=self.context, url=url, wait="complete")
        if script:
            self.bidi("script.removePreloadScript", script=script)
        # A headless window does not give its tab the focus by itself, and full screen goes
        # only to a focused tab.
        self.chrome_js("window.focus(); gBrowser.selectedBrowser.focus();")

    def chrome_js(self, expression):
        self.bidi("script.evaluate", target={"context": self.chrome}, awaitPromise=False,
                  expression=expression)

    def js(self, script, *args):
        result = self.bidi("script.callFunction", functionDeclaration=f"function() {{ {script}\n}}",
                           arguments=[_bidi_value(a) for a in args],
                           target={"context": self.context}, awaitPromise=True,
                           resultOwnership="none")
        if result["type"] == "exception":
            raise RuntimeError(f"script failed: {result['exceptionDetails']['text']}")
        return _python_value(result["result"])

    def node(self, selector):
        result = self.bidi("script.callFunction", functionDeclaration="(s) => document.querySelector(s)",
                           arguments=[_bidi_value(selector)], target={"context": self.context},
                           awaitPromise=False)
        if result["type"] != "success" or result["result"]["type"] != "node":
            raise RuntimeError(f"no element {selector!r} in the page")
        return {"sharedId": result["result"]["sharedId"]}

    def keys(self, text):
        actions = []
        for key in text:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
        self.bidi("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def click(self, selector):
        x, y = self.js("const e = document.querySelector(arguments[0]);"
                       "e.scrollIntoView({block: 'nearest'});"
                       "const r = e.getBoundingClientRect();"
                       "return [Math.floor(r.left + r.width / 2), Math.floor(r.top + r.height / 2)]",
                       selector)
        self.bidi("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def choose_file(self, path, selector):
        self.bidi("input.setFiles", context=self.context, element=self.node(selector), files=[path])

    def set_window_size(self, width, height):
        self.bidi("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    can_touch = True

    def set_touch(self, enabled):
        # The pointers the platform reports (1 coarse, 2 fine, 4 hover): a touch screen alone,
        # or a mouse.
        pointers = 1 if enabled else 2 | 4
        self.chrome_js(f"Services.prefs.setIntPref('ui.primaryPointerCapabilities', {pointers});"
                       f"Services.prefs.setIntPref('ui.allPointerCapabilities', {pointers});")

    def screenshot_png(self):
        data = self.bidi("browsingContext.captureScreenshot", context=self.context)["data"]
        return base64.b64decode(data)

    def console(self):
        self.bidi("session.status")  # events sent before its answer are in
        entries = [e["params"] for e in self.bidi.events if e["method"] == "log.entryAdded"]
        self.bidi.events = [e for e in self.bidi.events if e["method"] != "log.entryAdded"]
        return [f"{e.get('level', '')}: {e.get('text', '')}" for e in entries]


# --- the desktop program -------------------------------------------------------------------

def start_xvfb(screen="1024x768x24"):
    """A private X server on a free display: (its process, its DISPLAY)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        stop_xvfb(xvfb)
        raise RuntimeError("Xvfb did not start (scripts/deps test installs it)")
    return xvfb, f":{number}"


def stop_xvfb(xvfb):
    xvfb.terminate()
    xvfb.wait()


class Desktop:
    """A private Xvfb (a screen of WxH pixels) for runs of the desktop program."""

    def __init__(self, program, screen="1024x768"):
        self.program = program
        self.xvfb, display = start_xvfb(f"{screen}x24")
        self.env = dict(os.environ, DISPLAY=display)

    def close(self):
        stop_xvfb(self.xvfb)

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
            "^" + re.escape(WINDOW_TITLE) + "$") or [None])[0], 30)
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

    def key(self, *names):
        # Without a window manager the window under the pointer takes the keys (XTest).
        self.xdotool("mousemove", "--window", self.window, "320", "240", "key", *names)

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


def frame_rate_text_x(width=640):
    """The column where the frame rate's number starts in a window width wide: right of
    "Frame rate: ", which the overlay starts at x 10 of its 640 wide space."""
    return int(10 * width / 640 + text_width("helvetica_18", "Frame rate: "))


def frame_rate_number_box(width=640, height=480, scale=1):
    """Where the frame rate's number stands (rows from the top) in a window of width x height,
    in pixels of scale (device pixels per window pixel), a pixel's margin before it: the
    overlay's 640 x 480 space is stretched over the window, its glyphs keep their size."""
    top = height - 10 * height / 480 - 20
    return (int(frame_rate_text_x(width) * scale) - scale, int(top * scale), width * scale,
            height * scale)


# A page frame and the desktop's frame of the same moment may differ in this share of their
# pixels by more than 4 levels in a channel, outside the frame rate's number: the browsers'
# rasterisers and Mesa's round texture filtering and fog differently (measured: 0.001 to
# 0.02 %). The overlay's pure red text pixels must be the same.
TOLERANCE = 0.005


def _mask(image, test):
    """A one-bit picture of the pixels where test(channel values) holds per channel, all of
    them (PIL's own loops: a frame is 300 000 pixels)."""
    bands = [band.point(lambda v, t=t: 255 if t(v) else 0).convert("1")
             for band, t in zip(image.split(), test)]
    return ImageChops.logical_and(ImageChops.logical_and(bands[0], bands[1]), bands[2])


def _count(mask, exclude):
    """The set pixels of a one-bit picture outside the boxes, and the pixels counted."""
    mask = mask.copy()
    area = mask.width * mask.height
    covered = Image.new("1", mask.size, 0)
    for box in exclude:
        covered.paste(255, box)
    mask.paste(0, mask=covered)
    return mask.histogram()[-1], area - covered.histogram()[-1]


def compare(a, b, exclude=()):
    """(fraction of pixels whose channels differ by more than 4, pixels where one frame has
    the overlay's pure red and the other not), outside the boxes (x0, y0, x1, y1)."""
    a, b = a.convert("RGB"), b.convert("RGB")
    near = _mask(ImageChops.difference(a, b), [lambda v: v <= 4] * 3)
    far = ImageChops.invert(near.convert("L")).convert("1")
    red = [lambda v: v >= 250, lambda v: v <= 5, lambda v: v <= 5]
    one_red = ImageChops.logical_xor(_mask(a, red), _mask(b, red))
    differ, counted = _count(far, exclude)
    return differ / counted, _count(one_red, exclude)[0]


def assert_same_frame(test, a, b, what, box=None):
    """The test's check that two frames of the same moment are the same within TOLERANCE and
    with the same overlay text, outside the frame rate's number (box, default a 640 x 480
    window's); prints the share that differs."""
    differ, red = compare(a, b, [box or frame_rate_number_box()])
    print(f"  {what}: {differ:.3%} of the pixels differ by more than 4", file=sys.stderr)
    test.assertLessEqual(differ, TOLERANCE, f"{what}: {differ:.2%} of the pixels differ")
    test.assertEqual(red, 0, f"{what}: {red} pixels of the overlay's text differ")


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


def read_text(frame, font, x, baseline, chars, end=640):
    """The overlay's red text that starts at x on the baseline (a window row), read glyph by
    glyph in the font (a name of fonts()): each glyph's cell, its advance wide, must hold its
    lit pixels and no other red ones. Stops at the first cell no glyph of chars explains, or at
    column end; a space is a cell with no red."""
    glyphs = fonts()[font]
    pixels = frame.load()
    # The cell's rows: those the glyphs of chars reach, and no more (the next line's are close).
    rows = [dy for c in chars for _, dy in glyphs[ord(c)][1]]
    rows = range(min(rows), max(rows) + 1)
    # The glyphs by advance and lit pixels (a space: no pixels), each cell read once per advance.
    known = {(glyphs[ord(c)][0], frozenset(glyphs[ord(c)][1])): c for c in chars}
    advances = sorted({advance for advance, _ in known})
    text = ""
    while True:
        columns = [frozenset((dx, dy) for dy in rows if 0 <= baseline - dy < frame.height
                             and is_red(pixels[x + dx, baseline - dy]))
                   for dx in range(max(0, min(advances[-1], end - x)))]
        cells = ((a, frozenset().union(*columns[:a])) for a in advances if a <= len(columns))
        # A glyph before a space: a glyph may start with blank columns.
        found = sorted(((a, known[a, cell]) for a, cell in cells if (a, cell) in known),
                       key=lambda found: found[1] == " ")
        if not found:
            return text.rstrip(" ")
        advance, c = found[0]
        text += c
        x += advance


def read_frame_rate(frame):
    """The number the frame-rate text shows, read glyph by glyph in Helvetica 18 from its
    baseline (window row 469) after "Frame rate: "; None if it is not there."""
    text = read_text(frame, "helvetica_18", frame_rate_text_x(), 469, "0123456789.inf-", 400)
    try:
        return float(text)
    except ValueError:
        return None


# The help panel as the program promises it: (x, y of the baseline from the window's bottom,
# text), in Times Roman 24.
HELP_LINES = [
    (300, 420, "Help"),
    (60, 390, "h - Toggle Help"),
    (60, 360, "t - Toggle Textures"),
    (60, 330, "f - Toggle Fog"),
    (60, 300, "m - Toggle circular focus"),
    (60, 270, "i, k, j, l - Rotate Grid"),
    (60, 240, "Arrow Keys - Move Focus"),
    (60, 210, "a - Drop a random drop"),
    (60, 180, "Space - Toggle fullscreen mode"),
    (60, 120, "Esc - Leave. Oh! no :^("),
]


def read_help(frame):
    """The help panel's lines as read from a 640 x 480 frame, at HELP_LINES' places."""
    chars = "".join(chr(c) for c in range(32, 127))
    return [read_text(frame, "times_roman_24", x, 479 - y, chars, 600) for x, y, _ in HELP_LINES]
