#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page (./qvx web): its download size as a server sends it (qvx.wasm and
# qvx.js, gzip -9), the time from opening it to the first picture, and the
# CPU share of the browser's processes while the title plays with its song,
# beside the desktop host's figure for the same (compare-host.sh, run before).
#   bench/compare-web.sh [BUILD] (the site in build-web/site)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. bench/table.sh
site=$root/build-web/site
if [ ! -f "$site/qvx.wasm" ] || ! command -v chromium >/dev/null || ! command -v node >/dev/null; then
  echo "compare: no web build in $site (./qvx web) or no chromium, web figures skipped"
  exit 0
fi
echo
echo "the page: download size, first picture, CPU share of the title with its song"
bytes=$(( $(gzip -9 -c "$site/qvx.wasm" | wc -c) + $(gzip -9 -c "$site/qvx.js" | wc -c) ))
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }')
echo "  qvx.wasm + qvx.js, gzip -9: $mb MB"
bench_row "page download (.wasm + .js, gzip)" "< 3 MB" "$mb MB" "$(verdict "$mb" '<=' 3)"
settle=8 span=10
smoke && settle=1 span=1
figures=$(node bench/web_figures.mjs "$site" "$settle" "$span")
field() { echo "$figures" | sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }
first=$(field firstPictureMs)
cpu=$(field cpuPercent)
echo "  opening the page to its first picture: $first ms"
bench_row "page opened to first picture" "< 2000 ms" "$first ms" "$(verdict "$first" '<=' 2000)"
native=$(awk -F'\t' '$1 == "title shot with its song, desktop host" { sub(/ %$/, "", $3); print $3 }' \
  "${QVX_BENCH_TABLE:-/dev/null}" 2>/dev/null | tail -n 1)
echo "  the title with its song in the browser, $span s: $cpu% of one core (desktop host: ${native:-n/a}%)"
echo "  the same with the page's sound off: $(field cpuPercentSoundOff)%; the page with no program: $(field cpuPercentPageIdle)%"
if [ -n "$native" ] && [ "$native" != n/a ]; then
  ratio=$(awk -v w="$cpu" -v n="$native" 'BEGIN { if (n > 0) printf "%.1f", w / n; else print "n/a" }')
  bench_row "title with its song, browser vs desktop host" "< 3 x" "$cpu % vs $native %: $ratio x" \
    "$(verdict "$ratio" '<=' 3)"
else
  bench_row "title with its song, browser" "< 3 x desktop" "$cpu %" "n/a"
fi
