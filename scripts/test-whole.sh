#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test program whole, its cases shuffled, so that a case that leaves
# something behind for the next one in the same process shows. ctest runs each
# case in a process of its own and cannot see that.
#   test-whole.sh BUILD_DIR [SEED...]
# Without seeds one is drawn; each is printed, and a failing run says how to
# repeat it. Programs run side by side, as many as there are processors
# (JOBS overrides).
set -euo pipefail
build=$(cd "$1" && pwd)
shift
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=($((RANDOM % 9999 + 1)))
jobs=${JOBS:-$(nproc)}
logs=$(mktemp -d "${TMPDIR:-/tmp}/qvx-whole-XXXXXX")
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$logs"' EXIT

# One program with one seed; its output goes to LOGS/NAME.SEED.log and a
# failure adds "PROGRAM SEED" to LOGS/failed.
run_one() { # logs program seed
  local wrap=()
  # The window tests need a display; xvfb-run gives each its own.
  if [ "$(basename "$2")" = test_sdlhost ] && command -v xvfb-run >/dev/null; then
    wrap=(xvfb-run -a)
  fi
  (cd "$(dirname "$2")/.." && "${wrap[@]}" "$2" --gtest_shuffle --gtest_random_seed="$3" --gtest_brief=1 \
    >"$1/$(basename "$2").$3.log" 2>&1) || echo "$2 $3" >>"$1/failed"
}
export -f run_one

echo "test-whole: every test program whole and shuffled, seeds ${seeds[*]}, $jobs at a time"
for seed in "${seeds[@]}"; do
  for p in "$build"/bin/test_*; do
    [ -x "$p" ] && printf '%s\0%s\0%s\0' "$logs" "$p" "$seed"
  done
done | xargs -0 -n 3 -P "$jobs" bash -c 'run_one "$@"' _

if [ -s "$logs/failed" ]; then
  keep=1
  sort "$logs/failed" | while read -r p seed; do
    echo "test-whole: $(basename "$p") failed with seed $seed; again with:"
    echo "  $p --gtest_shuffle --gtest_random_seed=$seed"
    grep -E '^\[  FAILED  \]' "$logs/$(basename "$p").$seed.log" | sort -u | head -20 ||
      tail -20 "$logs/$(basename "$p").$seed.log"
  done
  echo "test-whole: the programs' output is kept in $logs"
  exit 1
fi
echo "test-whole: every test program passed whole and shuffled"
