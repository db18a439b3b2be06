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
mkdir -p "$work/c" "$work/d/TORVA1"
cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"
convert -size 320x200 xc:yellow -fill blue -draw "rectangle 0,0 159,199" "PNG24:$work/pic.png"
"$bin/qvxtool" ilbm encode "$work/pic.png" "$work/d/TORVA1/PIC.LBM" --planes 4 >/dev/null
cat >"$work/start.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
event digit 1 { avenue goto "ONE.SHT" { chance 1 } }
SHOT
cat >"$work/one.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
event hotspot { polygon (0,0) (159,0) (159,199) (0,199) avenue goto "LEFT.SHT" { chance 1 } }
SHOT
echo 'backdrop { file "PIC.LBM" } input { mode pointer }' >"$work/left.txt"
for s in start one left; do
  "$bin/qvxtool" shot compile "$work/$s.txt" "$work/d/TORVA1/${s^^}.SHT"
done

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

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
# drive.sh WORK BIN WAY STEPS: plays, opens the menu, leaves it by STEPS,
# then sends the digit 1 and a click on the left half.
set -u
work=$1 bin=$2 way=$3 steps=$4
mkdir -p "$work/$way/c" && cp "$work/c/"*.bnk "$work/$way/c/" && cd "$work/$way/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/$way/cfg" XDG_DATA_HOME="$work/$way/data" \
  "$bin/qvxplay" --build=4.31 --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >"$work/$way/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowsize --sync $win 1280 800
keys() { xdotool key --delay 150 --window $win "$@" 2>/dev/null; sleep 0.4; }
waitshot() { for i in $(seq 1 100); do grep -aq "Shot = $1" QVXEXEC.LOG 2>/dev/null && return; sleep 0.1; done; }
waitshot START.SHT
sleep 0.5
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
keys F10
import -window root "$work/$way/menu.png"
eval "$steps"
keys 1
waitshot ONE.SHT
xdotool mousemove --window $win 300 400; sleep 0.3
xdotool click --window $win 1
waitshot LEFT.SHT
keys ctrl+Escape
# F10 on the last screen ends it, as any key does.
keys F10
for i in $(seq 1 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && echo running >"$work/$way/hung"
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"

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
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/prompt/cfg" "$bin/qvxrun" --drive=C:"$work/prompt/c" \
  --drive=D:"$work/prompt/d1","$work/prompt/d2"@TORVA DISK1 >"$work/prompt/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
for i in $(seq 1 100); do grep -q "Press a key" "$work/prompt/out.txt" && break; sleep 0.1; done
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
xdotool key --delay 150 --window $win F10; sleep 0.4
xdotool key --delay 150 --window $win Return; sleep 0.4
xdotool key --delay 150 --window $win space; sleep 1
xdotool key --window $win space 2>/dev/null
for i in $(seq 1 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/prompt.sh"
xvfb-run -a -s "-screen 0 1366x768x24" "$work/prompt.sh" "$work" "$bin"
grep -q "DISK2 RAN" "$work/prompt/out.txt" || bad "after the menu, a key at the disc prompt did not run the next disc"

[ $fail -eq 0 ] && echo "menu exits: each gave the game its keyboard and mouse back"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
