"""The page on phones' and desktops' screens, on pictures that are not SGI images, and as a
site served compressed: in headless Chromium (its mobile emulation for the phones), beside the
desktop program in Xvfb at the same window size.
    python3 -m tests.web.test_screens --engine chromium --web-build build-web \\
        --desktop build-ci/src/water --glyph-dump build-ci/tests/web/water_glyph_dump [unittest args]
(from the repository's root; the arguments are the harness's, harness.args)."""
import contextlib
import gzip
import io
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from PIL import Image

from harness import args as harness_args
from harness import frames
from harness.browser import Browser
from harness.desktop import Desktop
from harness.engines import needs
from harness.glyphs import Glyphs
from harness.project import BANNER
from harness.site import Site, serve, stop_server
from harness.wait import wait_until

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
    ("390 x 844 landscape", 844, 390, 3, True),
    ("desktop window 1280 x 800", 1280, 800, 1, False),
]


# The share of pixels a frame drawn at a ratio of 2 or 3 and scaled down by it may differ in
# from the frame at ratio 1, by more than frames.LEVELS: those that an edge crosses (measured:
# 0.1 to 1.1 %).
EDGES = 0.02


def setUpModule():
    global site, desktop, glyphs
    glyphs = Glyphs(ARGS.web_build)
    site = Site(os.path.join(ARGS.web_build, "site"), {})
    # Room for the desktop's window at the size of the widest canvas.
    desktop = Desktop(ARGS.desktop, screen="1600x1200")


def tearDownModule():
    for part in (desktop, site):
        if part:
            part.close()


# Records every key a button hands to the program, and whether the program's GLUT took it.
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
})();
"""


class Screens(unittest.TestCase):
    def layout(self, browser):
        return browser.js("""
            const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
            const keys = [...document.querySelectorAll('#keys button')].map((b) => {
              const k = b.getBoundingClientRect();
              return [b.dataset.key, k.left, k.right, k.width, k.height, getComputedStyle(b).visibility];
            });
            return {inner: [innerWidth, innerHeight], scroll: document.documentElement.scrollWidth,
                    body: document.body.clientWidth, ratio: devicePixelRatio,
                    canvas: [r.left, r.right, r.width, r.height, c.width, c.height],
                    top: r.top + scrollY,
                    keys: getComputedStyle(document.getElementById('keys')).display === 'none' ? [] : keys};
        """)

    def check_layout(self, browser, name, touch):
        got = self.layout(browser)
        (width, height), ratio = got["inner"], got["ratio"]
        left, right, w, h, buffer_w, buffer_h = got["canvas"]
        self.assertEqual(got["top"] * ratio, round(got["top"] * ratio), f"{name}: on a whole device pixel")
        self.assertLessEqual(got["scroll"], width, f"{name}: the page scrolls sideways: {got}")
        self.assertTrue(0 <= left and right <= width and h <= height, f"{name}: canvas {got['canvas']}")
        self.assertTrue(w >= got["body"] - 1 or h >= height - 1,
                        f"{name}: the canvas takes the page's width or the window's height: {got}")
        self.assertEqual((w, h), (int(w), int(h)), "whole CSS pixels")
        self.assertEqual((buffer_w, buffer_h), (round(w * ratio), round(h * ratio)),
                         f"{name}: drawn at the device's pixels")
        if touch:
            self.assertEqual(len(got["keys"]), browser.js("return document.querySelectorAll('#keys button').length"),
                             f"{name}: every key's button shows: {got['keys']}")
            for key, key_left, key_right, key_w, key_h, visible in got["keys"]:
                self.assertTrue(key_left >= 0 and key_right <= width and visible == "visible",
                                f"{name}: the {key!r} button lies within the width: {got['keys']}")
                self.assertGreaterEqual(min(key_w, key_h), 44, f"{name}: the {key!r} button's size")
        return int(w), int(h)

    def desktop_frame(self, width, height):
        with contextlib.closing(desktop.run("pool.rgb", site.dir, geometry=f"{width}x{height}")) as run:
            self.assertTrue(run.wait_window())
            frame = run.wait_drawn()
            run.key("Escape")
            self.assertEqual(run.wait(), (0, [BANNER]))
        self.assertEqual(frame.size, (width, height), "the desktop window took the size asked")
        return frame

    def page_frame(self, browser):
        browser.js("document.getElementById('canvas').scrollIntoView({block: 'start'})")
        browser.after_frames(2)
        return browser.frame()

    @needs("mobile", "touch")
    def test_every_screen(self):
        phone = Browser(ARGS.engine, SCREENS[0][1], SCREENS[0][2], scale=1, touch=True)
        self.addCleanup(phone.close)
        phone.add_script(KEY_SPY)
        phone.open(site.url + "index.html")
        self.assertTrue(phone.wait_running(), phone.log())
        for name, width, height, scale, touch in SCREENS:
            with self.subTest(name):
                phone.emulate(width, height, 1, touch, mobile=touch)
                # The page's resize steps and its canvas's observer run in the frames after.
                phone.after_frames(3)
                w, h = self.check_layout(phone, f"{name} at ratio 1", touch)
                # The program reshaped to the canvas's new size: its frame is the desktop's
                # at that window size.
                at_one = self.page_frame(phone)
                self.assertEqual(at_one.size, (w, h))
                frames.assert_same_frame(self, at_one, self.desktop_frame(w, h),
                                         f"{name}: the page at ratio 1 against the desktop at {w} x {h}",
                                         glyphs.frame_rate_box(w, h))
                if scale != 1:
                    # Sharp at the device's ratio: the same picture at that many times the
                    # pixels, the overlay's texts and panel where and as large as at ratio 1.
                    # The texture is off: at more pixels it is drawn from a finer mipmap level
                    # (sharper, as it should be), which no downscaling undoes.
                    phone.keys("t")
                    flat_one = self.page_frame(phone)
                    # (Chromium's emulation tells a page nothing when only the ratio changes,
                    # as a real screen does: the page starts anew on it.)
                    phone.emulate(width, height, scale, touch)
                    phone.open(site.url + "index.html")
                    self.assertTrue(phone.wait_running(), phone.log())
                    self.assertEqual(self.check_layout(phone, f"{name} at ratio {scale}", touch), (w, h))
                    phone.keys("t")
                    at_scale = self.page_frame(phone)
                    self.assertEqual(at_scale.size, (w * scale, h * scale))
                    differ, red = frames.compare(at_scale.reduce(scale), flat_one, [glyphs.frame_rate_box(w, h)])
                    print(f"  {name}: ratio {scale} scaled down against ratio 1: {differ:.3%} of the "
                          f"pixels differ by more than {frames.LEVELS}", file=sys.stderr)
                    # Only pixels that edges cross part way differ: the pond's sides and the
                    # panel's, which fall between pixels at ratio 1.
                    self.assertLessEqual(differ, EDGES, name)
                    self.assertEqual(red, 0, f"{name}: the overlay's texts at ratio {scale}")
                    phone.keys("t")
        phone.emulate(390, 844, 3, True)
        phone.open(site.url + "index.html")
        self.assertTrue(phone.wait_running(), phone.log())
        # Every button, tapped where it shows, hands its key to the program, which takes it.
        buttons = phone.js("return [...document.querySelectorAll('#keys button')].map((b) => b.dataset.key)")
        for index, key in enumerate(buttons):
            if key in ("Escape", " "):
                continue
            phone.js("document.querySelectorAll('#keys button')[arguments[0]].scrollIntoView({block: 'center'})",
                     index)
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
