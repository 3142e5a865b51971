"""The engines the page is proven in, and what each can and cannot do here: one table that the
Browser and the tests read, in place of a test asking its engine. A test that needs what a row
lacks says so with needs(...); harness.args leaves it out of that engine's run and says why."""
from dataclasses import dataclass

from harness.chromium import Chromium
from harness.firefox import Firefox
from harness.webkit import WebKit

# The page's line for a browser with no WebGL at all, and for one that refuses the context.
NO_WEBGL = "water: GLUT: this browser has no WebGL, which the demo needs for its window"
REFUSED_WEBGL = "water: GLUT: the browser refused this page a WebGL context (WebGL switched off or blocked?)"


@dataclass(frozen=True)
class Engine:
    name: str
    driver: type
    # What the engine can be made to do, each with the reason where it cannot.
    touch: str = ""      # report a touch screen (a coarse pointer)
    ratio: str = ""      # a screen's pixel ratio, and a new one at the same CSS size
    network: str = ""    # a slow link
    narrow: str = ""     # a viewport as narrow as a phone's
    # The line the page gives when the engine's own switch turns WebGL off.
    webgl_off: str = REFUSED_WEBGL
    # Where the page runs the demo: "worker" where a worker's OffscreenCanvas has WebGL,
    # "page" (its own thread) where it has none.
    thread: str = "worker"

    def lacks(self, capability):
        """Why the engine cannot do capability here, or "" where it can."""
        return getattr(self, capability)


ENGINES = {
    "chromium": Engine("chromium", Chromium),
    "webkit": Engine(
        "webkit", WebKit,
        touch="WebKitGTK takes its pointers from the X server's input devices, and Xvfb has no "
              "touch screen",
        ratio="WebKitWebDriver sizes the window only, and MiniBrowser's zoom keys are its own "
              "window's, not the page's",
        network="WebDriver classic has no network conditions",
        narrow="MiniBrowser's window is no narrower than its toolbar (a viewport of 447 CSS "
               "pixels here), and WebKitWebDriver sizes only the window",
        # --enable-webgl=false takes WebGLRenderingContext itself away.
        webgl_off=NO_WEBGL,
        # WebKitGTK's worker has OffscreenCanvas, but getContext('webgl') there gives null.
        thread="page"),
    "firefox": Engine(
        "firefox", Firefox,
        network="WebDriver BiDi in Firefox ESR has no network conditions"),
}


# The engine that runs the tests of what the page does alike in every engine (its pictures, its
# compressed site): the table's first.
PAGE_ALONE_ENGINE = next(iter(ENGINES))


def needs(*capabilities):
    """Marks a test as one that only an engine with every capability can run."""
    def mark(test):
        test.needs = capabilities
        return test
    return mark


def page_alone(cls):
    """Marks a class of tests that prove the page, not the engine: PAGE_ALONE_ENGINE runs them,
    the other engines leave them out."""
    cls.page_alone = True
    return cls


if __name__ == "__main__":
    # The engines' names as a CMake list, for tests/web/CMakeLists.txt's runs of each.
    print(";".join(ENGINES))
