"""The desktop program beside the page: a private Xvfb, and runs of the program in it whose
window the tests grab and type into, as a user's."""
import io
import os
import re
import signal
import subprocess
import tempfile
import time

from PIL import Image

from harness.frames import drawn
from harness.project import WINDOW_TITLE
from harness.wait import wait_until


def start_xvfb(screen="1024x768x24"):
    """A private X server on a free display: (its process, its DISPLAY)."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        stop_xvfb(xvfb)
        raise RuntimeError("Xvfb did not start (scripts/deps test installs it)")
    return xvfb, f":{number}"


def stop_xvfb(xvfb):
    xvfb.terminate()
    xvfb.wait()


class Desktop:
    """A private Xvfb (a screen of WxH pixels) for runs of the desktop program."""

    def __init__(self, program, screen="1024x768"):
        self.program = program
        self.xvfb, display = start_xvfb(f"{screen}x24")
        self.env = dict(os.environ, DISPLAY=display)

    def close(self):
        stop_xvfb(self.xvfb)

    def run(self, image, cwd, test=None, geometry="640x480"):
        """A run of the program, its window geometry (WxH) pixels; a test case given ends it
        at the test's end."""
        run = DesktopRun(self, image, cwd, geometry)
        if test:
            test.addCleanup(run.close)
        return run


class DesktopRun:
    """One run of the desktop program on one image, its window at the screen's corner."""

    def __init__(self, desktop, image, cwd, geometry="640x480"):
        self.desktop = desktop
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([desktop.program, "-geometry", f"{geometry}+0+0", image], cwd=cwd,
                                     env=desktop.env, stderr=self.err)
        self.window = None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.desktop.env, capture_output=True,
                              text=True).stdout.split()

    def wait_window(self):
        self.window = wait_until(lambda: self.proc.poll() is None and (self.xdotool(
            "search", "--onlyvisible", "--pid", str(self.proc.pid), "--name",
            "^" + re.escape(WINDOW_TITLE) + "$") or [None])[0], 30)
        if self.window:
            self.xdotool("windowfocus", "--sync", self.window)
        return self.window

    def frame(self):
        # A grab made while the server is busy with the window can fail; a few tries.
        for _ in range(5):
            grab = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.desktop.env,
                                  capture_output=True)
            if grab.returncode == 0:
                break
            time.sleep(0.2)
        else:
            raise RuntimeError(f"xwd cannot grab the desktop window (program status "
                               f"{self.proc.poll()}): {grab.stderr.decode().strip()}")
        xwd = grab.stdout
        png = subprocess.run(["/usr/bin/convert", "xwd:-", "png:-"], input=xwd,
                             capture_output=True, check=True).stdout
        return Image.open(io.BytesIO(png)).convert("RGB")

    def wait_frame(self, done, timeout=20, held=False):
        """The window's first picture of which done holds, within timeout seconds, or the last
        one taken after them: the caller checks done on it again. held: the program is held
        (hold) and runs a little before each picture (until it has had a clock tick of the
        processor: a few idle steps), held again while it is taken, so that the picture is
        one of a few steps after whatever it waited for, however slowly pictures come on a
        busy machine; it stays held after."""
        last = []

        def frame():
            if held:
                ticks = self._processor_ticks()
                self.release()
                try:
                    wait_until(lambda: self.proc.poll() is not None or self._processor_ticks() > ticks, 5, 0.001)
                finally:
                    self.hold()
            if self.proc.poll() is not None:
                raise AssertionError(f"the desktop program ended with status {self.proc.returncode}")
            last[:] = [self.frame()]
            return done(last[0])
        wait_until(frame, timeout)
        return last[0]

    def wait_drawn(self, timeout=20):
        """The window's first picture that shows a frame drawn: the overlay's red text in it."""
        return self.wait_frame(drawn, timeout)

    def hold(self):
        """Stops the program where it is (SIGSTOP): keys sent meanwhile wait in its X
        connection, to be read all at once, before its next idle step, as the page takes keys
        between two held frames."""
        os.kill(self.proc.pid, signal.SIGSTOP)

    def release(self):
        os.kill(self.proc.pid, signal.SIGCONT)

    def _processor_ticks(self):
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime, in clock ticks

    def key(self, *names):
        # Without a window manager the window under the pointer takes the keys (XTest).
        self.xdotool("mousemove", "--window", self.window, "320", "240", "key", *names)

    def close(self):
        """Ends the run if it still goes (a test that failed half way)."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.err.closed:
            self.err.close()

    def wait(self, timeout=30):
        """Exit status, and the lines of standard error."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = None
        self.err.seek(0)
        lines = self.err.read().decode(errors="replace").splitlines()
        self.err.close()
        return status, lines
