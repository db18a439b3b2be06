#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the benchmarks and the comparisons, then prints one table of every
# figure beside its goal: ./qvx bench [--smoke]
# --smoke runs every benchmark once, as briefly as it can, and checks no figure
# (CI runs it so that the benchmarks never rot).
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ "${2:-}" = --smoke ] && export QVX_BENCH_SMOKE=1
QVX_BENCH_TABLE=$(mktemp)
export QVX_BENCH_TABLE
trap 'rm -f "$QVX_BENCH_TABLE"' EXIT
if [ -x "$build/bin/qvxbench" ]; then
  if [ "${QVX_BENCH_SMOKE:-0}" = 1 ]; then
    "$build/bin/qvxbench" --benchmark_min_time=0 >/dev/null
    echo "bench: every Google Benchmark ran once"
  else
    "$build/bin/qvxbench" --benchmark_min_time=0.2
  fi
fi
for s in bench/compare-*.sh; do
  [ -x "$s" ] && "$s" "$build"
done

echo
echo "## Figures ($(date -u +%Y-%m-%d), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "| What | Goal | Measured | |"
echo "|---|---|---|---|"
awk -F'\t' '{ printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }' "$QVX_BENCH_TABLE"
[ "${QVX_BENCH_SMOKE:-0}" = 1 ] && echo "(a smoke run: the figures mean nothing)"
exit 0
