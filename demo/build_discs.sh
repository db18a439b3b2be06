#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the three disc folders of the demo movie from its sources:
#   build_discs.sh QVXTOOL DEMO_GEN SOURCE_DIR OUT_DIR
# The generator draws the pictures and synthesises the sounds into
# OUT_DIR/work; `qvxtool build` then makes the discs that SOURCE_DIR/movie.ini
# describes: OUT_DIR/disc1/TORVA1, OUT_DIR/disc2/TORVA2, OUT_DIR/disc3/TORVA3,
# with the installer's files (OUT_DIR/installer/disc) on disc one.
set -euo pipefail
tool=$1 gen=$2 src=$3 out=$4
work=$out/work
mkdir -p "$work"
"$gen" "$work"
# The welcome is spoken by espeak-ng when it is there, else the chime stands in.
if command -v espeak-ng >/dev/null 2>&1 &&
  espeak-ng -v en -s 160 -w "$work/welcome.wav.new" "Welcome to the demo. Click play." 2>/dev/null; then
  :
else
  cp "$work/chime.wav" "$work/welcome.wav.new"
fi
# Only a changed welcome is newer than its sample.
if cmp -s "$work/welcome.wav.new" "$work/welcome.wav"; then rm "$work/welcome.wav.new"; else mv "$work/welcome.wav.new" "$work/welcome.wav"; fi
"$tool" build "$src" "$out"
touch "$out/discs.stamp"
