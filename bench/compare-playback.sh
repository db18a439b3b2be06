#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The unthrottled headless stream rate against two floors: the pure copy of
# each picture into four planes, and what the player cannot avoid, reading the
# stream's bytes from the page cache in its 8 KB reads plus that copy.
#   bench/compare-playback.sh [BUILD]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. bench/table.sh
bin=$build/bin
[ -x "$bin/qvxbench" ] || { echo "compare: build first"; exit 0; }

json=$("$bin/qvxbench" --benchmark_filter='BM_Nxl' --benchmark_min_time=$(smoke && echo 0 || echo 0.5) \
  --benchmark_format=json 2>/dev/null)
rate() { # benchmark name -> its frames/s counter
  awk -v want="\"name\": \"$1\"," '
    index($0, want) { hit = 1 }
    hit && /"frames\/s"/ { gsub(/[^0-9.e+]/, "", $2); printf "%.0f", $2; exit }' \
    FS=':' <<<"$json"
}
play=$(rate BM_NxlPlayback320x200x256)
floor=$(rate BM_NxlMemcpyFloor)
readfloor=$(rate BM_NxlReadCopyFloor)
ratio() { awk -v p="${1:-0}" -v f="${2:-0}" 'BEGIN { if (p > 0 && f > 0) printf "%.2f", f / p; else print "n/a" }'; }
copy_ratio=$(ratio "$play" "$floor")
read_ratio=$(ratio "$play" "$readfloor")
echo
echo "NXL 320x200x256 unthrottled headless playback (goal >= 5000 fps, within 2x of the read-plus-copy floor)"
printf '  playback %s fps\n' "${play:-n/a}"
printf '  copy floor %s fps, floor / playback %s\n' "${floor:-n/a}" "$copy_ratio"
printf '  read-plus-copy floor %s fps, floor / playback %s\n' "${readfloor:-n/a}" "$read_ratio"
bench_row "NXL 320x200x256 headless" ">= 5000 fps" "${play:-n/a} fps" "$(verdict "${play:-}" '>=' 5000)"
bench_row "NXL copy floor / playback" "(published)" "${floor:-n/a} / ${play:-n/a} = $copy_ratio" "-"
bench_row "NXL read-plus-copy floor / playback" "<= 2" "${readfloor:-n/a} / ${play:-n/a} = $read_ratio" "$(verdict "$read_ratio" '<=' 2)"
