"""The browser harness: what the page's tests, its benchmark and its screenshot tool share, one
module per job. Everything runs as modules from the repository's root (python3 -m
tests.web.test_page, python3 -m bench.web_bench, ...).

    project   texts read from the project's own sources (the banner), and the tests' shared
              measures the desktop build writes out (tests/support/measures.cmake)
    wait      waiting for a condition, with a bound: the one place a harness user sleeps
    sgi       SGI files written for the cases
    site      the built site copied beside the test's files and served on 127.0.0.1
    loopback  a TLS hello's bytes and a process's threads, for the site server's tests
    engines   the three engines and what each can and cannot do: one table
    browser   a browser of one engine behind one API (chromium, webkit, firefox: its drivers)
    driver    the interface every engine's driver implements, and what they share
    js/       the harness's scripts in the page (frame control, the page's watch, ...)
    desktop   the desktop program in a private Xvfb through the tests' driver (water_drive),
              for the side-by-side runs
    frames    frame comparisons, over the tests' shared measures
    glyphs    the overlay's text read glyph by glyph in the fonts of a web build
    audit     the outside auditors: axe-core in the page, Lighthouse over Chromium (npm/ pins them)
    args      the command line the page's test programs share
"""
