#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every way out of the in-game menu gives the game a clean keyboard and
# mouse, in a real window under Xvfb: after each, the digit 1 takes the game
# to ONE.SHT and a click on the left half to LEFT.SHT. The ways: Esc; Enter,
# Space and a click on Resume; Esc after a save; a load with Enter; and at
# the batch runner's disc prompt (a key then runs the next disc). F10 on
# the last screen closes it.
#   menu_exit_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool import convert
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_choice_disc "$work"
make_menu_driver "$work"

# The steps of each way out, run with the menu open on its first page
# (Resume has the focus) in a 1280 x 800 window; the menu's page is 1100 x
# 750 from (90, 25), Resume its first line.
declare -A ways=(
  [esc]='keys Escape'
  [enter]='keys Return'
  [space]='keys space'
  [click]='xdotool mousemove --window $win 640 95 click 1; sleep 0.4'
  [save]='keys Down Return; keys Down Down Return; sleep 0.5; keys Escape Escape'
  [load]='keys Down Return; keys Down Down Return; sleep 0.5; keys Escape Escape;
          keys F10 Down Down Return; keys Down Return'
)


fail=0
bad() { echo "FAIL: $*"; fail=1; }
for way in esc enter space click save load; do
  xvfb-run -a -s "-screen 0 1600x1000x24" "$work/drive.sh" "$work" "$bin" "$way" "${ways[$way]}"
  shots=$(grep -a -o 'Shot = [A-Z]*\.SHT' "$work/$way/c/QVXEXEC.LOG" | tr '\n' ' ' || true)
  [[ "$shots" == *"Shot = START.SHT Shot = ONE.SHT Shot = LEFT.SHT " ]] ||
    bad "out of the menu by $way, the game got: $shots"
  grep -q "User Aborted." "$work/$way/out.txt" || bad "out of the menu by $way, Ctrl+Esc did not end the game"
  [ -f "$work/$way/hung" ] && bad "out of the menu by $way, F10 did not close the last screen"
done
[ "$(grep -ac 'Shot = START.SHT' "$work/load/c/QVXEXEC.LOG")" -ge 2 ] ||
  bad "the load did not take the game back to START"

# The batch runner's disc prompt: the menu over it, Resume with Enter, then a
# key at the prompt runs the next disc.
mkdir -p "$work/prompt/c" "$work/prompt/d1" "$work/prompt/d2"
printf 'ECHO Insert Disk Two\r\n' >"$work/prompt/c/DISK1.BAT"
printf 'ECHO DISK2 RAN\r\n' >"$work/prompt/c/DISK2.BAT"
cat >"$work/prompt.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1 bin=$2
. "$window_steps"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/prompt/cfg" "$bin/qvxrun" --drive=C:"$work/prompt/c" \
  --drive=D:"$work/prompt/d1","$work/prompt/d2"@TORVA DISK1 >"$work/prompt/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
until_true 30 grep -q "Press a key" "$work/prompt/out.txt"
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
xdotool key --delay 150 --window $win F10; sleep 0.4
xdotool key --delay 150 --window $win Return; sleep 0.4
xdotool key --delay 150 --window $win space
until_true 30 grep -q "DISK2 RAN" "$work/prompt/out.txt"
sleep 0.5
xdotool key --window $win space 2>/dev/null
until_true 20 gone $pid
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/prompt.sh"
xvfb-run -a -s "-screen 0 1366x768x24" "$work/prompt.sh" "$work" "$bin"
grep -q "DISK2 RAN" "$work/prompt/out.txt" || bad "after the menu, a key at the disc prompt did not run the next disc"

[ $fail -eq 0 ] && echo "menu exits: each gave the game its keyboard and mouse back"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
