#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Without a display that answers (a stale DISPLAY, named, or none) the player
# says so in one line and runs headless; --window makes that a failure (exit status 2).
# --exit-status tells an orderly end (0) from a fatal message (1).
#   no_display_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d/TORVA1"
cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"
cd "$work/c"
# A display number with no server behind it.
n=4242
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
fail=0
bad() { echo "FAIL: $*"; fail=1; }
play() { "$bin/qvxplay" --build=4.31 --drive=D:"$work/d"@TORVA1 "$@" >"$work/out.txt" 2>"$work/err.txt"; }

for display in ":$n" unset; do
  rc=0
  if [ "$display" = unset ]; then
    (unset DISPLAY WAYLAND_DISPLAY; SDL_AUDIODRIVER=dummy play --max-ticks=120 -- -P TORVA1/) || rc=$?
  else
    DISPLAY=$display WAYLAND_DISPLAY= SDL_AUDIODRIVER=dummy play --max-ticks=120 -- -P TORVA1/ || rc=$?
  fi
  expected="qvx: display $display could not be opened; running headless"
  [ "$display" = unset ] && expected="qvx: no display (offscreen); running headless"
  [ "$(head -1 "$work/err.txt")" = "$expected" ] || bad "DISPLAY $display said: $(cat "$work/err.txt")"
  [ "$(grep -c "display" "$work/err.txt")" = 1 ] || bad "DISPLAY $display: not said once"
  [ "$(wc -l <"$work/err.txt")" -le 3 ] || bad "DISPLAY $display: more on standard error: $(cat "$work/err.txt")"
  grep -q "Failed to find data files." "$work/out.txt" || bad "DISPLAY $display did not run headless"
  [ $rc -eq 0 ] || bad "DISPLAY $display: exit status $rc"
done

rc=0
DISPLAY=":$n" WAYLAND_DISPLAY= play --window -- -P TORVA1/ || rc=$?
[ $rc -eq 2 ] || bad "--window without a display: exit status $rc"
grep -q "^qvx: display :$n could not be opened; --window needs one" "$work/err.txt" ||
  bad "--window: $(cat "$work/err.txt")"
grep -q "QVX Playback" "$work/out.txt" && bad "--window without a display ran the player"

# The disc has no start shot: "Failed to find data files." is a fatal message.
rc=0
play --headless -- -P TORVA1/ || rc=$?
[ $rc -eq 0 ] || bad "the player's own exit code is $rc, not 0"
rc=0
play --headless --exit-status -- -P TORVA1/ || rc=$?
[ $rc -eq 1 ] || bad "--exit-status after a fatal message: $rc"
rc=0
play --headless --exit-status -- -? || rc=$?
[ $rc -eq 0 ] || bad "--exit-status after an orderly end: $rc"
[ $fail -eq 0 ] && echo "no display: headless with one line; --window exit 2; --exit-status 1 and 0"
exit $fail
