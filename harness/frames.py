"""Frames compared: the share of pixels two frames differ in, the overlay's red text on both,
the sky, and where a change lies. Each threshold is named once here, with its reason."""
import re
import sys

from PIL import Image, ImageChops

from harness.project import ROOT
from harness.wait import wait_until


def _sky():
    """The clear and fog colour as the desktop's tests have it (tests/support/frames.h)."""
    with open(f"{ROOT}/tests/support/frames.h") as f:
        text = f.read()
    rgb = re.search(r"kSky\{(\d+), (\d+), (\d+)\}", text)
    levels = re.search(r"kColourLevels = (\d+);", text)
    return tuple(int(v) for v in rgb.groups()), int(levels.group(1))


SKY, SKY_LEVELS = _sky()

# A channel of one frame within this many levels of the other's is the same: the browsers'
# rasterisers and Mesa's round texture filtering and fog differently by a few levels.
LEVELS = 4

# A page frame and the desktop's frame of the same moment may differ in this share of their
# pixels by more than LEVELS in a channel, outside the frame rate's number (measured: 0.001
# to 0.02 %). The overlay's pure red text pixels must be the same.
TOLERANCE = 0.005

# The overlay's text is drawn pure red (1, 0, 0): red at least RED_LEAST, the other channels
# at most RED_OTHERS, in every engine and in Mesa.
RED_LEAST = 250
RED_OTHERS = 5


def is_sky(p):
    return all(abs(a - b) <= SKY_LEVELS for a, b in zip(p, SKY))


def is_red(p):
    return p[0] >= RED_LEAST and p[1] <= RED_OTHERS and p[2] <= RED_OTHERS


def drawn(frame):
    """Whether the program has drawn a frame there: the overlay's red text shows."""
    return any(is_red(p) for p in frame.getdata())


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
    """(fraction of pixels whose channels differ by more than LEVELS, pixels where one frame
    has the overlay's pure red and the other not), outside the boxes (x0, y0, x1, y1)."""
    a, b = a.convert("RGB"), b.convert("RGB")
    near = _mask(ImageChops.difference(a, b), [lambda v: v <= LEVELS] * 3)
    far = ImageChops.invert(near.convert("L")).convert("1")
    red = [lambda v: v >= RED_LEAST, lambda v: v <= RED_OTHERS, lambda v: v <= RED_OTHERS]
    one_red = ImageChops.logical_xor(_mask(a, red), _mask(b, red))
    differ, counted = _count(far, exclude)
    return differ / counted, _count(one_red, exclude)[0]


def assert_same_frame(test, a, b, what, box, tolerance=TOLERANCE):
    """The test's check that two frames of the same moment are the same within tolerance and
    with the same overlay text, outside box (the frame rate's number: harness.glyphs'
    frame_rate_box); prints the share that differs."""
    differ, red = compare(a, b, [box])
    print(f"  {what}: {differ:.3%} of the pixels differ by more than {LEVELS}", file=sys.stderr)
    test.assertLessEqual(differ, tolerance, f"{what}: {differ:.2%} of the pixels differ")
    test.assertEqual(red, 0, f"{what}: {red} pixels of the overlay's text differ")


def wait_same_frame(test, grab_a, grab_b, what, box, tolerance=TOLERANCE, timeout=20):
    """assert_same_frame on pictures grab_a() and grab_b(), taken anew until they agree within
    timeout seconds (two programs reach the same moment each in its own time): the pair."""
    pair = []

    def agree():
        pair[:] = [grab_a(), grab_b()]
        differ, red = compare(*pair, [box])
        return differ <= tolerance and red == 0
    wait_until(agree, timeout)
    assert_same_frame(test, *pair, what, box, tolerance)
    return pair


# A pixel that moved by more than this many levels between two frames has changed: more than
# any two draws of the same moment differ by, less than a drop's grey or texture shift.
CHANGED = 16


def change_centre(before, after, box, at_least=200):
    """The mean position of the pixels that changed by more than CHANGED levels between two
    frames, outside box (the frame rate's number); None if fewer than at_least changed."""
    a, b = before.load(), after.load()
    xs = ys = n = 0
    for y in range(before.height):
        for x in range(before.width):
            if box[0] <= x < box[2] and box[1] <= y < box[3]:
                continue
            if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > CHANGED:
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n) if n >= at_least else None
