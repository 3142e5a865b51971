#!/usr/bin/env bash
# Writes the benchmark pictures into DIR with ImageMagick (kept out of the repository):
#   big_rle.rgb  4096 x 4096 RGB, run-length encoded (about 26 MB)
#   big_raw.rgb  the same picture stored verbatim (about 50 MB)
#   small.rgb    256 x 256 RGB, run-length encoded, for when data/pool.rgb is absent
#   big.jpg      a 4096 x 4096 photo-like picture (the plasma without the posterising: smooth
#                colour with fine detail) as a JPEG of quality 90, 4:2:0, as a camera writes one
#   big.png      the same picture as an 8-bit RGB PNG
# The picture is a seeded plasma fractal posterised to 19 levels: noise where the levels
# change, runs where they hold, which gives the encoded file about half the verbatim size.
set -euo pipefail
dir=${1:?usage: make_images.sh DIR}
mkdir -p "$dir"
convert=/usr/bin/convert
if [ ! -s "$dir/big_rle.rgb" ] || [ ! -s "$dir/big_raw.rgb" ]; then
  "$convert" -seed 7 -size 4096x4096 plasma:fractal -posterize 19 -depth 8 "$dir/big.ppm"
  "$convert" "$dir/big.ppm" -depth 8 -compress RLE "sgi:$dir/big_rle.rgb"
  "$convert" "$dir/big.ppm" -depth 8 -compress None "sgi:$dir/big_raw.rgb"
  rm -f "$dir/big.ppm"
fi
if [ ! -s "$dir/big.jpg" ] || [ ! -s "$dir/big.png" ]; then
  "$convert" -seed 7 -size 4096x4096 plasma:fractal -depth 8 "$dir/photo.ppm"
  "$convert" "$dir/photo.ppm" -quality 90 -sampling-factor 2x2 "$dir/big.jpg"
  "$convert" "$dir/photo.ppm" -define png:color-type=2 "$dir/big.png"
  rm -f "$dir/photo.ppm"
fi
if [ ! -s "$dir/small.rgb" ]; then
  "$convert" -seed 7 -size 256x256 plasma:fractal -posterize 19 -depth 8 -compress RLE \
    "sgi:$dir/small.rgb"
fi
