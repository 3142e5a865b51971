"""The browser layer's C libraries against the desktop's: rand against the C library's, value
for value, and gluBuild2DMipmaps against the desktop GLU's, byte for byte: every level
of a few images (sizes that need scaling, rows that need padding, one row or one column,
luminance, luminance-alpha, RGB and RGBA as the program passes them, a side larger than the
largest texture), the layer built with em++ and run on node, the desktop's read back from a
texture in a GLUT window on a private Xvfb. The desktop GLU's two known faults have a test
of their own.
    python3 -m tests.web.test_libraries          (from the repository's root)"""
import os
import random
import shutil
import subprocess
import tempfile
import unittest

from harness.desktop import start_xvfb, stop_xvfb

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRIVER = os.path.join(ROOT, "tests", "web", "mipmap_levels.cpp")
LUMINANCE, LUMINANCE_ALPHA, RGB, RGBA = 0x1909, 0x190A, 0x1907, 0x1908
CHANNELS = {LUMINANCE: 1, LUMINANCE_ALPHA: 2, RGB: 3, RGBA: 4}

work = xvfb = display = None


def run(*command, **kw):
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs", **kw.pop("env", {}))
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=600)
    if done.returncode != 0:
        tail = "\n".join(line[:300] for line in done.stderr.splitlines()[-10:])
        raise AssertionError(f"{' '.join(command[:3])}... failed ({done.returncode}): {tail}")
    return done.stdout


def setUpModule():
    global work, xvfb, display
    work = tempfile.mkdtemp(prefix="water-glu-")
    unittest.addModuleCleanup(shutil.rmtree, work, ignore_errors=True)
    xvfb, display = start_xvfb("640x480x24")
    unittest.addModuleCleanup(stop_xvfb, xvfb)
    run("g++", "-O2", "-std=c++20", DRIVER, "-o", os.path.join(work, "desktop"), "-lglut", "-lGLU", "-lGL")
    run("em++", "-O2", "-std=c++20", "-I", os.path.join(ROOT, "web", "include"),
        "-I", os.path.join(ROOT, "web", "layer"), DRIVER, os.path.join(ROOT, "web", "layer", "glu.cpp"),
        "-sNODERAWFS=1", "-sENVIRONMENT=node", "-sSINGLE_FILE=1", "-sALLOW_MEMORY_GROWTH=1",
        "-o", os.path.join(work, "web.js"))


def image_file(name, width, height, fmt, internal, seed):
    """Random pixels, rows padded to 4 bytes, behind the driver's header line."""
    rng = random.Random(seed)
    row = width * CHANNELS[fmt]
    padded = (row + 3) // 4 * 4
    data = bytearray()
    for _ in range(height):
        data += bytes(rng.randrange(256) for _ in range(row)) + bytes(padded - row)
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(f"{width} {height} {fmt} {internal}\n".encode() + data)
    return path


def levels(output):
    """[(gluBuild2DMipmaps's result, [(width, height, bytes) per level])] per file, from the
    driver's output."""
    images = []
    for line in output.splitlines():
        word, *rest = line.split()
        if word == "image":
            images.append([None, []])
        elif word == "result":
            images[-1][0] = int(rest[0])
        else:
            level, w, h, data = rest
            images[-1][1].append((int(w), int(h), bytes.fromhex(data)))
            assert int(level) == len(images[-1][1]) - 1, line[:40]
    return images


def build(files):
    """(the layer's levels, the desktop's levels) of the files."""
    desktop = os.path.join(work, "desktop")
    mine = levels(run("node", os.path.join(work, "web.js"), str(largest()), *files))
    theirs = levels(run(desktop, *files, env={"DISPLAY": display}))
    return mine, theirs


_largest = None


def largest():
    """The desktop context's largest texture side, which the layer's caught WebGL reports too."""
    global _largest
    if _largest is None:
        _largest = int(run(os.path.join(work, "desktop"), env={"DISPLAY": display}))
    return _largest


class Mipmaps(unittest.TestCase):
    def test_every_level_is_the_desktop_glu_level(self):
        self.assertGreaterEqual(largest(), 1024)
        # (name, width, height, format, internal format): the program passes internal format
        # 3 whatever the file's channels; 1 takes the luminance path of its own.
        cases = [
            ("square, no scaling", 64, 64, RGB, 3),
            ("100 x 75: up to 128, down to 64", 100, 75, RGB, 3),
            ("37 x 13: rows padded, down to 32, up to 16", 37, 13, RGB, 3),
            ("grey 90 x 90 into RGB", 90, 90, LUMINANCE, 3),
            ("grey 5 x 3 as luminance", 5, 3, LUMINANCE, 1),
            ("grey and alpha 48 x 20 into RGB", 48, 20, LUMINANCE_ALPHA, 3),
            ("RGBA 33 x 40 into RGB", 33, 40, RGBA, 3),
            ("one row of 256: halved along it alone", 256, 1, RGB, 3),
            ("one column of 8, rows unpadded", 1, 8, RGBA, 3),
            (f"{2 * largest() - 1} x 3, above the largest side: halved", 2 * largest() - 1, 3, LUMINANCE, 3),
        ]
        files = [image_file(f"{i}.img", w, h, fmt, internal, seed=i)
                 for i, (_, w, h, fmt, internal) in enumerate(cases)]
        mine, theirs = build(files)
        self.assertEqual((len(mine), len(theirs)), (len(cases), len(cases)))
        for (name, *_), (my_result, my_levels), (result, their_levels) in zip(cases, mine, theirs):
            with self.subTest(name):
                self.assertEqual(my_result, result)
                self.assertEqual([(w, h) for w, h, _ in my_levels], [(w, h) for w, h, _ in their_levels])
                for i, ((w, h, a), (_, _, b)) in enumerate(zip(my_levels, their_levels)):
                    differ = [j for j in range(len(a)) if a[j] != b[j]]
                    self.assertEqual(differ, [], f"level {i} ({w} x {h}): {len(differ)} of {len(b)} "
                                                 f"bytes differ")

    def test_the_desktop_glu_faults_are_its_own(self):
        # Where the desktop GLU goes wrong and the layer does not: scaling a width while the
        # height is already a power of two leaves level 0's last row black (a one-row image
        # all black); halving a one-pixel column whose rows are padded reads its second pixel
        # a byte off. Elsewhere in those levels the two agree; should the desktop's GLU
        # change, this test says so. (name, width, height, level, bytes that differ, black)
        cases = [("37 x 8: width scaled, height kept", 37, 8, 0, slice(-32 * 3, None), True),
                 ("1 x 4, rows padded, halved", 1, 4, 1, slice(3, None), False)]
        files = [image_file(f"known{i}.img", w, h, RGB, 3, seed=50 + i) for i, (_, w, h, *_) in enumerate(cases)]
        mine, theirs = build(files)
        for (name, _, _, level, wrong, black), (_, my_levels), (_, their_levels) in zip(cases, mine, theirs):
            with self.subTest(name):
                a, b = my_levels[level][2], their_levels[level][2]
                self.assertNotEqual(a[wrong], b[wrong])
                if black:
                    self.assertEqual(b[wrong], bytes(len(b[wrong])), "the desktop's bytes are black")
                same = bytearray(b)
                same[wrong] = a[wrong]
                self.assertEqual(a, bytes(same), "the other bytes of the level are the same")


class Rand(unittest.TestCase):
    def test_rand_gives_the_desktop_sequence(self):
        # The layer's rand built by Emscripten and run on node, against the desktop C
        # library's rand built natively: the same values, unseeded and after srand.
        main = ("#include <cstdio>\n#include <cstdlib>\nint main() { for (int i = 0; i < 1000; i++)"
                " printf(\"%d\\n\", rand()); srand(7); for (int i = 0; i < 100; i++)"
                " printf(\"%d\\n\", rand()); }\n")
        source = os.path.join(work, "rand.cpp")
        with open(source, "w") as f:
            f.write(main)
        layer = os.path.join(ROOT, "src", "app", "rand_glibc.cpp")
        run("em++", "-O2", "-std=c++20", source, layer, "-o", os.path.join(work, "rand.js"),
            "-sSINGLE_FILE=1", "-sENVIRONMENT=node")
        run("g++", "-O2", source, "-o", os.path.join(work, "rand"))
        web = run("node", os.path.join(work, "rand.js")).split()
        self.assertEqual(web, run(os.path.join(work, "rand")).split())
        self.assertEqual(len(web), 1100)


if __name__ == "__main__":
    unittest.main(verbosity=2)
