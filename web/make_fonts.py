#!/usr/bin/env python3
"""Makes the browser layer's bitmap fonts at build time from X's 75 dpi bitmap fonts in BDF
(as pcf2bdf writes them from the packaged ISO 10646 fonts), laid out as the desktop's GLUT
fonts have them, and writes a C++ source with one WaterBitmapFont per font: each glyph as
glBitmap takes it (rows bottom first, the leftmost pixel in the high bit), its origin and its
advance.
    make_fonts.py OUT.cpp NAME=FILE.bdf...      NAME: the C++ name after water_font_
    make_fonts.py --table NAME=FILE.bdf...      the glyphs as text, one line per code:
                                                NAME CODE ADVANCE X,Y... (lit pixels)
The desktop's fonts are the Latin-1 codes of these fonts, with three differences: 0x27, 0x2D
and 0x60 are the right quote, the minus and the left quote (as X's fonts had them when GLUT's
fonts were drawn from them); a glyph is cut to its advance (no pixel left of the origin or
at or past the advance); and a code the font has no glyph for draws nothing and advances as
a space. Standard library only."""
import sys


def fail(path, line, what):
    sys.exit(f"make_fonts: {path}:{line}: {what}")


def read_bdf(path):
    """The font's name and its glyphs by code point: dicts of the BBX (w, h, x, y), the
    advance and the bitmap rows, top first, as (integer, bits) of the BDF's padded width."""
    with open(path, encoding="latin-1") as f:
        lines = f.read().splitlines()
    name, glyphs, glyph, rows = None, {}, None, None
    for number, line in enumerate(lines, 1):
        words = line.split()
        if not words:
            continue
        key = words[0]
        if rows is not None:
            if key == "ENDCHAR":
                if len(rows) != glyph["h"]:
                    fail(path, number, f"{len(rows)} bitmap rows, BBX says {glyph['h']}")
                glyph["rows"] = rows
                glyphs[glyph["code"]] = glyph
                glyph, rows = None, None
            else:
                try:
                    rows.append((int(key, 16), len(key) * 4))
                except ValueError:
                    fail(path, number, f"bitmap row {key!r} is not hexadecimal")
            continue
        if key == "FONT":
            name = line[5:].strip()
        elif key == "STARTCHAR":
            glyph = {"code": -1, "adv": None, "w": 0, "h": 0, "x": 0, "y": 0}
        elif glyph is not None and key == "ENCODING":
            glyph["code"] = int(words[1])
        elif glyph is not None and key == "DWIDTH":
            glyph["adv"] = int(words[1])
        elif glyph is not None and key == "BBX":
            glyph["w"], glyph["h"], glyph["x"], glyph["y"] = (int(v) for v in words[1:5])
        elif glyph is not None and key == "BITMAP":
            if glyph["adv"] is None:
                fail(path, number, "glyph without DWIDTH")
            rows = []
    if name is None or not glyphs:
        fail(path, len(lines), "no FONT line or no glyphs: not a BDF font")
    return name, glyphs


# Latin-1 codes that take another glyph of the font than their own code point's.
SUBSTITUTES = {0x27: 0x2019, 0x2D: 0x2212, 0x60: 0x2018}


def lit_pixels(g):
    """The glyph's lit pixels as (x, y) from the origin, y up."""
    out = set()
    for r, (value, bits) in enumerate(g["rows"]):
        for c in range(g["w"]):
            if value >> (bits - 1 - c) & 1:
                out.add((g["x"] + c, g["y"] + g["h"] - 1 - r))
    return out


def desktop_glyphs(glyphs):
    """Codes 1..255 as GLUT draws them: (advance, lit pixels cut to the advance)."""
    space = glyphs[0x20]["adv"]
    out = {}
    for code in range(1, 256):
        g = glyphs.get(SUBSTITUTES.get(code, code))
        if g is None:
            out[code] = (space, set())
            continue
        out[code] = (g["adv"], {(x, y) for x, y in lit_pixels(g) if 0 <= x < g["adv"]})
    return out


def glyph_record(advance, pixels):
    """(width, height, xorig, yorig, advance, bytes): the cut glyph in glBitmap's layout,
    its box from the origin column to the advance and over its lit rows."""
    if not pixels:
        return 0, 0, 0, 0, advance, []
    y0 = min(y for _, y in pixels)
    height = max(y for _, y in pixels) - y0 + 1
    width = max(x for x, _ in pixels) + 1
    stride = (width + 7) // 8
    data = []
    for y in range(y0, y0 + height):
        row = bytearray(stride)
        for x, py in pixels:
            if py == y:
                row[x // 8] |= 0x80 >> (x % 8)
        data.extend(row)
    return width, height, 0, -y0, advance, data


def main():
    args = sys.argv[1:]
    table = bool(args) and args[0] == "--table"
    if len(args) < 2:
        sys.exit(__doc__)
    out_path, font_args = (None, args[1:]) if table else (args[0], args[1:])
    fonts = []
    for font_arg in font_args:
        cname, _, path = font_arg.partition("=")
        if not cname.isidentifier() or not path:
            sys.exit(f"make_fonts: {font_arg!r} is not NAME=FILE.bdf")
        name, glyphs = read_bdf(path)
        if 0x20 not in glyphs:
            sys.exit(f"make_fonts: {path}: no space glyph")
        fonts.append((cname, name, desktop_glyphs(glyphs)))
    if table:
        for cname, _, glyphs in fonts:
            for code, (advance, pixels) in glyphs.items():
                print(cname, code, advance, *(f"{x},{y}" for x, y in sorted(pixels)))
        return

    parts = ["// Made by web/make_fonts.py from X's 75 dpi bitmap fonts; not edited by hand.",
             '#include "layer.h"', "", "namespace {",
             "// The bits of a glyph with no pixels (a space): it only advances.",
             "[[maybe_unused]] const unsigned char kNone[1] = {0};"]
    records = {}
    for cname, _, glyphs in fonts:
        for code, (advance, pixels) in glyphs.items():
            record = glyph_record(advance, pixels)
            records[cname, code] = record
            if record[5]:
                parts.append(f"const unsigned char k_{cname}_{code}[] = {{" +
                             ",".join(str(b) for b in record[5]) + "};")
    parts += ["}  // namespace", ""]
    for cname, name, _ in fonts:
        parts.append(f'extern "C" const WaterBitmapFont water_font_{cname} = {{"{name}", {{')
        parts.append("    {0, 0, 0, 0, 0, nullptr},")
        for code in range(1, 256):
            w, h, xorig, yorig, advance, data = records[cname, code]
            bits = f"k_{cname}_{code}" if data else "kNone"
            parts.append(f"    {{{w}, {h}, {xorig}, {yorig}, {advance}, {bits}}},")
        parts.append("}};")
    with open(out_path, "w") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
