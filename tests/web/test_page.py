"""The demo's page in a browser of one engine (--engine: chromium, webkit or firefox), side by
side with the desktop program in Xvfb: the same frames (within a tolerance), the same messages
and exit statuses, the same help text and drops where the arrows put them; the page's own
behaviour (file chooser and drop, the texture's name, refused names, touch buttons, start
again, an ended demo's last frame, pictures too large scaled to the size the note gives,
keys with Ctrl or Alt left to the browser, no WebGL or a context lost: one line and 255), one
idle step per animation frame, a page that never starts failing a test at once, a console
without the layer's warnings, and the desktop GLUT's glyphs.
    python3 -m tests.web.test_page --engine chromium --web-build build-web \\
        --desktop build-ci/src/water --glyph-dump build-ci/tests/web/water_glyph_dump [unittest args]
(from the repository's root). Frames are compared outside the frame rate's number, which
differs from run to run, within harness.frames' TOLERANCE."""
import contextlib
import io
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

from PIL import Image

from harness import args as harness_args
from harness import frames, sgi
from harness.browser import KEYS, Browser, PageFailed
from harness.desktop import Desktop
from harness.engines import NO_WEBGL, needs
from harness.glyphs import HELP_LINES, Glyphs
from harness.project import BANNER, LAYER_WARNING
from harness.site import Site
from harness.wait import wait_until
from tests.web.test_screens import picture

ARGS = harness_args.Settings()
site = browser = desktop = glyphs = None


def bad_pictures():
    """The cases of a bad picture the program's decoders refuse: name -> bytes. A text file, a
    PNG and a JPEG written by Pillow and cut in their data, a PNG whose header's CRC is wrong
    and one that declares 100000 x 100000 pixels over a kilobyte of data."""
    rng = random.Random(5)
    noise = Image.frombytes("RGB", (96, 80), bytes(rng.getrandbits(8) for _ in range(96 * 80 * 3)))
    written = {}
    for form in ("PNG", "JPEG"):
        out = io.BytesIO()
        noise.save(out, form)
        written[form] = out.getvalue()
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    huge = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 100000, 100000, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(1024))) + chunk(b"IEND", b""))
    crc = bytearray(written["PNG"])
    crc[29] ^= 1
    return {
        "text.txt": b"hello, this is not an image\n",
        "cut.png": written["PNG"][:len(written["PNG"]) // 2],
        "cut.jpg": written["JPEG"][:len(written["JPEG"]) // 2],
        "crc.png": bytes(crc),
        "huge.png": huge,
    }


# The pictures the page makes SGI images of itself, by the PNG (of the same picture upright,
# read by the program as on the desktop) each must run as: a half-transparent WebP, and one
# stored on its side with the EXIF orientation (6) that stands it up, as side.jpg is. Lossless,
# so that the browser decodes the PNG's pixels. Each with the SGI image's size and channels.
WEBPS = {"alpha.webp": ("alpha.png", [96, 80, 4]), "side.webp": ("upright.png", [96, 80, 3])}


def webp_pictures():
    """The WEBPS and their PNGs: name -> bytes."""
    side = Image.Exif()
    side[0x0112] = 6
    written = {}
    for name, mode, turn, exif in (("alpha", "RGBA", False, b""), ("side", "RGB", True, side.tobytes())):
        upright = picture(mode)
        out = io.BytesIO()
        (upright.rotate(90, expand=True) if turn else upright).save(out, "WEBP", lossless=True, exif=exif)
        written[f"{name}.webp"] = out.getvalue()
        out = io.BytesIO()
        upright.save(out, "PNG")
        written[WEBPS[f"{name}.webp"][0]] = out.getvalue()
    return written


def setUpModule():
    global site, browser, desktop, glyphs
    glyphs = Glyphs(ARGS.web_build)
    files = dict(sgi.bad_files())
    files.update(bad_pictures())
    files.update(webp_pictures())
    files["checker.rgb"] = sgi.verbatim(64, 64, sgi.checker)
    files["odd.rgb"] = sgi.verbatim(100, 75, sgi.checker)
    files["grey.bw"] = sgi.grey(90, 90, lambda x, y: (x * 7 + y * 3) % 256)
    # 27000 x 27000, two channels: a pixel block of 1.46 GB, more than the page's 1 GiB.
    files["sub/oom.rgb"] = sgi.rle_shared(27000, 27000, 2)
    # Pages that never start: the built page beside a module the browser refuses, or with a
    # script that does not parse.
    built = os.path.join(ARGS.web_build, "site")
    for folder, broken in NEVER_STARTS.items():
        for name in sorted(n for n in os.listdir(built) if not n.endswith((".br", ".gz"))):
            with open(os.path.join(built, name), "rb") as f:
                files[f"{folder}/{name}"] = broken[1] if name == broken[0] else f.read()
    # A part that fails to start takes down those started before it.
    try:
        site = Site(os.path.join(ARGS.web_build, "site"), files)
        browser = Browser(ARGS.engine)
        desktop = Desktop(ARGS.desktop)
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    for part in (browser, desktop, site):
        if part:
            part.close()


# The page's line when the browser gives a lost context back and the demo starts again.
RESTORED = "The browser gave this page its WebGL context back: the demo starts again."

# The pages that never start: folder -> (the file that fails, its bytes, what the page's
# failure names).
NEVER_STARTS = {
    "refused-module": ("water.wasm", b"\0asm\1\0\0\0 no module", "the module does not start"),
    "script-error": ("page.js", b"'use strict';\nconst = 1;\n", "SyntaxError"),
}

# Pictures larger than the page takes, as GIF (decoded by the browser and made into an SGI
# image by the page): name, size, and the size the program must get, given the largest
# side the page allows (WebGL's largest texture).
TOO_LARGE = [
    # 20 million pixels: both sides scaled by the square root of 16 Mi / 20 M.
    ("photo.gif", 5000, 4000, lambda side: (4579, 3663)),
    # Longer than WebGL's largest texture: that side becomes the largest, the other follows.
    ("long.gif", 20000, 100, lambda side: (side, 100 * side // 20000)),
]
# The most pixels the page makes a texture of, as its note says.
PAGE_PIXELS = 4096 * 4096

# The file the page gave the program last (it makes a module per run, on its own thread with
# createWater or in its worker), kept to read its header: the module's own file on the page's
# thread, the bytes posted to the worker there.
MODULE_SPY = """
(() => {
  let create;
  Object.defineProperty(window, 'createWater', {
    configurable: true,
    get: () => create,
    set: (real) => {
      create = (module) => {
        window.__given = () => {
          const stream = module.FS.open(module.arguments[0], 'r'), header = new Uint8Array(12);
          module.FS.read(stream, header, 0, 12, 0);
          module.FS.close(stream);
          return header;
        };
        return real(module);
      };
    },
  });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message && message.start) window.__given = () => message.start.bytes.slice(0, 12);
    return post.call(this, message, ...rest);
  };
})();
"""
# The size and channels in an SGI header (bytes 6 to 11, big-endian) of the file the program
# reads.
PROGRAM_FILE_SIZE = """
const header = window.__given();
return [header[6] << 8 | header[7], header[8] << 8 | header[9], header[10] << 8 | header[11]];
"""

# Keeps whether each keydown of an f was prevented, as the page's handlers left it.
F_PREVENTED = """
window.__f_prevented = [];
addEventListener('keydown', (e) => {
  if (e.key.toLowerCase() === 'f') window.__f_prevented.push([e.ctrlKey, e.altKey, e.defaultPrevented]);
});
"""


def page(query=""):
    # The desktop's window size, whatever the browser's window.
    return site.url + "index.html?geometry=640x480" + ("&" + query[1:] if query else "")


# How the key buttons show: "none" where there is a keyboard.
KEYS_SHOWN = "return getComputedStyle(document.getElementById('keys')).display"


def texture():
    return browser.js("return document.getElementById('texture').textContent")


# The buttons the ended overlay shows, in the page's order, and the element with the keyboard.
WAYS = ("return [[...document.querySelectorAll('#ended button')].filter((b) => !b.hidden).map((b) => b.id),"
        " document.activeElement.id]")


def ended_overlay():
    """Whether the page shows the ended line over the canvas, and whether that is opaque."""
    return browser.js("const e = document.getElementById('ended');"
                      "return [!e.hidden && getComputedStyle(e).display !== 'none',"
                      " e.classList.contains('lost')]")


# An ended frame: at least this share of its pixels (outside the line's rows and the buttons)
# is the last frame dimmed, or the even dark colour, and the line has at least this many light pixels (of every
# other pixel of every other row) in its middle rows.
ENDED_SHARE = 0.97
ENDED_LIGHT = 50


def ended_look(before, after, buttons):
    """How far the frame after the end looks ended: (the share of its pixels outside the
    buttons' boxes (left, top, right, bottom) that are the last frame, before, dimmed by the
    page's 55 % black, or with no frame drawn (before None) one even dark colour; the light
    pixels of the ended line in its middle rows)."""
    b = after.load()
    even = after.getpixel((5, 5))
    dimmed = counted = light = 0
    for y in range(0, 480, 2):
        for x in range(0, 640, 2):
            q = b[x, y]
            if 200 <= y < 280:
                light += min(q) > 150
                continue
            if any(left <= x < right and top <= y < bottom for left, top, right, bottom in buttons):
                continue
            counted += 1
            if before:
                dimmed += all(abs(0.45 * u - v) <= 8 for u, v in zip(before.getpixel((x, y)), q))
            else:
                dimmed += max(even) < 40 and all(abs(u - v) <= 4 for u, v in zip(even, q))
    return dimmed / counted, light


def assertLooksEnded(test, before, what):
    """The page's frame shows the end: the last frame (before) dimmed, or one even dark colour
    where none was drawn, with the ended line's light text in its middle rows, and not the
    browser's lost-context picture (waited for: the line shows in a frame of its own)."""
    buttons = browser.js(
        "const c = document.getElementById('canvas').getBoundingClientRect();"
        "return [...document.querySelectorAll('#ended button')].filter((b) => !b.hidden).map((b) => {"
        "  const r = b.getBoundingClientRect(); return [r.left - c.left, r.top - c.top, r.right - c.left, r.bottom - c.top]; })")

    def ended(frame):
        dimmed, light = ended_look(before, frame, buttons)
        return dimmed > ENDED_SHARE and light > ENDED_LIGHT
    dimmed, light = ended_look(before, browser.wait_frame(ended), buttons)
    print(f"  {what}: {dimmed:.1%} of the pixels are the "
          f"{'last frame dimmed' if before else 'same dark colour'}", file=sys.stderr)
    test.assertGreater(dimmed, ENDED_SHARE, f"{what}: the canvas does not look ended")
    test.assertGreater(light, ENDED_LIGHT, f"{what}: no line over the canvas")


def local_file(name, data):
    path = os.path.join(tempfile.mkdtemp(prefix="water-local-"), name)
    with open(path, "wb") as f:
        f.write(data)
    return path


class SideBySide(unittest.TestCase):
    """The page and the desktop program on the same texture, frame for frame."""

    def test_first_frame_and_keys_as_on_the_desktop(self):
        browser.open(page())
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertEqual(browser.js("return document.activeElement.id"), "canvas",
                         "the canvas has the keyboard on load")
        self.assertEqual(texture(), "pool.rgb")
        self.assertEqual(ended_overlay(), [False, False])
        run = desktop.run("pool.rgb", site.dir, self)
        self.assertTrue(run.wait_window())
        box = glyphs.frame_rate_box()
        _, previous = frames.wait_same_frame(self, browser.frame, run.frame, "first frame", box)
        # Letters act alike in either case: F with Shift held.
        for key in "tFh":
            browser.keys(key)
            run.key(key)
            changed = run.wait_frame(lambda f: frames.compare(f, previous)[0] > 0.05)
            self.assertGreater(frames.compare(changed, previous)[0], 0.05, f"{key} changes the desktop's frame")
            _, previous = frames.wait_same_frame(self, browser.frame, run.frame, f"after {key}", box)
        last = browser.frame()
        browser.keys(KEYS["Escape"])
        run.key("Escape")
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 0"]), browser.log())
        self.assertEqual(browser.log(), [BANNER, "exit status 0"])
        self.assertEqual(run.wait(), (0, [BANNER]))
        self.assertFalse(browser.js("return document.getElementById('again').hidden"))
        self.assertEqual(ended_overlay(), [True, False])
        assertLooksEnded(self, last, "after Esc")

    def test_textures_of_other_sizes_and_channels_as_on_the_desktop(self):
        # GLU scales a side that is not a power of two to the nearest one (100 to 128, 75 to
        # 64) before the mipmaps; a grey image goes up as luminance. A WebP is the page's to
        # make an SGI image of (RGBA where it has transparency), upright: the desktop runs
        # the same picture as a PNG.
        for name, (on_desktop, header) in [("odd.rgb", ("odd.rgb", None)), ("grey.bw", ("grey.bw", None)),
                                           *WEBPS.items()]:
            with self.subTest(name):
                browser.open(page(f"?image={name}"), scripts=[MODULE_SPY])
                self.assertTrue(browser.wait_running(), browser.log())
                self.assertEqual(browser.log(), [BANNER])
                self.assertEqual(texture(), name)
                if header:
                    self.assertEqual(browser.js(PROGRAM_FILE_SIZE, name), header, "the page's SGI image")
                browser.keys("h")
                with contextlib.closing(desktop.run(on_desktop, site.dir)) as run:
                    self.assertTrue(run.wait_window())
                    run.key("h")
                    frames.wait_same_frame(self, browser.frame, run.frame, name, glyphs.frame_rate_box())
                    run.key("Escape")
                    self.assertEqual(run.wait(), (0, [BANNER]))

    def test_bad_textures_give_the_desktop_line_and_255(self):
        for name in list(sgi.bad_files()) + list(bad_pictures()):
            with self.subTest(name):
                status, lines = desktop.run(name, site.dir, self).wait()
                self.assertEqual(status, 255)
                self.assertEqual(lines[0], BANNER)
                self.assertEqual(len(lines), 2, lines)
                browser.open(page(f"?image={name}"))
                self.assertTrue(browser.wait_log(lambda got: got[-1:] == ["exit status 255"]),
                                browser.log())
                self.assertEqual(browser.log(), lines + ["exit status 255"])
                self.assertEqual(texture(), name)
                # Nothing was drawn: the canvas is black under the ended line.
                self.assertEqual(ended_overlay(), [True, False])
                assertLooksEnded(self, None, name)
                # Start again would run the same file: the bundled texture is offered too,
                # and has the keyboard.
                self.assertEqual(browser.js(WAYS), [["again", "bundled"], "bundled"])
        # After a bad texture the page starts again on a good one: a file chosen, or the
        # bundled texture.
        browser.choose_file(local_file("checker.rgb", sgi.verbatim(64, 64, sgi.checker)))
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertEqual(browser.log(), [BANNER])
        self.assertEqual(texture(), "checker.rgb")
        self.assertEqual(ended_overlay(), [False, False])
        browser.open(page("?image=bad.rgb"))
        self.assertTrue(browser.wait_log(lambda got: got[-1:] == ["exit status 255"]), browser.log())
        browser.click("#bundled")
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertEqual([browser.log(), texture()], [[BANNER], "pool.rgb"])
        # After Esc the way on is Start again alone.
        browser.keys(KEYS["Escape"])
        self.assertTrue(browser.wait_log(lambda got: got[-1:] == ["exit status 0"]), browser.log())
        self.assertEqual(browser.js(WAYS), [["again"], "again"])

    def test_help_text_is_the_programs(self):
        # Read glyph by glyph from the page's frame and the desktop's: both show the help
        # that the keys keep.
        browser.open(page())
        self.assertTrue(browser.wait_running(), browser.log())
        run = desktop.run("pool.rgb", site.dir, self)
        self.assertTrue(run.wait_window())
        promised = [text for _, _, text in HELP_LINES]
        shows_help = lambda frame: glyphs.read_help(frame) == promised
        self.assertEqual(glyphs.read_help(browser.wait_frame(shows_help)), promised, "the page's help")
        self.assertEqual(glyphs.read_help(run.wait_frame(shows_help)), promised, "the desktop's help")
        run.key("Escape")
        self.assertEqual(run.wait(), (0, [BANNER]))

    def test_arrow_drops_land_where_the_desktops_do(self):
        # Up eight times, then Right eight times, from the corner where the focus starts. The
        # page's frames are held, the desktop is held while the keys queue: each takes all of
        # them before its next idle step. The desktop's picture is one of a few steps after the
        # keys (it runs a little at a time, held for each picture: free, it made hundreds of
        # steps during a slow grab). Of the page's frames after the keys, the one that is the
        # desktop's shows the drops' trail at the same place.
        arrows = ["Up"] * 8 + ["Right"] * 8
        box = glyphs.frame_rate_box()
        run = desktop.run("pool.rgb", site.dir, self)
        self.assertTrue(run.wait_window())
        self.assertTrue(frames.drawn(run.wait_drawn()))
        run.key("h")
        flat = run.wait_frame(lambda f: frames.drawn(f) and glyphs.read_help(f)[0] != "Help")
        run.hold()
        run.key("--delay", "0", *arrows)
        desktop_frame = run.wait_frame(lambda f: frames.change_centre(flat, f, box) is not None, held=True)
        desktop_centre = frames.change_centre(flat, desktop_frame, box)
        run.release()
        run.key("Escape")
        self.assertEqual(run.wait(), (0, [BANNER]))
        browser.open(page(), hold_frames=True)
        self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]))
        browser.keys("h")
        browser.js("return window.__frames.step(3)")
        flat = browser.frame()
        browser.keys(*[KEYS[k] for k in arrows])
        # Every idle step from the first, whose frame shows the drops still as the raised boxes
        # that the desktop's picture may show (a search two steps at a time missed it, and
        # found a faded frame nearest), up to far more steps than the desktop makes in a tick
        # of the processor; the frame that is the desktop's ends the search.
        steps = 100
        best = None
        for step in range(1, steps + 1):
            browser.js("return window.__frames.step(1)")
            frame = browser.frame()
            differ, _ = frames.compare(frame, desktop_frame, [box])
            if best is None or differ < best[0]:
                best = (differ, frame, step)
            if differ <= frames.TOLERANCE:
                break
        page_centre = frames.change_centre(flat, best[1], box)
        self.assertIsNotNone(desktop_centre, "the drops show on the desktop")
        self.assertIsNotNone(page_centre, f"the page's frame nearest the desktop's shows no drops "
                                          f"(the desktop's centre: {desktop_centre})")
        distance = ((page_centre[0] - desktop_centre[0]) ** 2 + (page_centre[1] - desktop_centre[1]) ** 2) ** 0.5
        print(f"  drops' centre: page {page_centre[0]:.0f},{page_centre[1]:.0f}, desktop "
              f"{desktop_centre[0]:.0f},{desktop_centre[1]:.0f}; nearest frame, after {best[2]} of "
              f"{steps} steps, {best[0]:.2%} of the pixels differ", file=sys.stderr)
        self.assertLess(distance, 20, f"page {page_centre}, desktop {desktop_centre}")
        frames.assert_same_frame(self, best[1], desktop_frame, f"{best[2]} steps after the arrows", box)


class Page(unittest.TestCase):
    def test_image_larger_than_the_page_memory_is_out_of_memory(self):
        browser.open(page("?image=sub/oom.rgb"))
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"], 60),
                        browser.log())
        self.assertEqual(browser.log(), [BANNER, "Out of memory!", "exit status 255"])
        browser.click("#again")
        self.assertTrue(browser.wait_log(lambda lines: len(lines) == 3 and lines[0] == BANNER))

    def test_names_that_are_not_relative_are_refused(self):
        for name in ["/etc/passwd", "../pool.rgb", "a/../../pool.rgb", "http://example.org/x.rgb",
                     "//example.org/x.rgb", "a\\b.rgb", "C:x.rgb", "./pool.rgb", ""]:
            with self.subTest(name):
                query = "?image=" + "".join(c if c.isalnum() else f"%{ord(c):02X}" for c in name)
                browser.open(page(query))
                self.assertTrue(browser.wait_log(lambda lines: lines))
                # A few frames for anything that would come after the refusal.
                browser.after_frames(5)
                lines = browser.log()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("refused", lines[0])
                self.assertEqual(texture(), "none")
                requested = browser.js(
                    "return performance.getEntriesByType('resource').map((e) => e.name)")
                self.assertTrue(all(url.startswith(site.url) for url in requested), requested)
                self.assertNotIn(True, [u.endswith(".rgb") for u in requested])

    def test_chosen_and_dropped_files_run(self):
        browser.open(page())
        self.assertTrue(browser.wait_running())
        browser.keys("h")
        # A texture of red and green squares, chosen: the surface shows red and green.
        browser.choose_file(local_file("squares.rgb", sgi.verbatim(64, 64, sgi.checker)))
        self.assertTrue(browser.wait_running(), browser.log())

        def reds_and_greens(frame):
            colours = frame.crop((200, 350, 440, 470)).getcolors(1 << 16)
            return (sum(n for n, p in colours if p[0] > 2 * p[1] + 20 and p[0] > 2 * p[2] + 20),
                    sum(n for n, p in colours if p[1] > 2 * p[0] + 20 and p[1] > p[2] + 20))
        reds, greens = reds_and_greens(browser.wait_frame(lambda f: min(reds_and_greens(f)) > 1000))
        self.assertGreater(reds, 1000)
        self.assertGreater(greens, 1000)
        self.assertEqual(texture(), "squares.rgb")
        # A file dropped on the page runs under its own name: a truncated one says so.
        data = sgi.verbatim(64, 64, sgi.checker)[:600]
        browser.drop_file("dropped.rgb", data)
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]))
        self.assertEqual(browser.log()[1][:len("dropped.rgb: truncated SGI image")],
                         "dropped.rgb: truncated SGI image")
        self.assertEqual(texture(), "dropped.rgb")
        # A name with folders in it (only a script can make one) keeps its last part.
        browser.drop_file("../sub/dir/named.rgb", data)
        self.assertTrue(browser.wait_log(
            lambda lines: len(lines) == 3 and lines[1].startswith("named.rgb: truncated")), browser.log())
        self.assertEqual(texture(), "named.rgb")
        # Start again runs the same file under the same name.
        browser.click("#again")
        self.assertTrue(browser.wait_log(lambda lines: len(lines) == 3 and lines[0] == BANNER))
        self.assertTrue(browser.log()[1].startswith("named.rgb: truncated"), browser.log())
        self.assertEqual(texture(), "named.rgb")

    def test_pictures_too_large_are_scaled_to_fit_and_say_so(self):
        browser.open(page(), scripts=[MODULE_SPY])
        self.assertTrue(browser.wait_running(), browser.log())
        largest = browser.js("const gl = document.createElement('canvas').getContext('webgl');"
                             "const size = gl.getParameter(gl.MAX_TEXTURE_SIZE);"
                             "gl.getExtension('WEBGL_lose_context').loseContext();"
                             "return size;")
        self.assertTrue(5000 <= largest < 20000, f"WebGL's largest texture here, {largest}, "
                        "takes the photo's sides and not the long picture's")
        for name, width, height, scaled in TOO_LARGE:
            with self.subTest(name):
                out = io.BytesIO()
                Image.new("RGB", (width, height), (200, 60, 40)).save(out, "GIF")
                browser.choose_file(local_file(name, out.getvalue()))
                # (The texture's name first: the log read after it is the new run's.)
                self.assertTrue(browser.wait(lambda: texture() == name and BANNER in browser.log(), 60),
                                browser.log())
                size = scaled(largest)
                note = (f"{name}: {width} x {height} pixels, scaled down to {size[0]} x {size[1]} to "
                        f"fit this page (at most {largest} pixels a side and {PAGE_PIXELS} in all)")
                self.assertEqual(browser.log(), [note, BANNER])
                self.assertEqual(browser.js(PROGRAM_FILE_SIZE, name)[:2], list(size), "the program's picture")

                # The surface shows the picture's colour.
                def reds(frame):
                    crop = frame.crop((200, 380, 440, 470))
                    return sum(n for n, p in crop.getcolors(1 << 16) if p[0] > 2 * p[1] + 20 and p[0] > 2 * p[2])
                self.assertGreater(reds(browser.wait_frame(lambda f: reds(f) > 5000)), 5000)
        # Start again runs the last picture anew with its note.
        browser.keys(KEYS["Escape"])
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 0"]), browser.log())
        browser.click("#again")
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == [BANNER], 60), browser.log())
        self.assertEqual(browser.log(), [note, BANNER], "after Start again")

    def test_keys_with_ctrl_or_alt_are_left_to_the_browser(self):
        # Ctrl+F is the browser's find, not the fog's f: the frame stays, the key goes on to
        # the browser. f alone is the fog's.
        browser.open(page(), hold_frames=True, scripts=[F_PREVENTED])
        self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]))
        browser.js("return window.__frames.step(3)")
        before = browser.frame()
        box = glyphs.frame_rate_box()
        for held in ("Control", "Alt"):
            browser.chord([held], "f")
            browser.js("return window.__frames.step(2)")
            frames.assert_same_frame(self, before, browser.frame(), f"after {held}+F", box)
        browser.keys("f")
        browser.js("return window.__frames.step(2)")
        self.assertGreater(frames.compare(before, browser.frame(), [box])[0], 0.05, "f toggles the fog")
        # [Ctrl, Alt, prevented] of each f.
        self.assertEqual(browser.js("return window.__f_prevented"),
                         [[True, False, False], [False, True, False], [False, False, True]])

    def test_the_demo_runs_in_a_worker_where_the_engine_has_webgl_there(self):
        # Chromium and Firefox give WebGL on a worker's OffscreenCanvas, WebKit does not: the
        # page finds which and runs the demo there, its frames the same (the other tests').
        browser.open(page())
        self.assertTrue(browser.wait_running(), browser.log())
        thread = lambda: browser.js("return document.getElementById('canvas').dataset.thread")
        self.assertEqual(thread(), browser.engine.thread)
        browser.keys(KEYS["Escape"])
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 0"]), browser.log())
        browser.click("#again")
        self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]), browser.log())
        self.assertEqual(thread(), browser.engine.thread, "after Start again")

    def test_key_buttons_send_the_keys(self):
        # Pressed by a script, as a tap presses them (a button that is off takes no click):
        # in every engine, shown or not; on the first run, after Start again and after a new
        # texture, each ended by the Escape button.
        browser.open(page())
        self.assertTrue(browser.wait_running())
        self.assertEqual(browser.js(KEYS_SHOWN), "none", "no buttons where there is a keyboard")
        press = "document.querySelector('#keys button[data-key=\"%s\"]').click()"
        for run, start in (("the first run", None), ("after Start again", lambda: browser.click("#again")),
                           ("after a new texture", lambda: browser.choose_file(
                               local_file("squares.rgb", sgi.verbatim(64, 64, sgi.checker))))):
            with self.subTest(run):
                if start:
                    start()
                    self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]), browser.log())
                    self.assertTrue(browser.wait_running())
                promised = [text for _, _, text in HELP_LINES]
                self.assertEqual(glyphs.read_help(browser.wait_frame(lambda f: glyphs.read_help(f) == promised)),
                                 promised, f"{run}: the help panel shows")
                browser.js(press % "h")
                after = browser.wait_frame(lambda f: glyphs.read_help(f)[0] != "Help")
                self.assertNotEqual(glyphs.read_help(after)[0], "Help", f"{run}: the h button hides the help panel")
                browser.js(press % "Escape")
                self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER, "exit status 0"]),
                                f"{run}: {browser.log()}")

    @needs("touch")
    def test_key_buttons_show_on_a_touch_screen(self):
        browser.screen(*browser.window, touch=True)
        self.addCleanup(browser.screen, *browser.window)
        browser.open(page())
        self.assertTrue(browser.wait_running())
        self.assertNotEqual(browser.js(KEYS_SHOWN), "none", "the buttons show on a touch screen")

    def test_space_goes_full_screen_and_back(self):
        browser.open(page())
        self.assertTrue(browser.wait_running())
        windowed = browser.frame()
        state = "return [document.fullscreenElement && document.fullscreenElement.id, " \
                "canvas.width, canvas.height, innerWidth, innerHeight]".replace(
                    "canvas.", "document.getElementById('canvas').")
        browser.keys(" ")
        # The canvas has the screen, then its buffer takes the screen's size.
        full = browser.wait(
            lambda: (lambda s: s[0] == "canvas" and s[1:3] == s[3:5] and s)(browser.js(state)))
        self.assertTrue(full, f"after Space: {browser.js(state)}")

        # Reshaped: the view fills the screen, and the credit line stands at its top.
        def reshaped(frame):
            top = frame.crop((0, 0, 300, 40)).getdata()
            return frames.is_sky(frame.getpixel((full[1] // 2, 5))), sum(1 for p in top if frames.is_red(p))
        sky, red = reshaped(browser.wait_frame(lambda f: (lambda sky, red: sky and red > 20)(*reshaped(f))))
        self.assertTrue(sky, "sky at the top of the full screen")
        self.assertGreater(red, 20, "the frame is drawn again over the whole new size")
        browser.keys(" ")
        self.assertTrue(browser.wait(lambda: browser.js(state)[:3] == [None, 640, 480]))
        frames.wait_same_frame(self, lambda: windowed, browser.frame, "windowed again", glyphs.frame_rate_box())

    def test_first_random_drop_shows(self):
        # Frames held: the frame after the a key is drawn before the next idle step, with the
        # drop's box still raised where the first values of rand put it (on the far side:
        # fog off to see it).
        browser.open(page(), hold_frames=True)
        self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]))
        browser.keys("h", "f")
        browser.js("return window.__frames.step(3)")
        flat = browser.frame()
        browser.keys("a")
        browser.js("return window.__frames.step(1)")
        self.assertIsNotNone(frames.change_centre(flat, browser.frame(), glyphs.frame_rate_box(), at_least=20),
                             "the first drop has a height")

    def test_arrow_drops_make_ripples(self):
        browser.open(page())
        self.assertTrue(browser.wait_running())
        browser.keys("h")
        flat = browser.wait_frame(lambda f: glyphs.read_help(f)[0] != "Help")
        browser.keys(*[KEYS["Right"]] * 30, *[KEYS["Up"]] * 30)  # Right and Up: a trail of drops
        rippled = browser.wait_frame(lambda f: frames.compare(flat, f)[0] > 0.05)
        self.assertGreater(frames.compare(flat, rippled)[0], 0.05)
        later = browser.wait_frame(lambda f: frames.compare(rippled, f)[0] > 0.02)
        self.assertGreater(frames.compare(rippled, later)[0], 0.02, "the ripples move on")

    def test_one_idle_step_per_animation_frame(self):
        # Frames held: nothing advances however long the page waits. Forty presses of i
        # spin the view 40 degrees per idle step; the second frame after them shows the
        # first step's 90 degrees, straight down onto the pond, whose sides then run
        # straight up the picture (with two steps a frame they would lean, at 130 degrees).
        browser.open(page(), hold_frames=True)
        self.assertTrue(browser.wait_log(lambda lines: lines == [BANNER]))
        browser.js("return window.__frames.step(1)")
        browser.keys("h", *["i"] * 40)
        browser.js("return window.__frames.step(2)")
        frame = browser.frame()
        pixels = frame.load()

        def left_edge(y):
            return next(x for x in range(640) if not frames.is_sky(pixels[x, y]))

        def right_edge(y):
            return next(x for x in range(639, -1, -1) if not frames.is_sky(pixels[x, y]))

        self.assertTrue(frames.is_sky(pixels[320, 5]), "sky above the pond")
        self.assertTrue(frames.is_sky(pixels[320, 474]), "sky below the pond: seen from above")
        for y in (100, 240, 380):
            self.assertLessEqual(abs(left_edge(y) - left_edge(240)), 1, f"left side at row {y}")
            self.assertLessEqual(abs(right_edge(y) - right_edge(240)), 1, f"right side at row {y}")

    def test_frame_rate_text_shows_the_real_rate(self):
        browser.open(page())
        self.assertTrue(browser.wait_running())
        # 100 frames more: the text has measured a whole 50 after its first (which counts the
        # start-up too).
        start = browser.js("return window.__frames.count")
        self.assertTrue(browser.wait(lambda: browser.js("return window.__frames.count") >= start + 100, 60),
                        "100 animation frames in 60 s")
        # Held, the canvas keeps the frame last drawn, whose text measured the 50 frames up to
        # the last multiple of 50: one animation frame a frame of the program's (two more if a
        # resize drew, hence the neighbours).
        browser.js("window.__frames.hold = true")
        browser.after_frames(2)
        count, times = browser.js("return [window.__frames.count, window.__frames.times]")
        shown = glyphs.read_frame_rate(browser.frame())
        self.assertIsNotNone(shown, "the frame-rate text reads as a number")
        last = count // 50 * 50
        rates = [50000 / (times[k - 1] - times[k - 51]) for k in range(last - 2, last + 3) if 51 <= k <= count]
        # Within 5 %: the text and the test read the same clock at each frame's start, a
        # little apart however loaded the machine.
        self.assertTrue(any(abs(shown - rate) / rate < 0.05 for rate in rates),
                        f"shown {shown}, the rates of the 50 frames up to frames {last - 2} to {last + 2}: {rates}")


class WebGLMissing(unittest.TestCase):
    """Where the page gets no WebGL context, or loses it, the program fails as a desktop one
    whose GLUT cannot make its window: one line that names what is missing, status 255."""

    def test_no_webgl_says_so_and_ends_with_255(self):
        off = Browser(ARGS.engine, webgl=False)
        self.addCleanup(off.close)
        off.open(page())
        self.assertTrue(off.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), off.log())
        lines = off.log()
        self.assertEqual(len(lines), 3, lines)
        self.assertEqual([lines[0], lines[2]], [BANNER, "exit status 255"])
        # The engine's switch takes WebGL away (WebKit's) or refuses the context (the others').
        self.assertEqual(lines[1], off.engine.webgl_off)
        self.assertFalse(off.js("return document.getElementById('again').hidden"))
        self.assertTrue(off.js("return !document.getElementById('ended').hidden"))
        # Start again says the same again.
        off.click("#again")
        self.assertTrue(off.wait_log(lambda got: got == lines), off.log())

    def test_a_browser_without_webgl_says_so(self):
        # No WebGL at all, whatever the engine's switch does: WebGLRenderingContext is not
        # there (taken away before the page's scripts run).
        browser.open(page(), scripts=["delete window.WebGLRenderingContext;"])
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), browser.log())
        self.assertEqual(browser.log(), [BANNER, NO_WEBGL, "exit status 255"])

    def test_context_lost_while_running_ends_with_255(self):
        browser.open(page())
        self.assertTrue(browser.wait_running(), browser.log())
        # (The harness's, on whichever thread the demo runs.)
        browser.js("return window.__frames.loseContext()")
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), browser.log())
        self.assertEqual(browser.log(), [BANNER, "water: GLUT: the browser lost this page's WebGL context",
                                         "exit status 255"])
        self.assertEqual(ended_overlay(), [True, True])
        # Nothing of the lost context shows: the ended line on black (in the page's next frame).
        dark = lambda frame: sum(1 for p in frame.getdata() if max(p) < 20) / (640 * 480)
        self.assertGreater(dark(browser.wait_frame(lambda f: dark(f) > 0.9)), 0.9)
        # The browser gives the context back (as after its GPU process started anew): the
        # page starts the demo again by itself, and says so.
        browser.js("return window.__frames.restoreContext()")
        self.assertTrue(browser.wait_log(lambda lines: lines == [RESTORED, BANNER]), browser.log())
        self.assertTrue(browser.wait_running(), browser.log())
        self.assertFalse(ended_overlay()[0], "the ended line is gone")
        # Start again after a loss with no context given back.
        browser.js("return window.__frames.loseContext()")
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), browser.log())
        browser.click("#again")
        self.assertTrue(browser.wait_running(), browser.log())


class NeverStarts(unittest.TestCase):
    """A page whose demo never starts fails a test's wait at once, with the page's reason,
    not after the wait's bound."""

    def test_a_page_that_never_starts_fails_the_wait_with_its_reason(self):
        for folder, (_, _, reason) in NEVER_STARTS.items():
            with self.subTest(folder):
                browser.open(f"{site.url}{folder}/index.html")
                with self.assertRaises(PageFailed) as failed:
                    browser.wait_running()
                self.assertIn(reason, str(failed.exception))


class Console(unittest.TestCase):
    def test_a_full_run_leaves_no_layer_warning(self):
        browser.console()
        messages = []

        def read():
            messages.extend(browser.console())
            return messages

        browser.open(page())
        self.assertTrue(browser.wait_running(), browser.log())
        # The console is read at all: a line of the test's own shows.
        browser.js("console.warn('the console is read')")
        self.assertTrue(wait_until(lambda: ("warn", "the console is read") in read(), 5), messages)
        for key in ["a", "i", "k", "j", "l", "t", "f", "h", "m", "H", "M", "T", "F", "A",
                    KEYS["Left"], KEYS["Up"], KEYS["Right"], KEYS["Down"]]:
            browser.keys(key)
            browser.after_frames(1)
        full = "return document.fullscreenElement !== null"
        browser.keys(" ")
        self.assertTrue(browser.wait(lambda: browser.js(full)), "full screen")
        browser.after_frames(3)
        browser.keys(" ")
        self.assertTrue(browser.wait(lambda: not browser.js(full)), "full screen left")
        browser.after_frames(3)
        browser.keys(KEYS["Escape"])
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 0"]), browser.log())
        read()
        browser.open(page("?image=bad.rgb"))
        self.assertTrue(browser.wait_log(lambda lines: lines[-1:] == ["exit status 255"]), browser.log())
        browser.click("#again")
        self.assertTrue(browser.wait_log(lambda lines: len(lines) == 3), browser.log())
        browser.choose_file(local_file("checker.rgb", sgi.verbatim(64, 64, sgi.checker)))
        self.assertTrue(browser.wait_running(), browser.log())
        browser.keys("t", "h")
        browser.after_frames(3)
        read()
        print(f"  {len(messages)} console messages", file=sys.stderr)
        self.assertEqual([m for m in messages if LAYER_WARNING in m[1]], [])


class DesktopGlyphs(unittest.TestCase):
    # Four glyphs that the desktop's GLUT took from older versions of X's fonts and that no
    # glyph of the packaged fonts matches. None of them is in the program's texts.
    KNOWN = {("helvetica_10", ord("`")), ("times_roman_24", ord("'")),
             ("times_roman_24", ord("/")), ("times_roman_24", ord("`"))}

    def test_glyphs_are_the_desktop_glut_glyphs(self):
        out = subprocess.run([ARGS.glyph_dump], env=desktop.env, capture_output=True,
                                     text=True, timeout=60, check=True).stdout
        seen = {}
        for line in out.splitlines():
            font, code, advance, *lit = line.split()
            seen[font, int(code)] = (float(advance),
                                     {tuple(int(v) for v in p.split(",")) for p in lit})
        self.assertEqual(len(seen), 3 * 255)
        mine = glyphs
        differ = {key for key, glyph in seen.items() if mine[key[0]][key[1]] != glyph}
        self.assertEqual(differ, self.KNOWN)


if __name__ == "__main__":
    harness_args.main(__doc__, ARGS)
