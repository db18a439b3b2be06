#!/usr/bin/env bash
# The unthrottled headless stream rate against the memcpy-into-four-planes
# floor.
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
echo
echo "NXL 320x200x256 unthrottled headless playback (goal >= 5000 fps, within 4x of the floor)"
printf '  playback %s fps, memcpy floor %s fps, floor / playback %s\n' "${play:-n/a}" \
  "${floor:-n/a}" "$(awk -v p="${play:-0}" -v f="${floor:-0}" \
  'BEGIN { if (p > 0) printf "%.2f", f / p; else print "n/a" }')"
ratio=$(awk -v p="${play:-0}" -v f="${floor:-0}" 'BEGIN { if (p > 0) printf "%.2f", f / p; else print "n/a" }')
bench_row "NXL 320x200x256 headless" ">= 5000 fps" "${play:-n/a} fps" "$(verdict "${play:-}" '>=' 5000)"
bench_row "NXL memcpy floor / playback" "<= 4" "${floor:-n/a} / ${play:-n/a} = $ratio" "$(verdict "$ratio" '<=' 4)"
