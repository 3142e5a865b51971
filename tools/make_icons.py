#!/usr/bin/python3
# Makes the desktop icons packaging/icons/NxN.png from the bundled texture: the lane marker of
# the pool floor seen through one ring of ripples, shaded by height as the demo shades its
# water, on a rounded square. Pillow only; the output is the same byte for byte on every run.
#   tools/make_icons.py [--texture data/pool.rgb] [-o packaging/icons]
import argparse
import math
import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)   # the hicolor theme's usual sizes
MASTER = 512                                 # drawn once at this size, then reduced
CROP = (128, 40, 384, 296)                   # texture pixels: the lane line's end and cross bar
WAVELENGTH = 0.16                            # of the icon's width
DECAY = 0.35                                 # the ring's height falls by 1/e over this distance
SHIFT = 0.25                                 # texture pixels of shift per unit of slope


def height(r):
    """The ring's height at distance r from the middle (in icon widths) and its slope."""
    k = 2 * math.pi / WAVELENGTH
    envelope = math.exp(-r / DECAY)
    return math.cos(k * r) * envelope, (-k * math.sin(k * r) - math.cos(k * r) / DECAY) * envelope


def sample(pixels, width, x, y):
    """Bilinear sample of an RGB image at (x, y), clamped to its edges."""
    x = min(max(x, 0.0), width - 1.001)
    y = min(max(y, 0.0), width - 1.001)
    x0, y0 = int(x), int(y)
    fx, fy = x - x0, y - y0
    out = []
    for c in range(3):
        p00 = pixels[y0 * width + x0][c]
        p10 = pixels[y0 * width + x0 + 1][c]
        p01 = pixels[(y0 + 1) * width + x0][c]
        p11 = pixels[(y0 + 1) * width + x0 + 1][c]
        top = p00 + (p10 - p00) * fx
        bottom = p01 + (p11 - p01) * fx
        out.append(top + (bottom - top) * fy)
    return out


def master(texture):
    crop = texture.convert("RGB").crop(CROP)
    width = crop.width
    pixels = list(crop.getdata())
    scale = width / MASTER
    image = Image.new("RGBA", (MASTER, MASTER))
    out = []
    for j in range(MASTER):
        for i in range(MASTER):
            u, v = (i + 0.5) / MASTER - 0.5, (j + 0.5) / MASTER - 0.5
            r = math.hypot(u, v)
            h, slope = height(r)
            # The picture under the ring is shifted along the slope, as the demo shifts its
            # texture coordinates, and the grey follows the height.
            dx, dy = (u / r, v / r) if r > 0 else (0.0, 0.0)
            x = (i + 0.5) * scale + SHIFT * slope * dx * scale
            y = (j + 0.5) * scale + SHIFT * slope * dy * scale
            grey = 0.8 + 0.2 * h
            out.append(tuple(int(min(255, c * grey) + 0.5) for c in sample(pixels, width, x, y)) + (255,))
    image.putdata(out)
    mask = Image.new("L", (MASTER, MASTER), 0)
    inset = MASTER // 32
    ImageDraw.Draw(mask).rounded_rectangle((inset, inset, MASTER - 1 - inset, MASTER - 1 - inset),
                                           radius=MASTER // 6, fill=255)
    image.putalpha(mask)
    return image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description="Makes the desktop icons from the bundled texture.")
    ap.add_argument("--texture", default=os.path.join(root, "data", "pool.rgb"))
    ap.add_argument("-o", "--output", default=os.path.join(root, "packaging", "icons"))
    args = ap.parse_args()
    try:
        texture = Image.open(args.texture)
        texture.load()
    except OSError as e:
        sys.exit(f"make_icons.py: {args.texture}: {e}")
    if texture.size != (512, 512):
        sys.exit(f"make_icons.py: {args.texture}: {texture.size[0]}x{texture.size[1]}, not the 512x512 texture")
    big = master(texture)
    os.makedirs(args.output, exist_ok=True)
    for size in SIZES:
        big.resize((size, size), Image.LANCZOS).save(os.path.join(args.output, f"{size}x{size}.png"))


if __name__ == "__main__":
    main()
