#!/usr/bin/env python3
"""Makes the browser layer's bitmap fonts at build time: reads X bitmap fonts in BDF (as
pcf2bdf writes them from the packaged 75 dpi fonts) and writes a C++ source with one
WaterBitmapFont per font, each glyph as glBitmap takes it (rows bottom first, the leftmost
pixel in the high bit) with its origin and advance.
    make_fonts.py OUT.cpp NAME=FILE.bdf...
NAME is the C++ name after water_font_ (helvetica_18, for example). Standard library only."""
import sys


def fail(path, line, what):
    sys.exit(f"make_fonts: {path}:{line}: {what}")


def read_bdf(path):
    """The font's name and its glyphs by code 0..255: (width, height, xorig, yorig, advance,
    rows top first as integers of the BDF's padded width)."""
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
                if 0 <= glyph["code"] <= 255:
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


def glyph_bytes(g):
    """The glyph's rows bottom first, (width + 7) / 8 bytes each, leftmost pixel high."""
    stride = (g["w"] + 7) // 8
    out = []
    for value, bits in reversed(g["rows"]):
        # The BDF row holds the glyph's pixels from its left; keep the first w of them.
        pixels = value >> (bits - g["w"]) if bits >= g["w"] else value << (g["w"] - bits)
        pixels <<= stride * 8 - g["w"]
        out.extend(pixels.to_bytes(stride, "big"))
    return out


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_path, specs = sys.argv[1], sys.argv[2:]
    parts = ["// Made by web/make_fonts.py from X's 75 dpi bitmap fonts; not edited by hand.",
             '#include "layer.h"', "", "namespace {",
             "// The bits of a glyph with no pixels (a space): it only advances.",
             "[[maybe_unused]] const unsigned char kNone[1] = {0};"]
    fonts = []
    for spec in specs:
        cname, _, path = spec.partition("=")
        if not cname.isidentifier() or not path:
            sys.exit(f"make_fonts: {spec!r} is not NAME=FILE.bdf")
        name, glyphs = read_bdf(path)
        for code, g in sorted(glyphs.items()):
            data = glyph_bytes(g)
            if data:
                parts.append(f"const unsigned char k_{cname}_{code}[] = {{" +
                             ",".join(str(b) for b in data) + "};")
        fonts.append((cname, name, glyphs))
    parts.append("}  // namespace")
    parts.append("")
    for cname, name, glyphs in fonts:
        parts.append(f'extern "C" const WaterBitmapFont water_font_{cname} = {{"{name}", {{')
        for code in range(256):
            g = glyphs.get(code)
            if g is None:
                parts.append("    {0, 0, 0, 0, 0, nullptr},")
                continue
            bits = f"k_{cname}_{code}" if g["w"] and g["h"] else "kNone"
            parts.append(f"    {{{g['w']}, {g['h']}, {-g['x']}, {-g['y']}, {g['adv']}, {bits}}},")
        parts.append("}};")
    with open(out_path, "w") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
