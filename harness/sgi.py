"""SGI files written for the page's cases: verbatim and encoded, good and bad."""
import struct


def header(width, height, channels, rle=False):
    return (struct.pack(">hBBHHHH", 474, 1 if rle else 0, 1, 3, width, height, channels)
            .ljust(512, b"\0"))


def verbatim(width, height, pixel):
    """A verbatim RGB file whose pixel (x, y) is pixel(x, y), y = 0 the bottom row."""
    planes = bytearray()
    for c in range(3):
        for y in range(height):
            planes.extend(pixel(x, y)[c] for x in range(width))
    return header(width, height, 3) + bytes(planes)


def grey(width, height, value):
    """A verbatim one-channel file whose pixel (x, y) is value(x, y)."""
    return header(width, height, 1) + bytes(value(x, y) for y in range(height) for x in range(width))


def rle_shared(width, height, channels, value=128):
    """An encoded file whose every row names the same run packets: a few hundred kilobytes
    of tables that declare an image of any size."""
    rows = height * channels
    packets = bytearray()
    left = width
    while left:
        n = min(left, 127)
        packets += bytes([n, value])
        left -= n
    packets.append(0)
    start = 512 + 8 * rows
    tables = struct.pack(f">{rows}I", *([start] * rows)) + struct.pack(f">{rows}I", *([len(packets)] * rows))
    return header(width, height, channels, rle=True) + tables + bytes(packets)


def checker(x, y):
    """15-pixel red and green squares."""
    return (220, 30, 30) if (x // 15 + y // 15) % 2 else (30, 200, 30)


def bad_files():
    """The cases of a bad texture: name -> bytes (None: the file does not exist)."""
    good = verbatim(64, 64, checker)
    bad_row = bytearray(rle_shared(64, 64, 3))
    # Every row's first packet promises 127 samples: more than the 64 of a row.
    bad_row[512 + 8 * 64 * 3] = 127
    return {
        "missing.rgb": None,
        "truncated.rgb": good[:4000],
        "bad.rgb": bytes(bad_row),
        "unsupported.rgb": header(8, 8, 5) + bytes(8 * 8 * 5),
        "huge.rgb": rle_shared(46341, 46341, 1),
    }
