#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What recording costs: disc one of the demo played headless along its main
# route (the title, the mode pictures, an animation, a stream), without a
# recording and with one in each codec; CPU seconds per second of play.
#   bench/compare-record.sh [BUILD]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. bench/table.sh
demo_work recording
trap 'rm -rf "$work"' EXIT

# cpu_seconds OPTIONS...: user + system CPU seconds of one run.
cpu_seconds() {
  (cd "$work" && /usr/bin/env time -f '%U %S' -o "$work/time" "$build/bin/qvxplay" --headless \
    "--max-ticks=$(smoke && echo 600 || echo 6000)" "--drive=D:$demo/disc1@QVXDEMO1" "--script=$root/demo/routes/main1.txt" \
    "--capture-audio=$work/sound.wav" "$@" -P TORVA1/ >/dev/null 2>&1)
  awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}
base=$(cpu_seconds)
played=$(awk -v b="$(stat -c %s "$work/sound.wav")" 'BEGIN { printf "%.2f", (b - 44) / 176400 }')

echo
echo "Recording cost: disc one's main route, ${played} s of play headless"
printf '  %-34s %10s %16s %10s\n' "recording" "CPU s" "CPU s / s play" "file MB"
printf '  %-34s %10s %16s %10s\n' "none" "$base" "-" "-"
for opts in "rec.mkv" "rec.mkv --record-size=raw" "rec.mp4"; do
  set -- $opts
  file=$1
  shift
  rm -f "$work/$file"
  secs=$(cpu_seconds "--record=$work/$file" "$@")
  label="$file${1:+ $1}"
  [ "$file" = rec.mp4 ] && label="rec.mp4 (H.264 + AAC)"
  [ "$file" = rec.mkv ] && [ -z "${1:-}" ] && label="rec.mkv (FFV1 + FLAC, 1280x960)"
  awk -v l="$label" -v s="$secs" -v b="$base" -v p="$played" -v f="$(stat -c %s "$work/$file" 2>/dev/null || echo 0)" \
    'BEGIN { printf "  %-34s %10.3f %16.3f %10.1f\n", l, s, (s - b) / p, f / 1e6 }'
  cost=$(awk -v s="$secs" -v b="$base" -v p="$played" 'BEGIN { printf "%.3f", (s - b) / p }')
  bench_row "recording, $label" "(a figure)" "$cost CPU s per s of play" "-"
done
