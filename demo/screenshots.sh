#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates the README's screenshots of the demo (docs/images/*.png) with the
# headless host: plays disc one and disc two along a short route and saves the
# screen at chosen moments. Run after ./qvx build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
img=$root/docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$img"
cp "$root/build/banks/melodic.bnk" "$root/build/banks/drum.bnk" "$work/"
cd "$work"
play() { # disc script
  printf '%b' "$2" >"script$1.txt"
  "$root/build/bin/qvxplay" --headless --max-ticks=3000 "--drive=D:$root/build/demo/disc$1@QVXDEMO$1" \
    "--script=script$1.txt" -P "TORVA$1/" >/dev/null || [ $? -eq 3 ] # 3: it waited for more input
}
# Each step waits for its shot to be up (the main route of demo/routes/main1.txt).
play 1 "0 wait shot START.SHT\n+52 screenshot $img/demo-title.png\n+10 click 160 122\n+0 wait shot MODES1.SHT\n+112 key Enter\n+0 wait shot MODES2.SHT\n+70 key Enter\n+0 wait shot MODES3.SHT\n+51 screenshot $img/demo-640x400.png\n+20 key Right\n+20 key Enter\n+0 wait shot HAM2.SHT\n+64 key Esc\n+0 wait shot LAMP.SHT\n+17 screenshot $img/demo-lamp.png\n+6 key Esc\n+0 wait shot SUNRISE.SHT\n+32 screenshot $img/demo-stream.png\n"
echo "screenshots: $(ls "$img"/demo-*.png | xargs -n1 basename | tr '\n' ' ')"
# The shot graph, drawn by the movie checker.
"$root/build/bin/qvxtool" check --graph "$img/demo-graph.svg" \
  "$root/build/demo/disc1" "$root/build/demo/disc2" "$root/build/demo/disc3"
