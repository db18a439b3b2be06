#!/usr/bin/env bash
# Runs the benchmarks and the comparisons: ./qvx bench
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -x "$build/bin/qvxbench" ]; then
  "$build/bin/qvxbench" --benchmark_min_time=0.2
fi
for s in bench/compare-*.sh; do
  [ -x "$s" ] && "$s" "$build"
done
exit 0
