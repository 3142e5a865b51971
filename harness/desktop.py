"""The desktop program beside the page, through the tests' own driver (water_drive, built with
the desktop program: tests/support/drive.cpp): a private Xvfb, and runs of the program in it
whose window the tests grab and type into, as a user's."""
import os
import subprocess
import tempfile

from PIL import Image

from harness.project import built
from harness.wait import wait_until


def _drive():
    path = built("tests/support/water_drive")
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"no driver at {path} (it is built with the desktop program: water_build ci)")
    return path


def start_xvfb(screen="1024x768x24"):
    """A private X server on a free display (a screen of WxH, at 24 bits: WxHx24 names the same
    screen): (its process, its DISPLAY)."""
    size = "x".join(screen.split("x")[:2])
    xvfb = subprocess.Popen([_drive(), "xvfb", size], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True)
    display = xvfb.stdout.readline().strip()
    if not display:
        stop_xvfb(xvfb)
        raise RuntimeError("Xvfb did not start (scripts/deps test installs it)")
    return xvfb, display


def stop_xvfb(xvfb):
    xvfb.stdin.close()
    xvfb.wait()
    xvfb.stdout.close()


class Desktop:
    """A private Xvfb (a screen of WxH pixels) for runs of the desktop program."""

    def __init__(self, program, screen="1024x768"):
        self.program = program
        self.xvfb, display = start_xvfb(screen)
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
    """One run of the desktop program on one image, its window at the screen's corner: the
    driver's commands (drive.cpp names them), each answered by a line."""

    def __init__(self, desktop, image, cwd, geometry="640x480"):
        self.work = tempfile.TemporaryDirectory(prefix="water-desktop-")
        self.drive = subprocess.Popen(
            [_drive(), "run", "--dir", cwd, desktop.program, "-geometry", f"{geometry}+0+0", image],
            env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.pid = self.drive.pid  # the program's, once its window is found
        self.window = None

    def _ask(self, *words):
        """(whether the driver answered ok, the rest of its answer)."""
        self.drive.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.drive.stdin.flush()
        answer = self.drive.stdout.readline().split()
        if not answer:
            raise RuntimeError(f"the desktop driver ended (status {self.drive.poll()}) on {words}")
        return answer[0] == "ok", answer[1:]

    def wait_window(self):
        ok, answer = self._ask("window", 30)
        if ok:
            self.pid, self.window = int(answer[0]), answer[1]
        return self.window

    def _ended(self):
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True

    def frame(self):
        path = os.path.join(self.work.name, "frame.ppm")
        ok, answer = self._ask("grab", path)
        if not ok:
            raise RuntimeError(f"the desktop window cannot be grabbed (the program "
                               f"{'ended' if self._ended() else 'runs'}): {answer}")
        with Image.open(path) as image:
            return image.convert("RGB")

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
                    wait_until(lambda: self._ended() or self._processor_ticks() > ticks, 5, 0.001)
                finally:
                    self.hold()
            if self._ended():
                raise AssertionError("the desktop program ended")
            last[:] = [self.frame()]
            return done(last[0])
        wait_until(frame, timeout)
        return last[0]

    def wait_drawn(self, timeout=20):
        """The window's first picture that shows a frame drawn (the driver's drawn: the
        overlay's red text in it)."""
        self._ask("drawn", timeout)
        return self.frame()

    def hold(self):
        """Stops the program where it is (SIGSTOP): keys sent meanwhile wait in its X
        connection, to be read all at once, before its next idle step, as the page takes keys
        between two held frames."""
        self._ask("hold")

    def release(self):
        self._ask("release")

    def _processor_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime and stime, in clock ticks

    def key(self, *names):
        """The keys named (X's keysym names), pressed in a row, at once (xdotool's --delay,
        given, changes nothing)."""
        if names[:1] == ("--delay",):
            names = names[2:]
        self._ask("key", *names)

    def close(self):
        """Ends the run if it still goes (a test that failed half way): the driver ends it
        when its input ends."""
        if self.drive.poll() is None:
            self.drive.stdin.close()
            self.drive.wait()
            self.drive.stdout.close()
        self.work.cleanup()

    def wait(self, timeout=30):
        """Exit status (None if it did not end within timeout), and the lines of standard
        error."""
        ok, answer = self._ask("exit", timeout)
        path = os.path.join(self.work.name, "stderr")
        self._ask("stderr", path)
        with open(path, "rb") as f:
            lines = f.read().decode(errors="replace").splitlines()
        self.close()
        return int(answer[0]) if ok else None, lines
