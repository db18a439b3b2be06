#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's icon (a disc with a play mark) in the sizes of the
# hicolor icon theme into dist/icons/SIZE/qvx.png, with ImageMagick. The PNGs
# are kept in the repository; run this again after changing the drawing.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/dist/icons
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$out/$size"
  # Drawn at 256 and scaled down, so every size is the same picture.
  convert -size 256x256 xc:none \
    -fill '#2b3a67' -draw 'circle 128,128 128,6' \
    -fill '#8fb3ff' -draw 'circle 128,128 128,28' \
    -fill '#2b3a67' -draw 'circle 128,128 128,96' \
    -fill '#f2f2f2' -draw 'circle 128,128 128,112' \
    -fill '#e0493a' -draw 'polygon 104,72 104,184 196,128' \
    -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$out/$size/qvx.png"
done
