"""Frames compared: the share of pixels two frames differ in, the overlay's red text on both,
the sky, and where a change lies. Their thresholds are the tests' shared measures
(tests/support/measures.cmake, with their reasons), which the desktop build writes out."""
import sys

from PIL import Image, ImageChops

from harness.project import measure
from harness.wait import wait_until


# Their names here, read on first use (the desktop build is known once the command line is).
_NAMES = {"SKY": "sky", "SKY_LEVELS": "colour_levels", "LEVELS": "page_levels",
          "TOLERANCE": "page_share", "RED_LEAST": "red_least", "RED_OTHERS": "red_others",
          "CHANGED": "changed_levels"}


def __getattr__(name):
    if name in _NAMES:
        value = measure(_NAMES[name])
        return tuple(value) if isinstance(value, list) else value
    raise AttributeError(name)


def is_sky(p):
    return all(abs(a - b) <= measure("colour_levels") for a, b in zip(p, measure("sky")))


def is_red(p):
    least, others = measure("red_least"), measure("red_others")
    return p[0] >= least and p[1] <= others and p[2] <= others


def drawn(frame):
    """Whether the program has drawn a frame there: the overlay's red text shows (the rule of
    tests/support/frames.h's drawn, which the driver's "drawn" waits for), for a picture in
    hand, the page's or the desktop's."""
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
    levels, least, others = measure("page_levels"), measure("red_least"), measure("red_others")
    near = _mask(ImageChops.difference(a, b), [lambda v: v <= levels] * 3)
    far = ImageChops.invert(near.convert("L")).convert("1")
    red = [lambda v: v >= least, lambda v: v <= others, lambda v: v <= others]
    one_red = ImageChops.logical_xor(_mask(a, red), _mask(b, red))
    differ, counted = _count(far, exclude)
    return differ / counted, _count(one_red, exclude)[0]


def assert_same_frame(test, a, b, what, box, tolerance=None):
    """The test's check that two frames of the same moment are the same within tolerance and
    with the same overlay text, outside box (the frame rate's number: harness.glyphs'
    frame_rate_box); prints the share that differs."""
    tolerance = measure("page_share") if tolerance is None else tolerance
    differ, red = compare(a, b, [box])
    print(f"  {what}: {differ:.3%} of the pixels differ by more than {measure('page_levels')}", file=sys.stderr)
    test.assertLessEqual(differ, tolerance, f"{what}: {differ:.2%} of the pixels differ")
    test.assertEqual(red, 0, f"{what}: {red} pixels of the overlay's text differ")


def wait_same_frame(test, grab_a, grab_b, what, box, tolerance=None, timeout=20):
    """assert_same_frame on pictures grab_a() and grab_b(), taken anew until they agree within
    timeout seconds (two programs reach the same moment each in its own time): the pair."""
    tolerance = measure("page_share") if tolerance is None else tolerance
    pair = []

    def agree():
        pair[:] = [grab_a(), grab_b()]
        differ, red = compare(*pair, [box])
        return differ <= tolerance and red == 0
    wait_until(agree, timeout)
    assert_same_frame(test, *pair, what, box, tolerance)
    return pair


def change_centre(before, after, box, at_least=200):
    """The mean position of the pixels that changed by more than CHANGED levels between two
    frames, outside box (the frame rate's number); None if fewer than at_least changed."""
    a, b = before.load(), after.load()
    changed = measure("changed_levels")
    xs = ys = n = 0
    for y in range(before.height):
        for x in range(before.width):
            if box[0] <= x < box[2] and box[1] <= y < box[3]:
                continue
            if max(abs(p - q) for p, q in zip(a[x, y], b[x, y])) > changed:
                xs, ys, n = xs + x, ys + y, n + 1
    return (xs / n, ys / n) if n >= at_least else None
