"""The page on phones' and desktops' screens, on pictures that are not SGI images, and as a
site served compressed, in a browser of one engine (--engine), beside the desktop program in
Xvfb: every screen's first screen (nothing scrolls, the canvas and a touch screen's keys in
it, the focus shown, the help as the desktop draws it, every end's reason and way on, axe),
every screen at its pixel ratio (Chromium's mobile emulation, Firefox's viewport), and the
sizes ?geometry= asks for.
    python3 -m tests.web.test_screens --engine chromium --web-build build-web \\
        --desktop build-ci/src/water --glyph-dump build-ci/tests/web/water_glyph_dump [unittest args]
(from the repository's root; the arguments are the harness's, harness.args)."""
import base64
import contextlib
import gzip
import io
import os
import re
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from PIL import Image

from harness import args as harness_args
from harness import audit, frames, sgi
from harness.browser import KEYS, Browser, EngineCannot
from harness.desktop import Desktop
from harness.engines import needs, page_alone
from harness.glyphs import HELP_LINES, Glyphs
from harness.project import BANNER, WINDOW_SIZE
from harness.site import Site, serve, stop_server
from harness.wait import wait_frames, wait_until

ARGS = harness_args.Settings()
site = desktop = glyphs = None

# The screens: name, CSS width and height, device pixels per CSS pixel, touch. Each screen
# at ratio 1 follows the one before on the same open page (turned, or another size), so that
# every change of size and orientation reaches the running program as a resize.
SCREENS = [
    ("320 x 568 portrait, the narrowest", 320, 568, 2, True),
    ("360 x 640 portrait", 360, 640, 3, True),
    ("360 x 640 landscape", 640, 360, 3, True),
    ("390 x 844 portrait", 390, 844, 3, True),
    # As short as a phone's window with its browser's bars shown: the keys' height, not the
    # width, limits the canvas.
    ("390 x 440 portrait, short", 390, 440, 3, True),
    ("390 x 844 landscape", 844, 390, 3, True),
    ("desktop window 1280 x 800", 1280, 800, 1, False),
]


# The share of pixels a frame drawn at a ratio of 2 or 3 and scaled down by it may differ in
# from the frame at ratio 1, by more than frames.LEVELS: those that an edge crosses (measured:
# 0.1 to 1.1 %).
EDGES = 0.02

# The help panel's font is Times Roman 24 (24 pixels of the window): shown at the canvas's
# size it may not be smaller than this many CSS pixels, about a phone's smallest legible text
# (11.4 on the narrowest phone's canvas, 304 CSS pixels wide; 10.8 in a 320 pixel window of a
# desktop, whose scroll bar takes 15).
LEAST_TEXT = 10.5

# A way on after an end (Start again, the bundled texture's button): a touch target.
LEAST_BUTTON = 44

PROMISED_HELP = [text for _, _, text in HELP_LINES]


def window_of(width, height):
    """The program's window on a canvas of width x height CSS pixels: the canvas's size, but
    never smaller than the size the program asks for, whose shape the canvas's then keeps."""
    scale = max(1, WINDOW_SIZE[0] / width, WINDOW_SIZE[1] / height)
    return (width, height) if scale == 1 else (round(width * scale), round(height * scale))


def setUpModule():
    global site, desktop, glyphs
    glyphs = Glyphs(ARGS.web_build)
    site = Site(os.path.join(ARGS.web_build, "site"), {"bad.rgb": sgi.bad_files()["bad.rgb"]})
    # Room for the desktop's window at the size of the widest canvas.
    desktop = Desktop(ARGS.desktop, screen="1600x1200")


def tearDownModule():
    for part in (desktop, site):
        if part:
            part.close()


# Records every key a button hands to the program, and whether the program's GLUT took it: on
# the page's thread its answer, in the worker the key posted there (the page posts only the
# keys the module lists as GLUT's).
KEY_SPY = """
(() => {
  window.__keys = [];
  let real;
  Object.defineProperty(window, 'createWater', {
    configurable: true,
    get() { return real; },
    set(create) {
      real = (module) => {
        const started = create(module);
        const wrap = () => {
          const key = module.waterKey;
          if (!key || key.spied) return;
          module.waterKey = (name) => { const taken = key(name); window.__keys.push([name, taken]); return taken; };
          module.waterKey.spied = true;
        };
        const timer = setInterval(() => { wrap(); if (module.waterKey && module.waterKey.spied) clearInterval(timer); }, 5);
        return started;
      };
    },
  });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && message.key !== undefined) window.__keys.push([message.key, true]);
    return post.call(this, message, ...rest);
  };
})();
"""

# What the first screen shows: the viewport, the scroll, the canvas (CSS box, drawing buffer),
# the key buttons shown, the element with the keyboard and the canvas's outline, an end's
# line and its ways on.
LAYOUT = """
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const c = document.getElementById('canvas'), style = getComputedStyle(c);
    const shown = getComputedStyle(document.getElementById('keys')).display !== 'none';
    const ways = [...document.querySelectorAll('#ended button')].filter((b) => !b.hidden);
    return {inner: [innerWidth, innerHeight], scroll: [scrollX, scrollY],
            width: document.documentElement.scrollWidth, body: document.body.clientWidth,
            ratio: devicePixelRatio, canvas: box(c), buffer: [c.width, c.height],
            keys: shown ? [...document.querySelectorAll('#keys button')].map(
              (b) => [b.dataset.key, ...box(b), b.disabled]) : [],
            focus: document.activeElement && document.activeElement.id,
            outline: [style.outlineStyle, parseFloat(style.outlineWidth), parseFloat(style.outlineOffset)],
            ended: !document.getElementById('ended').hidden,
            why: box(document.getElementById('why')), reason: document.getElementById('why').textContent,
            status: document.getElementById('status').textContent,
            ways: ways.map((b) => [b.id, ...box(b)])};
"""


def inside(inner, outer):
    """Whether the box (left, top, right, bottom) lies within the other."""
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


class ScreenChecks:
    """The checks of one screen's first screen, shared by the tests of every engine."""

    def check_first_screen(self, browser, name, touch):
        """Nothing scrolls, the canvas (and a touch screen's keys) within the first screen at
        4:3 in whole CSS pixels, the canvas with the keyboard and its focus shown; the layout."""
        got = browser.js(LAYOUT)
        width, height = got["inner"]
        view = [0, 0, width, height]
        left, top, right, bottom = got["canvas"]
        w, h = right - left, bottom - top
        self.assertEqual(got["scroll"], [0, 0], f"{name}: the page scrolled on load")
        self.assertLessEqual(got["width"], width, f"{name}: the page scrolls sideways: {got}")
        self.assertTrue(inside(got["canvas"], view), f"{name}: the canvas leaves the first screen: {got}")
        self.assertEqual((w, h), (int(w), int(h)), f"{name}: whole CSS pixels")
        self.assertEqual(h, w * 3 // 4, f"{name}: 4:3")
        self.assertEqual(top * got["ratio"], round(top * got["ratio"]), f"{name}: on a whole device pixel")
        self.assertEqual(got["focus"], "canvas", f"{name}: the canvas has the keyboard")
        style, line, offset = got["outline"]
        self.assertTrue(style != "none" and line >= 2, f"{name}: the focused canvas shows no outline: {got['outline']}")
        # The outline as the screen shows it: its colour all round the canvas, unlike the page.
        shot = browser.screenshot()
        ratio = got["ratio"]
        ring = offset + line / 2
        points = [((left + right) / 2, top - ring), ((left + right) / 2, bottom + ring),
                  (left - ring, (top + bottom) / 2), (right + ring, (top + bottom) / 2)]
        page = shot.getpixel((2, 2))
        for x, y in points:
            p = shot.getpixel((int(x * ratio), int(y * ratio)))
            self.assertGreater(max(abs(a - b) for a, b in zip(p, page)), 60,
                               f"{name}: no focus ring at {x:.0f},{y:.0f} ({p} against the page's {page})")
        keys = got["keys"]
        if touch:
            self.assertEqual(len(keys), browser.js("return document.querySelectorAll('#keys button').length"),
                             f"{name}: every key's button shows: {keys}")
            for key, *box, disabled in keys:
                self.assertTrue(inside(box, view), f"{name}: the {key!r} button leaves the first screen: {box}")
                self.assertGreaterEqual(min(box[2] - box[0], box[3] - box[1]), 44, f"{name}: the {key!r} button's size")
                self.assertFalse(disabled, f"{name}: the {key!r} button is off while the demo runs")
                # Under the canvas, or beside it on a turned screen.
                if width > height:
                    self.assertGreaterEqual(box[0], right, f"{name}: the {key!r} button beside the canvas")
                else:
                    self.assertGreaterEqual(box[1], bottom, f"{name}: the {key!r} button under the canvas")
            # The arrows together: one row, left to right.
            arrows = {key: box for key, *box, _ in keys if key.startswith("Arrow")}
            order = ["ArrowLeft", "ArrowUp", "ArrowDown", "ArrowRight"]
            self.assertEqual({arrows[k][1] for k in order}, {arrows["ArrowLeft"][1]}, f"{name}: the arrows' row: {arrows}")
            for a, b in zip(order, order[1:]):
                self.assertTrue(0 <= arrows[b][0] - arrows[a][2] <= 8, f"{name}: {a} and {b} apart: {arrows}")
        else:
            self.assertEqual(keys, [], f"{name}: key buttons where there is a keyboard")
        return got

    def check_help(self, browser, name, got):
        """The help panel as the desktop draws it in the program's window: the drawing buffer,
        a whole multiple of that window, read back glyph by glyph; and large enough to read."""
        left, top, right, bottom = got["canvas"]
        w, h = int(right - left), int(bottom - top)
        window = window_of(w, h)
        buffer = browser.buffer()
        blocks = buffer.width // window[0]
        self.assertEqual(buffer.size, (window[0] * blocks, window[1] * blocks),
                         f"{name}: the drawing buffer of a {w} x {h} canvas is its window, {window}, times a whole number")
        self.assertEqual(glyphs.read_help(buffer.reduce(blocks) if blocks > 1 else buffer), PROMISED_HELP,
                         f"{name}: the help panel's lines")
        self.assertGreaterEqual(24 * w / window[0], LEAST_TEXT, f"{name}: the help's text in CSS pixels")
        return buffer, blocks

    def check_end(self, browser, name, ways, focus, reason):
        """An end on the canvas itself: its reason, and its ways on (ids, in the page's order),
        touch targets within the first screen, one of which (focus) has the keyboard; the key
        buttons off."""
        got = browser.js(LAYOUT)
        view = [0, 0, *got["inner"]]
        self.assertTrue(got["ended"], f"{name}: the canvas does not show the end")
        self.assertEqual(got["reason"], reason, f"{name}: the end's line")
        self.assertTrue(inside(got["why"], got["canvas"]), f"{name}: the end's line off the canvas: {got}")
        self.assertEqual([way[0] for way in got["ways"]], ways, f"{name}: the ways on")
        for way, *box in got["ways"]:
            self.assertTrue(inside(box, got["canvas"]) and inside(box, view), f"{name}: {way} off the first screen: {got}")
            self.assertGreaterEqual(min(box[2] - box[0], box[3] - box[1]), LEAST_BUTTON, f"{name}: {way}'s size: {box}")
        self.assertEqual(got["focus"], focus, f"{name}: the way on has the keyboard")
        self.assertEqual([k for k, *_, disabled in got["keys"] if not disabled], [], f"{name}: key buttons left on")
        self.assertEqual(got["scroll"], [0, 0], f"{name}: the page scrolled")

    def assert_axe_clean(self, browser, what):
        found = audit.axe(browser)
        self.assertEqual(found, [], f"{what}: axe's violations")

    def check_screen(self, browser, name, touch):
        """One screen from its load to its three ends: ended by Esc, a bad texture, a refused name."""
        browser.open(site.url + "index.html")
        self.assertTrue(browser.wait_running(), browser.log())
        got = self.check_first_screen(browser, name, touch)
        self.check_help(browser, name, got)
        self.assert_axe_clean(browser, name)
        browser.keys(KEYS["Escape"])
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 0"]), browser.log())
        self.check_end(browser, f"{name}, after Esc", ["again"], "again", "The demo has ended.")
        self.assert_axe_clean(browser, f"{name}, after Esc")
        browser.open(site.url + "index.html?image=bad.rgb")
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), browser.log())
        self.check_end(browser, f"{name}, a bad texture", ["again", "bundled"], "bundled", browser.log()[-2])
        browser.open(site.url + "index.html?image=%2Fetc%2Fpasswd")
        self.assertTrue(browser.wait_log(lambda lines: lines and "refused" in lines[0]), browser.log())
        self.check_end(browser, f"{name}, a refused name", ["bundled"], "bundled", browser.log()[0])
        browser.click("#bundled")
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertEqual(browser.js("return document.getElementById('texture').textContent"), "pool.rgb")


class FirstScreen(ScreenChecks, unittest.TestCase):
    """Each screen of the table as the engine can show it: at ratio 1, as a window of that size
    (every engine), and as a touch screen (where the engine has one)."""

    def browser(self):
        browser = Browser(ARGS.engine, 900, 1100)
        self.addCleanup(browser.close)
        return browser

    def test_first_screen_of_every_window(self):
        browser = self.browser()
        for name, width, height, _, _ in SCREENS:
            with self.subTest(name):
                try:
                    browser.screen(width, height)
                except EngineCannot as cannot:
                    print(f"not shown in {ARGS.engine}: {name} ({cannot})", file=sys.stderr)
                    continue
                self.check_screen(browser, f"{name}, a window", False)

    @needs("touch")
    def test_first_screen_of_every_touch_screen(self):
        browser = self.browser()
        for name, width, height, _, touch in SCREENS:
            if not touch:
                continue
            with self.subTest(name):
                browser.screen(width, height, touch=True)
                self.check_screen(browser, name, True)


class Geometry(unittest.TestCase):
    """?geometry=WxH: the canvas of that size and shape, whatever the page's width, within the
    largest drawing buffer the page makes (the browser's, at most 8192 a side)."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(ARGS.engine, 900, 1100)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def canvas(self):
        return self.browser.js("const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                               "return [r.width, r.height, c.width, c.height]")

    def largest(self):
        """The largest side of a drawing buffer the page makes: WebGL's, at most 8192."""
        return self.browser.js("const gl = document.createElement('canvas').getContext('webgl');"
                               "const dims = gl.getParameter(gl.MAX_VIEWPORT_DIMS);"
                               "gl.getExtension('WEBGL_lose_context').loseContext();"
                               "return Math.min(dims[0], dims[1], 8192);")

    def test_a_geometry_wider_than_the_page_keeps_its_size(self):
        self.browser.open(site.url + "index.html?geometry=1200x900")
        self.assertTrue(self.browser.wait_running(), self.browser.log())
        self.assertEqual(self.browser.log(), [BANNER])
        self.assertEqual(self.canvas(), [1200, 900, 1200, 900])

    def test_a_geometry_past_the_largest_buffer_keeps_its_shape(self):
        for asked in ((20000, 15000), (99999, 99999)):
            with self.subTest(asked):
                # (Frames held: the test needs one or two of that many pixels, not a stream.)
                self.browser.open(site.url + "index.html?geometry=%dx%d" % asked, hold_frames=True)
                # Made and started at once (frames of that many pixels come slowly in a
                # software renderer): the page's line, the banner.
                self.assertTrue(self.browser.wait_log(lambda lines: lines[1:2] == [BANNER]), self.browser.log())
                note = self.browser.log()[0]
                found = re.fullmatch(r"geometry=(\d+)x(\d+): more than the largest drawing buffer this page makes; "
                                     r"scaled down to (\d+)x(\d+), drawn in a buffer of (\d+) x (\d+) device pixels "
                                     r"\(1 a CSS pixel here\)", note)
                self.assertTrue(found, note)
                width, height, *said = (int(found.group(i)) for i in (3, 4, 5, 6))
                self.assertEqual((int(found.group(1)), int(found.group(2))), asked)
                largest = self.largest()
                self.assertEqual(max(width, height), largest)
                self.assertLessEqual(largest, 8192, "no screen has more; Firefox held 15 GB for 16384")
                self.assertAlmostEqual(width / height, asked[0] / asked[1], delta=1 / height)
                # Its drawing buffer: its size, or where WebGL gives less on the thread the demo
                # runs on (Chromium's worker, about 33 million pixels) the buffer it gives, of
                # the same shape, which the program draws all of (the canvas shows its size once
                # the worker's first frame is shown).
                def fits():
                    got = self.canvas()
                    if got[:2] != [width, height]:
                        return False
                    buffer = got[2:]
                    if buffer == [width, height]:
                        return True
                    thread = self.browser.js("return document.getElementById('canvas').dataset.thread")
                    if thread != "worker" or buffer[0] >= width:
                        return False
                    frame = self.browser.js("const frame = window.__frames.buffer();"
                                            "window.__frames.step(1); return frame;")
                    size = list(Image.open(io.BytesIO(base64.b64decode(frame.split(",", 1)[1]))).size)
                    return abs(buffer[0] / buffer[1] - width / height) <= 1 / buffer[1] and size == buffer
                self.assertTrue(wait_until(fits), self.canvas())
                # The note tells the buffer the window got, not the one the page asked for.
                self.assertEqual(said, self.canvas()[2:], note)
        # The next test's page once the software renderer is done with these frames.
        self.browser.open(site.url + "index.html?geometry=640x480")
        self.assertTrue(self.browser.wait_log(lambda lines: BANNER in lines, 60), self.browser.log())
        self.assertTrue(self.browser.wait(lambda: frames.drawn(self.browser.buffer()), 60), "no frame drawn")

    def test_a_wide_short_geometry_keeps_the_buffer_within_its_cap(self):
        # A canvas far wider than high shows a window of the program's least height (480) and
        # of the canvas's shape, wider than any buffer: its drawing buffer is scaled down to
        # the largest, its shape kept. 9000 x 100 is scaled down by the page first, 4000 x 100
        # is not.
        largest = self.largest()
        for asked in ((9000, 100), (4000, 100)):
            with self.subTest(asked):
                self.browser.open(site.url + "index.html?geometry=%dx%d" % asked)
                self.assertTrue(self.browser.wait_running(), self.browser.log())
                # The buffer as the canvas shows it (once the first frame is shown, where the
                # demo runs in a worker), and as the program's next frame left it (WebGL's).
                def sizes():
                    return self.canvas() + list(self.browser.buffer().size)
                self.assertTrue(wait_until(lambda: (lambda got: got[2] <= largest and got[2:4] == got[4:6])(sizes())),
                                sizes())
                width, height, *drawn = sizes()
                print(f"  geometry={asked[0]}x{asked[1]}: canvas {width} x {height}, buffer {drawn[0]} x {drawn[1]}",
                      file=sys.stderr)
                self.assertEqual(max(drawn[:2]), largest, f"a buffer of {drawn}")
                self.assertEqual(drawn[2:], drawn[:2], "WebGL gave the buffer asked")
                self.assertAlmostEqual(drawn[0] / drawn[1], width / height, delta=width / height / drawn[1] * 2)
        self.browser.open(site.url + "index.html?geometry=640x480")

    @needs("ratio")
    def test_a_new_pixel_ratio_at_the_same_size_redraws_the_buffer(self):
        # The page zoomed, or moved to a screen of another ratio: the canvas keeps its CSS size,
        # its drawing buffer takes the new ratio's pixels, and the program draws at once.
        browser = self.browser
        self.addCleanup(browser.screen, 900, 1100)
        browser.screen(900, 1100)
        browser.open(site.url + "index.html?geometry=640x480")
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertEqual(self.canvas(), [640, 480, 640, 480])
        browser.screen(900, 1100, ratio=2)
        self.assertTrue(wait_until(lambda: self.canvas() == [640, 480, 1280, 960]), self.canvas())
        help_read = lambda: glyphs.read_help(browser.buffer().reduce(2))
        self.assertEqual(wait_until(lambda: help_read() == PROMISED_HELP) and help_read(), PROMISED_HELP)


class Screens(ScreenChecks, unittest.TestCase):
    def desktop_frame(self, width, height):
        with contextlib.closing(desktop.run("pool.rgb", site.dir, geometry=f"{width}x{height}")) as run:
            self.assertTrue(run.wait_window())
            frame = run.wait_drawn()
            self.assertIsNotNone(frame, "the desktop drew no frame")
            run.key("Escape")
            self.assertEqual(run.wait(), (0, [BANNER]))
        self.assertEqual(frame.size, (width, height), "the desktop window took the size asked")
        return frame

    @needs("ratio", "touch")
    def test_every_screen(self):
        phone = Browser(ARGS.engine, SCREENS[0][1], SCREENS[0][2])
        self.addCleanup(phone.close)
        phone.screen(SCREENS[0][1], SCREENS[0][2], touch=True)
        phone.add_script(KEY_SPY)
        phone.open(site.url + "index.html")
        self.assertTrue(phone.wait_running(), phone.log())
        for name, width, height, scale, touch in SCREENS:
            with self.subTest(name):
                phone.screen(width, height, touch=touch)
                self.assertTrue(wait_frames(phone))
                got = self.check_first_screen(phone, f"{name} at ratio 1", touch)
                # The program reshaped to the canvas's new size: its window's frame is the
                # desktop's at that window's size (the canvas's, or the size the program asked
                # for where the canvas is smaller).
                at_one, _ = self.check_help(phone, f"{name} at ratio 1", got)
                frames.assert_same_frame(self, at_one, self.desktop_frame(*at_one.size),
                                         f"{name}: the page at ratio 1 against the desktop at {at_one.size}",
                                         glyphs.frame_rate_box(*at_one.size))
                if scale != 1:
                    # Sharp at the device's ratio: the same picture at whole multiples of the
                    # pixels, the overlay's texts and panel where and as large as at ratio 1.
                    # The texture is off: at more pixels it is drawn from a finer mipmap level
                    # (sharper, as it should be), which no downscaling undoes.
                    phone.keys("t")
                    self.assertTrue(wait_frames(phone))
                    flat_one = phone.buffer()
                    # The ratio alone changes, the CSS size stays: the page draws anew, its buffer
                    # the whole multiple of the window nearest the device's pixels.
                    phone.screen(width, height, scale, touch)
                    self.assertTrue(wait_until(lambda: phone.js("return devicePixelRatio") == scale))
                    self.assertTrue(wait_frames(phone))
                    got = self.check_first_screen(phone, f"{name} at ratio {scale}", touch)
                    at_scale, blocks = self.check_help(phone, f"{name} at ratio {scale}", got)
                    device_width = (got["canvas"][2] - got["canvas"][0]) * scale
                    self.assertEqual(blocks, max(1, round(device_width / flat_one.width)),
                                     f"{name}: buffer pixels a window pixel at ratio {scale}")
                    differ, red = frames.compare(at_scale.reduce(blocks), flat_one,
                                                 [glyphs.frame_rate_box(*flat_one.size)])
                    print(f"  {name}: ratio {scale} ({blocks} buffer pixels a window pixel) scaled down against "
                          f"ratio 1: {differ:.3%} of the pixels differ by more than {frames.LEVELS}", file=sys.stderr)
                    # Only pixels that edges cross part way differ: the pond's sides and the
                    # panel's, which fall between pixels at ratio 1.
                    self.assertLessEqual(differ, EDGES, name)
                    self.assertEqual(red, 0, f"{name}: the overlay's texts at ratio {scale}")
                    phone.keys("t")
                    phone.screen(width, height, 1, touch)
        # A scrolled page stays where it is when the demo ends: the way on takes the keyboard
        # without scrolling to it. On a turned small phone, scrolled to its end: the Escape
        # button pressed by a script (as a keyboard's Esc would be, to the canvas).
        phone.screen(640, 360, 3, True)
        phone.open(site.url + "index.html")
        self.assertTrue(phone.wait_running(), phone.log())
        scrolled = phone.js("scrollTo(0, document.scrollingElement.scrollHeight); return scrollY")
        self.assertGreater(scrolled, 200, "the page scrolls")
        phone.js("document.querySelector('#keys button[data-key=\"Escape\"]').click()")
        self.assertTrue(phone.wait_log(lambda lines: lines == [BANNER, "exit status 0"]), phone.log())
        self.assertEqual(phone.js("return [scrollY, document.activeElement.id]"), [scrolled, "again"],
                         "the page scrolled as the demo ended")
        phone.screen(390, 844, 3, True)
        phone.open(site.url + "index.html")
        self.assertTrue(phone.wait_running(), phone.log())
        # Every button, tapped where it shows, hands its key to the program, which takes it.
        buttons = phone.js("return [...document.querySelectorAll('#keys button')].map((b) => b.dataset.key)")
        for index, key in enumerate(buttons):
            if key in ("Escape", " "):
                continue
            phone.click(f"#keys button:nth-child({index + 1})")
        phone.click('#keys button[data-key=" "]')
        self.assertTrue(wait_until(lambda: phone.js("return document.fullscreenElement !== null")),
                        "the Space button asks for full screen")
        phone.js("return document.exitFullscreen()")
        phone.click('#keys button[data-key="Escape"]')
        self.assertTrue(phone.wait_log(lambda lines: lines == [BANNER, "exit status 0"]), phone.log())
        tapped = [k for k in buttons if k not in ("Escape", " ")] + [" ", "Escape"]
        self.assertEqual(phone.js("return window.__keys"), [[k, True] for k in tapped])


# The pictures: name -> (Pillow format, options), each also converted by ImageMagick (and
# turned upright by it). The PNG and the JPEGs go to the program as they are, read by its
# own decoders; the WebP is made an SGI image by the page. side.jpg is stored on its side
# with the EXIF orientation (6) that stands it up.
SIDE = Image.Exif()
SIDE[0x0112] = 6
PICTURES = {
    "alpha.png": ("PNG", {}),
    "photo.jpg": ("JPEG", {"quality": 90}),
    "side.jpg": ("JPEG", {"quality": 90, "exif": SIDE.tobytes()}),
    "photo.webp": ("WEBP", {"quality": 90}),
}


def picture(mode):
    """A 96 x 80 picture of colour bands and a disc, half transparent where mode has alpha."""
    image = Image.new(mode, (96, 80))
    pixels = image.load()
    for y in range(80):
        for x in range(96):
            inside = (x - 48) ** 2 + (y - 40) ** 2 < 30 ** 2
            colour = (230, 40 + y * 2, 30) if inside else (20 + x * 2, 90, 200 - y * 2)
            pixels[x, y] = colour + ((255 if inside else 96 + x),) if mode == "RGBA" else colour
    return image


@page_alone
class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(ARGS.engine)
        cls.folder = tempfile.mkdtemp(prefix="water-pictures-")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_pictures_run_as_their_imagemagick_conversion_on_the_desktop(self):
        for name, (form, options) in PICTURES.items():
            with self.subTest(name):
                out = io.BytesIO()
                image = picture("RGBA" if name == "alpha.png" else "RGB")
                if name == "side.jpg":
                    image = image.rotate(90, expand=True)
                image.save(out, form, **options)
                with open(os.path.join(site.dir, name), "wb") as f:
                    f.write(out.getvalue())
                subprocess.run(["/usr/bin/convert", name, "-auto-orient", f"sgi:{name}.rgb"], cwd=site.dir,
                               check=True)
                self.browser.open(site.url + f"index.html?geometry=640x480&image={name}")
                self.assertTrue(self.browser.wait_running(), self.browser.log())
                self.assertEqual(self.browser.log(), [BANNER])
                with contextlib.closing(desktop.run(name + ".rgb", site.dir)) as run:
                    self.assertTrue(run.wait_window())
                    frames.wait_same_frame(self, self.browser.frame, run.frame, name, glyphs.frame_rate_box())
                    run.key("Escape")
                    self.assertEqual(run.wait(), (0, [BANNER]))

    def test_a_file_the_browser_cannot_decode_reaches_the_program_as_it_is(self):
        out = io.BytesIO()
        picture("RGB").save(out, "PNG")
        corrupt = out.getvalue()[:200] + bytes(300)
        self.write("corrupt.png", corrupt)
        status, lines = desktop.run("corrupt.png", self.folder, self).wait()
        self.assertEqual(status, 255)
        self.browser.open(site.url + "index.html?geometry=640x480")
        self.assertTrue(self.browser.wait_running())
        self.browser.drop_file("corrupt.png", corrupt)
        self.assertTrue(self.browser.wait_log(lambda got: got[-1:] == ["exit status 255"]))
        self.assertEqual(self.browser.log(), lines + ["exit status 255"])
        self.assertIn("corrupt.png", self.browser.log()[1])

    def test_a_large_png_reaches_the_program_whole(self):
        # 5000 x 4000: 20 million pixels, read by the program itself, as on the desktop.
        out = io.BytesIO()
        Image.new("RGB", (5000, 4000), (200, 60, 40)).save(out, "PNG")
        self.browser.open(site.url + "index.html?geometry=640x480")
        self.assertTrue(self.browser.wait_running())
        self.browser.choose_file(self.write("large.png", out.getvalue()))
        self.assertTrue(wait_until(lambda: self.browser.js("return document.getElementById('texture').textContent")
                                   == "large.png"))
        self.assertTrue(self.browser.wait_running(), self.browser.log())
        self.assertEqual(self.browser.log(), [BANNER])


@page_alone
class CompressedSite(unittest.TestCase):
    def fetch(self, name, accept):
        request = urllib.request.Request(self.url + name, headers={"Accept-Encoding": accept} if accept else {})
        with urllib.request.urlopen(request) as response:
            return response.headers, response.read()

    def test_files_are_sent_compressed_where_the_browser_takes_it(self):
        # The built site as it is (the harness's copy has its pages changed for the engines).
        built = os.path.join(ARGS.web_build, "site")
        server = serve(built)
        self.addCleanup(stop_server, server)
        self.url = server.url
        brotli = lambda data: subprocess.run(["brotli", "-d", "-c"], input=data, capture_output=True,
                                             check=True).stdout
        for name in ("index.html", "page.js", "water.js", "water.wasm", "pool.rgb"):
            with open(os.path.join(built, name), "rb") as f:
                plain = f.read()
            for accept, coding, decode in (("gzip, deflate, br", "br", brotli), ("gzip", "gzip", gzip.decompress),
                                           ("br;q=0, gzip;q=0.5", "gzip", gzip.decompress),
                                           ("", None, bytes), ("identity", None, bytes)):
                with self.subTest(name=name, accept=accept):
                    headers, body = self.fetch(name, accept)
                    self.assertEqual(headers.get("Content-Encoding"), coding)
                    self.assertEqual(headers.get("Vary"), "Accept-Encoding")
                    self.assertEqual(int(headers["Content-Length"]), len(body))
                    self.assertEqual(decode(body), plain)
                    if coding:
                        self.assertLess(len(body), len(plain))
        self.assertEqual(self.fetch("water.wasm", "br")[0]["Content-Type"], "application/wasm")
        self.assertEqual(self.fetch("page.js", "br")[0]["Content-Type"], "text/javascript")

    @needs("network")
    def test_module_and_texture_are_fetched_side_by_side(self):
        # On a slow link, so that each request takes its time: the module is under way
        # before the texture has come, and the texture before the module has.
        browser = Browser(ARGS.engine)
        self.addCleanup(browser.close)
        browser.emulate_network(1.5e6, 0.040)
        browser.open(site.url + "index.html")
        self.assertTrue(browser.wait_running(), browser.log())
        spans = browser.js("""return Object.fromEntries(performance.getEntriesByType('resource').map(
            (e) => [e.name.split('/').pop(), [e.startTime, e.responseEnd, e.encodedBodySize, e.decodedBodySize]]))""")
        wasm, texture = spans["water.wasm"], spans["pool.rgb"]
        self.assertLess(wasm[0], texture[1], spans)
        self.assertLess(texture[0], wasm[1], spans)
        self.assertLess(wasm[2], wasm[3], "sent compressed")


if __name__ == "__main__":
    harness_args.main(__doc__, ARGS)
