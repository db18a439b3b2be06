#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the window icon, a 64 x 64 PNG: a reel of film on a night-blue tile.
#   make-icon.sh OUTPUT.png
set -euo pipefail
out=$1
command -v convert >/dev/null || { echo "make-icon: ImageMagick's convert is not installed; no icon" >&2; exit 0; }
mkdir -p "$(dirname "$out")"
convert -size 64x64 xc:'#14203c' \
  -fill '#f2c230' -draw 'circle 32,32 32,6' \
  -fill '#14203c' -draw 'circle 32,32 32,28' \
  -draw 'circle 32,17 32,11' -draw 'circle 32,47 32,41' \
  -draw 'circle 17,32 11,32' -draw 'circle 47,32 41,32' \
  -fill '#f2c230' -draw 'rectangle 32,55 62,60' \
  "PNG24:$out.tmp" && mv "$out.tmp" "$out"
