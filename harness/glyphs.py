"""The overlay's text read back from a frame glyph by glyph, in the desktop's three GLUT fonts
as a web build made them from X's fonts (web/make_fonts.py): the help panel, the frame rate,
and where the frame rate's number stands (the one part of two frames that may differ)."""
import os

from harness.frames import is_red
from web import make_fonts  # the font tool: its tables give the glyphs the tests read

# The help panel as the program promises it: (x, y of the baseline from the window's bottom,
# text), in Times Roman 24.
HELP_LINES = [
    (300, 420, "Help"),
    (60, 390, "h - Toggle Help"),
    (60, 360, "t - Toggle Textures"),
    (60, 330, "f - Toggle Fog"),
    (60, 300, "m - Toggle circular focus"),
    (60, 270, "i, k, j, l - Rotate Grid"),
    (60, 240, "Arrow Keys - Move Focus"),
    (60, 210, "a - Drop a random drop"),
    (60, 180, "Space - Toggle fullscreen mode"),
    (60, 120, "Esc - Leave. Oh! no :^("),
]


class Glyphs:
    """The fonts of the web build in web_build (its helvR10, helvR18 and timR24 .bdf files):
    font name -> code -> (advance, lit pixels from the origin)."""

    def __init__(self, web_build):
        self.fonts = {}
        for name, file in (("helvetica_10", "helvR10"), ("helvetica_18", "helvR18"),
                           ("times_roman_24", "timR24")):
            _, glyphs = make_fonts.read_bdf(os.path.join(web_build, f"{file}.bdf"))
            self.fonts[name] = make_fonts.desktop_glyphs(glyphs)

    def __getitem__(self, font):
        return self.fonts[font]

    def text_width(self, font, text):
        return sum(self.fonts[font][ord(c)][0] for c in text)

    def frame_rate_text_x(self, width=640):
        """The column where the frame rate's number starts in a window width wide: right of
        "Frame rate: ", which the overlay starts at x 10 of its 640 wide space."""
        return int(10 * width / 640 + self.text_width("helvetica_18", "Frame rate: "))

    def frame_rate_box(self, width=640, height=480, scale=1):
        """Where the frame rate's number stands (rows from the top) in a window of width x
        height, in pixels of scale (device pixels per window pixel), a pixel's margin before
        it: the overlay's 640 x 480 space is stretched over the window, its glyphs keep their
        size."""
        top = height - 10 * height / 480 - 20
        return (int(self.frame_rate_text_x(width) * scale) - scale, int(top * scale),
                width * scale, height * scale)

    def read_text(self, frame, font, x, baseline, chars, end=640):
        """The overlay's red text that starts at x on the baseline (a window row), read glyph
        by glyph in the font: each glyph's cell, its advance wide, must hold its lit pixels and
        no other red ones. Stops at the first cell no glyph of chars explains, or at column
        end; a space is a cell with no red."""
        glyphs = self.fonts[font]
        pixels = frame.load()
        # The cell's rows: those the glyphs of chars reach, and no more (the next line's are close).
        rows = [dy for c in chars for _, dy in glyphs[ord(c)][1]]
        rows = range(min(rows), max(rows) + 1)
        # The glyphs by advance and lit pixels (a space: no pixels), each cell read once per advance.
        known = {(glyphs[ord(c)][0], frozenset(glyphs[ord(c)][1])): c for c in chars}
        advances = sorted({advance for advance, _ in known})
        text = ""
        while True:
            columns = [frozenset((dx, dy) for dy in rows if 0 <= baseline - dy < frame.height
                                 and is_red(pixels[x + dx, baseline - dy]))
                       for dx in range(max(0, min(advances[-1], end - x)))]
            cells = ((a, frozenset().union(*columns[:a])) for a in advances if a <= len(columns))
            # A glyph before a space: a glyph may start with blank columns.
            found = sorted(((a, known[a, cell]) for a, cell in cells if (a, cell) in known),
                           key=lambda found: found[1] == " ")
            if not found:
                return text.rstrip(" ")
            advance, c = found[0]
            text += c
            x += advance

    def read_frame_rate(self, frame):
        """The number the frame-rate text shows, read in Helvetica 18 from its baseline (window
        row 469) after "Frame rate: "; None if it is not there."""
        text = self.read_text(frame, "helvetica_18", self.frame_rate_text_x(), 469,
                              "0123456789.inf-", 400)
        try:
            return float(text)
        except ValueError:
            return None

    def read_help(self, frame):
        """The help panel's lines as read from a frame of the program's window (at ratio 1:
        one pixel a window pixel), at HELP_LINES' places. The overlay's 640 x 480 space is
        stretched over the window: a raster position (x, y) falls in window pixel
        ((x + 0.5) * width / 640, (y + 0.5) * height / 480), rounded down, from the bottom."""
        chars = "".join(chr(c) for c in range(32, 127))
        width, height = frame.size
        return [self.read_text(frame, "times_roman_24", int((x + 0.5) * width / 640),
                               height - 1 - int((y + 0.5) * height / 480), chars, int(600 * width / 640))
                for x, y, _ in HELP_LINES]
