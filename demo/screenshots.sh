#!/usr/bin/env bash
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
    "--script=script$1.txt" -P "TORVA$1/" >/dev/null
}
play 1 "140 screenshot $img/demo-title.png\n150 click 160 122\n300 key Enter\n400 key Enter\n480 screenshot $img/demo-640x400.png\n500 key Right\n520 key Enter\n800 key Esc\n895 screenshot $img/demo-lamp.png\n900 key Esc\n1250 screenshot $img/demo-stream.png\n"
echo "screenshots: $(ls "$img"/demo-*.png | xargs -n1 basename | tr '\n' ' ')"
# The shot graph, drawn by the movie checker.
"$root/build/bin/qvxtool" check --graph "$img/demo-graph.svg" \
  "$root/build/demo/disc1" "$root/build/demo/disc2" "$root/build/demo/disc3"
