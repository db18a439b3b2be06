#!/usr/bin/env bash
# The other performance figures: the unthrottled headless stream rate against
# the memcpy-into-four-planes floor, and the peak resident memory of a
# headless run of the player.
#   bench/compare-playback.sh [BUILD]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bin=$build/bin
[ -x "$bin/qvxbench" ] || { echo "compare: build first"; exit 0; }

json=$("$bin/qvxbench" --benchmark_filter='BM_Nxl' --benchmark_min_time=0.5 \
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

echo
echo "peak resident memory of a headless player run (goal < 64 MB)"
if [ -d "$build/demo" ] && [ -x /usr/bin/time ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$root/$bin/qvxplay" --headless \
    --max-ticks=3600 >/dev/null 2>&1) || true
  printf '  demo, 60 s of virtual time: %s MB\n' "$(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss")"
else
  echo "  n/a: no demo movie in $build/demo"
fi
