"""The command line the page's test programs share, and their run: unittest's, less the tests
that need what the engine's row of harness.engines lacks and, but in PAGE_ALONE_ENGINE, those
that prove the page alone (each one named, with the reason)."""
import argparse
import os
import sys
import unittest

from harness.engines import ENGINES, PAGE_ALONE_ENGINE


class Settings:
    """The harness's settings for one run, filled in by main: engine, and web_build, desktop
    and glyph_dump as absolute paths. A test module makes one at its top and reads it in its
    tests."""


def parse(doc, settings):
    """Fills settings from the command line; returns the rest of it, for unittest."""
    parser = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", choices=ENGINES, default="chromium")
    parser.add_argument("--web-build", required=True, help="the browser build (build-web)")
    parser.add_argument("--desktop", required=True, help="the desktop program beside it")
    parser.add_argument("--glyph-dump", required=True, help="the desktop GLUT's glyphs, read back")
    _, rest = parser.parse_known_args(namespace=settings)
    for name in ("web_build", "desktop", "glyph_dump"):
        setattr(settings, name, os.path.abspath(getattr(settings, name)))
    # The desktop build's own files (its driver, its measures) beside its program, BUILD/src/water.
    os.environ["WATER_BUILD"] = os.path.dirname(os.path.dirname(settings.desktop))
    return rest


def _tests(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _tests(test)
        else:
            yield test


class _Program(unittest.TestProgram):
    def __init__(self, engine, **kwargs):
        self.engine = ENGINES[engine]
        super().__init__(**kwargs)

    def createTests(self, *args, **kwargs):
        super().createTests(*args, **kwargs)
        kept = unittest.TestSuite()
        for test in _tests(self.test):
            method = getattr(test, getattr(test, "_testMethodName", ""), None)
            lacking = [(c, self.engine.lacks(c)) for c in getattr(method, "needs", ())
                       if self.engine.lacks(c)]
            if lacking:
                why = "; ".join(f"{c}: {reason}" for c, reason in lacking)
                print(f"not run in {self.engine.name}: {test.id()} ({why})", file=sys.stderr)
            elif getattr(test, "page_alone", False) and self.engine.name != PAGE_ALONE_ENGINE:
                print(f"not run in {self.engine.name}: {test.id()} (the page's, not the engine's: "
                      f"{PAGE_ALONE_ENGINE}'s run has it)", file=sys.stderr)
            else:
                kept.addTest(test)
        self.test = kept


def main(doc, settings):
    """Fills settings from the command line, runs the main module's tests in its engine, and
    exits with unittest's status."""
    rest = parse(doc, settings)
    _Program(settings.engine, module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
