#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A scripted pause takes wall time and changes nothing else: the frame hashes
# and the captured sound of a headless run are the same with it and without.
#   pause_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/../desktop/fixture.sh"
need_tools convert sox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_disc "$work"
cd "$work/c"
run() { # NAME SCRIPT
  printf '%b' "$2" >"$work/$1.txt"
  start=$(date +%s.%N)
  "$bin/qvxplay" --headless --max-ticks=400 --build=4.31 --drive=D:"$work/d"@TORVA1 \
    --script="$work/$1.txt" --frame-hashes="$work/$1.hashes" --capture-audio="$work/$1.wav" \
    -- -P TORVA1/ >/dev/null 2>&1 || true  # 3: it waited for input the script does not give
  awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }' >"$work/$1.secs"
}
run plain "200 move 10 10\n"
run paused "100 pause 1500\n200 move 10 10\n"
fail=0
cmp -s "$work/plain.hashes" "$work/paused.hashes" || { echo "FAIL: the pictures differ"; fail=1; }
cmp -s "$work/plain.wav" "$work/paused.wav" || { echo "FAIL: the sound differs"; fail=1; }
# The 1.5 s of the pause are in the run's wall time, however fast the rest went.
awk -v p="$(cat "$work/paused.secs")" 'BEGIN { exit !(p >= 1.49) }' ||
  { echo "FAIL: the pause took no time ($(cat "$work/paused.secs") s against $(cat "$work/plain.secs") s)"; fail=1; }
[ -s "$work/plain.hashes" ] || { echo "FAIL: no pictures"; fail=1; }
[ $fail -eq 0 ] && echo "scripted pause: same pictures and sound, $(cat "$work/paused.secs") s against $(cat "$work/plain.secs") s"
exit $fail
