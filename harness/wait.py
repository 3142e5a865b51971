"""Waiting for a condition with a bound: the harness's one polling loop. A test waits for what
it needs (a frame drawn, a line written, a window mapped), never for a fixed time."""
import time


def wait_until(done, timeout=20, step=0.05):
    """done()'s first true value within timeout seconds, or its last value after them."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = done()
        if value:
            return value
        time.sleep(step)
    return done()


def wait_frames(browser, n=2, timeout=20):
    """True once the page has run n more animation frames (harness.driver's count): what a
    key or a new size asked for is then drawn."""
    start = browser.js("return window.__frames.count")
    return bool(wait_until(lambda: browser.js("return window.__frames.count") >= start + n, timeout))
