#!/usr/bin/env python3
# Makes the bundled texture data/pool.rgb: pool tiles with grout and a dark lane line, whose
# straight edges show the refraction well, written as a run-length encoded SGI image.
# Standard library only; the output is the same byte for byte on every run.
#   tools/make_pool_texture.py [-o data/pool.rgb] [--ppm out.ppm] [--size 512]
import argparse
import struct
import sys

TILE = 32     # tile pitch in pixels at size 512, grout included
GROUT = 3     # grout width in pixels at size 512

GROUT_RGB = (214, 218, 210)
TILE_RGB = (96, 178, 214)     # pale pool blue
LANE_RGB = (22, 48, 128)      # the dark lane line and its cross bar


def hash32(*values):
    """A small integer hash (xorshift-multiply) for repeatable per-tile variation."""
    h = 0x811C9DC5
    for v in values:
        h ^= v & 0xFFFFFFFF
        h = (h * 0x01000193) & 0xFFFFFFFF
        h ^= h >> 13
        h = (h * 0x5BD1E995) & 0xFFFFFFFF
        h ^= h >> 15
    return h


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def pixels(size):
    """Rows top first, each a list of (r, g, b)."""
    tile = TILE * size // 512
    grout = max(1, GROUT * size // 512)
    tiles = size // tile
    mid = tiles // 2
    rows = []
    for y in range(size):
        ty, iy = divmod(y, tile)
        row = []
        for x in range(size):
            tx, ix = divmod(x, tile)
            if ix < grout or iy < grout:
                # Grout, with a faint grain so it is not one flat colour.
                g = (hash32(x, y, 7) & 7) - 4
                row.append(tuple(clamp(c + g) for c in GROUT_RGB))
                continue
            # The lane line runs down the middle two columns and ends in a cross bar two
            # rows from either edge, as on a pool's floor.
            lane = (mid - 1 <= tx <= mid and 2 <= ty <= tiles - 3) or \
                   (ty in (2, tiles - 3) and mid - 3 <= tx <= mid + 2)
            base = LANE_RGB if lane else TILE_RGB
            # Each tile a little lighter or darker and a little greener or bluer.
            h = hash32(tx, ty)
            shade = (h & 15) - 8
            tint = ((h >> 4) & 7) - 4
            r, g, b = base[0] + shade, base[1] + shade + tint, base[2] + shade - tint
            # A glazed bevel: light along the tile's top and left edge, dark along the
            # bottom and right, so each tile reads as a raised square.
            ex, ey = ix - grout, iy - grout
            inner = tile - grout
            if ex < 2 or ey < 2:
                r, g, b = r + 22, g + 22, b + 18
            elif ex >= inner - 2 or ey >= inner - 2:
                r, g, b = r - 26, g - 26, b - 22
            row.append((clamp(r), clamp(g), clamp(b)))
        rows.append(row)
    return rows


def encode_row(samples):
    """One channel row as SGI RLE packets: a control byte whose low 7 bits count samples;
    high bit set, that many literal samples follow; clear, the next sample repeats. 0 ends."""
    out = bytearray()
    n = len(samples)
    i = 0
    while i < n:
        # A repeat packet for runs of 3 or more; shorter runs go into literal packets.
        run = 1
        while i + run < n and run < 127 and samples[i + run] == samples[i]:
            run += 1
        if run >= 3:
            out += bytes((run, samples[i]))
            i += run
            continue
        start = i
        while i < n and i - start < 127:
            if i + 2 < n and samples[i] == samples[i + 1] == samples[i + 2]:
                break
            i += 1
        out.append(0x80 | (i - start))
        out += bytes(samples[start:i])
    out.append(0)
    return bytes(out)


def sgi_rle(rows):
    """The whole file: 512-byte header, row offset and length tables (big-endian, one entry
    per row of each channel, channel by channel, bottom row first), then the rows."""
    size_y, size_x, size_z = len(rows), len(rows[0]), 3
    header = struct.pack(">hBBHHHHii4s80si", 474, 1, 1, 3, size_x, size_y, size_z, 0, 255,
                         b"", b"pool tiles", 0)
    header += bytes(512 - len(header))
    tables = 2 * 4 * size_y * size_z
    offsets, lengths, body = [], [], bytearray()
    for z in range(size_z):
        for row in reversed(rows):  # SGI stores the bottom row first
            packed = encode_row([p[z] for p in row])
            offsets.append(512 + tables + len(body))
            lengths.append(len(packed))
            body += packed
    return (header + struct.pack(">%dI" % len(offsets), *offsets)
            + struct.pack(">%dI" % len(lengths), *lengths) + bytes(body))


def ppm(rows):
    data = bytearray(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
    for row in rows:
        for p in row:
            data += bytes(p)
    return bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("-o", "--output", default="data/pool.rgb", help="SGI file to write")
    parser.add_argument("--ppm", help="also write the same pixels as a binary PPM, top row first")
    parser.add_argument("--size", type=int, default=512, choices=(256, 512))
    args = parser.parse_args()
    rows = pixels(args.size)
    with open(args.output, "wb") as f:
        f.write(sgi_rle(rows))
    if args.ppm:
        with open(args.ppm, "wb") as f:
            f.write(ppm(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
