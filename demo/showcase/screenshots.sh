#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the showcase's pictures in docs/images/ from the built discs:
# showcase-*.png, ten shots as the player shows them (`qvxtool render` for
# pictures and animations, the player's own screenshots for the streams),
# each scaled without smoothing to 640 x 400, and showcase-first-minute.gif,
# disc one played along the first route, recorded with the player's
# --record and turned into a small animated picture by FFmpeg.
#   demo/showcase/screenshots.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
show=$build/showcase
tool=$build/bin/qvxtool
out=$root/docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/banks/melodic.bnk" "$build/banks/drum.bnk" "$work/"

# Scales a shot to 640 x 400 with whole pixels, whatever its mode.
scale() {
  convert "$1" -filter point -resize '640x400!' -strip "PNG24:$2"
}
still() { # still NAME DISC FILE [FRAME]
  local frame=()
  [ -n "${4:-}" ] && frame=(--frame "$4")
  "$tool" render "$show/disc$2/TORVA$2/$3" "$work/$1.png" "${frame[@]}" >/dev/null
  scale "$work/$1.png" "$out/showcase-$1.png"
}
# play N SCRIPT: disc N headless with an input script (in the work folder).
play() {
  (cd "$work" && "$build/bin/qvxplay" --headless --max-ticks=9000 \
    "--drive=D:$show/disc$1@QVXDEMO$1" "--script=$2" "${@:3}" -P "TORVA$1/" >/dev/null)
}

still title 1 TITLE.LBM
still cliff 1 CLIFF.LBM
still mara 1 MARA.ANM 3
still tower 1 LHOUSE.LBM
still hall 1 HALL.ANM 2
still chart 2 CHART.LBM
still keypad 2 CODE1.LBM
still village 1 VILLAGE.LBM
still light 3 ENDA.LBM

# The streams: a moment of the flight, and the beam in the cut-scene.
{
  echo "0 wait shot START.SHT"
  echo "+90 click 160 168"
  echo "+0 wait shot FLIGHT.SHT"
  echo "+330 screenshot $work/flight.png"
  echo "+10 quit"
} >"$work/flight.txt"
play 1 "$work/flight.txt"
scale "$work/flight.png" "$out/showcase-flight.png"
{
  cat "$root/demo/showcase/routes/light1.txt"
} >"$work/d1.txt"
play 1 "$work/d1.txt"
{
  cat "$root/demo/showcase/routes/light2.txt"
  echo "+0 wait shot LIGHTING.SHT"
  echo "+300 screenshot $work/beam.png"
  echo "+10 quit"
} >"$work/d2.txt"
play 2 "$work/d2.txt"
scale "$work/beam.png" "$out/showcase-beam.png"

# The first minute: disc one along the first route, recorded at 4:3 and
# shown at 320 x 240, 8 frames a second.
rm -f "$work/QVXEXEC.LOG" "$work/KESTREL.SAV"
play 1 "$root/demo/showcase/routes/light1.txt" --record="$work/first.mkv"
ffmpeg -loglevel error -y -i "$work/first.mkv" -t 60 -vf \
  "fps=8,scale=320:240:flags=area,split[a][b];[a]palettegen=max_colors=128:stats_mode=diff[p];[b][p]paletteuse=dither=bayer:bayer_scale=4:diff_mode=rectangle" \
  "$out/showcase-first-minute.gif"
ls -l "$out"/showcase-*
