#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times our ILBM and ANIM decoders (each frame drawn on the VGA model, shown at
# the next retrace as the player does, and scanned out) against FFmpeg's on the
# same files and the same frames, and prints frames per second of both and
# their ratio. CPU time is compared on both sides, so a loaded machine skews
# the figures less than wall time would.
#   bench/compare-decode.sh [BUILD]   (QVX_COMPARE_ROUNDS: rounds per side, 3)
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. bench/table.sh
bin=$build/bin
for tool in ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "compare: $tool not installed, skipped"; exit 0; }
done
[ -x "$bin/qvxtool" ] && [ -x "$bin/qvxbench" ] || { echo "compare: build first"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Readable sources: pictures drawn by ImageMagick from a fixed seed.
convert -seed 7 -size 320x200 plasma:fractal -colors 256 "$work/p320.png"
convert -seed 9 -size 640x200 plasma:fractal -colors 16 "$work/p640.png"
frames=()
for k in $(seq 0 23); do
  convert "$work/p320.png" -fill '#ff2040' -draw "circle $((40 + k * 10)),100 $((60 + k * 10)),100" \
    +dither -remap "$work/p320.png" "$work/f$k.png"
  frames+=("$work/f$k.png")
done
hframes=()
for k in $(seq 0 23); do
  convert "$work/p640.png" -fill white -draw "rectangle $((k * 20)),60 $((k * 20 + 80)),140" \
    +dither -remap "$work/p640.png" "$work/h$k.png"
  hframes+=("$work/h$k.png")
done
"$bin/qvxtool" ilbm encode "$work/p320.png" "$work/P320.IFF" --planes 8 >/dev/null
"$bin/qvxtool" ilbm encode "$work/p640.png" "$work/P640.IFF" --planes 4 >/dev/null
"$bin/qvxtool" anim encode "${frames[@]}" "$work/A320.ANM" --planes 8 >/dev/null
"$bin/qvxtool" anim encode "${hframes[@]}" "$work/A640.ANM" --planes 4 >/dev/null

ffmpeg_fps() { # file loops -> frames per CPU second
  local out frames utime
  out=$(ffmpeg -nostdin -hide_banner -benchmark -stream_loop "$2" -f iff -i "$1" -f null - 2>&1)
  frames=$(grep -o 'frame= *[0-9]*' <<<"$out" | tail -1 | tr -dc 0-9)
  utime=$(grep -o 'utime=[0-9.]*' <<<"$out" | tail -1 | cut -d= -f2)
  awk -v f="$frames" -v u="$utime" 'BEGIN { if (u > 0 && f > 0) printf "%.0f", f / u; else print 0 }'
}

rounds=${QVX_COMPARE_ROUNDS:-3}
min_time=0.3
if smoke; then
  rounds=1
  min_time=0
fi

ours_fps() { # file -> frames per CPU second
  QVX_BENCH_FILE=$1 "$bin/qvxbench" --benchmark_filter='^BM_FileDecodeAndScanout$' \
    --benchmark_min_time=$min_time --benchmark_format=json 2>/dev/null |
    grep -o '"items_per_second": *[0-9.e+]*' | head -1 | awk -F': *' '{ printf "%.0f", $2 }'
}

echo
max() { awk -v a="${1:-0}" -v b="${2:-0}" 'BEGIN { print (a > b ? a : b) }'; }

echo "decode and scanout, frames per CPU second (ours / FFmpeg; goal >= 2)"
echo "(best of $rounds rounds each, the two sides taking turns, so other load skews them less)"
printf '%-28s %12s %12s %8s\n' file ours ffmpeg ratio
for entry in "P320.IFF:ILBM 320x200x8:1999" "P640.IFF:ILBM 640x200x4:1999" \
  "A320.ANM:ANIM-5 320x200x8 24f:99" "A640.ANM:ANIM-5 640x200x4 24f:99"; do
  IFS=: read -r file label loops <<<"$entry"
  smoke && loops=1
  o=0 f=0
  for _ in $(seq "$rounds"); do
    o=$(max "$o" "$(ours_fps "$work/$file")")
    f=$(max "$f" "$(ffmpeg_fps "$work/$file" "$loops")")
  done
  r=$(awk -v o="${o:-0}" -v f="${f:-0}" 'BEGIN { if (f > 0) printf "%.2f", o / f; else print "n/a" }')
  printf '%-28s %12s %12s %8s\n' "$label" "${o:-n/a}" "${f:-n/a}" "$r"
  bench_row "$label, ours / FFmpeg" ">= 2" "${o:-n/a} / ${f:-n/a} fps = $r" "$(verdict "$r" '>=' 2)"
done
