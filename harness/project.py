"""What the harness reads from the project, so that each text and measure has one place: the
repository's root, the banner and window title of src/app/app.h, the web layer's prefix, and
the measures the tests share (the window's size among them), from the desktop build."""
import functools
import json
import os
import re

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SERVE = os.path.join(ROOT, "web", "serve.py")


def built(path):
    """A file of the desktop build the harness runs beside: WATER_BUILD's (harness.args sets
    it to the build of the --desktop program), or the ci preset's, build-ci."""
    return os.path.join(os.environ.get("WATER_BUILD") or os.path.join(ROOT, "build-ci"), path)


def c_string(path, name):
    """The string a C++ header of the project defines under name."""
    with open(os.path.join(ROOT, path)) as f:
        found = re.search(name + r'(?:\[\])?\s*(?:=\s*)?"((?:[^"\\]|\\.)*)"', f.read())
    if not found:
        raise RuntimeError(f"{path} defines no {name}")
    return found.group(1).encode().decode("unicode_escape")


BANNER = c_string("src/app/app.h", "kBannerLine").rstrip("\n")
# The prefix of the layer's console messages about what it does not honour: a run of the
# program's own keys and files leaves none.
LAYER_WARNING = c_string("web/layer/layer.h", "WATER_LAYER_PREFIX")


@functools.cache
def _measures():
    with open(built("tests/support/measures.json")) as f:
        return json.load(f)


def measure(name):
    """One of the measures the tests share (tests/support/measures.cmake, each with its
    reason), as the desktop build wrote them out: "sky", "page_levels", "window_size"..."""
    return _measures()[name]


def __getattr__(name):
    # The window's size the program asks for, for which its overlay is laid out: on the page
    # a smaller canvas shows a window of this size scaled down.
    if name == "WINDOW_SIZE":
        return tuple(measure("window_size"))
    raise AttributeError(name)
