#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long soak: a seeded random walk of AVENUES shots (default 10000) through
# the generated movie, with conventional memory, XMS, the host heap and open
# files checked at every shot, and the peak resident memory of the run.
#   scripts/soak.sh [AVENUES] [SEED] [BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
avenues=${1:-10000}
seed=${2:-1}
build=${3:-$root/build}
[ -x "$build/bin/test_soak" ] || { echo "soak: build first (./qvx build)"; exit 2; }
filter='AvenueSoak.*'
start=$(date +%s)
QVX_SOAK_AVENUES=$avenues QVX_SOAK_SEED=$seed /usr/bin/time -f 'soak: peak resident %M KB' \
  "$build/bin/test_soak" --gtest_filter="$filter" 2>&1 | grep -E '^soak:|OK|FAILED|Failure|after|grew'
echo "soak: $avenues avenues, seed $seed, $(($(date +%s) - start)) s"
