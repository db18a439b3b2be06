#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu by keyboard alone, in a real window under Xvfb: "save over it?"
# has Cancel in focus, so Enter keeps the old save; the volume sliders step
# 5 % a key and 1 % with Shift; the Keys page binds a key pressed (J) to a
# key pressed (keypad minus); the Discs page puts disc 2 in; and a shot the
# game cannot find on disc 1 that disc 2 holds makes the window say so.
#   menu_pages_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool xprop import convert
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_choice_disc "$work"
make_menu_driver "$work"
cp -r "$work/d" "$work/d2"
# Disc 1 of the short set lacks the shots after START.
mkdir -p "$work/short/TORVA1"
cp "$work/d/TORVA1/START.SHT" "$work/d/TORVA1/PIC.LBM" "$work/short/TORVA1/"

# The menu opens on its first page: Resume, Save game, Load game, Options,
# Keys, Discs, Quit.
declare -A steps=(
  [overwrite]='keys Down Return; keys Down Down Return; sleep 0.5;
    md5sum $(find "$work/$way/data" -name slot1.qvs) >"$work/$way/first";
    keys Return; keys Return; keys Escape Escape'
  [volume]='keys Down Down Down Return; keys Down Left shift+Left; keys Escape Escape'
  [capture]='keys Down Down Down Down Return; keys Down Return j; keys Down Return KP_Subtract;
    keys Down Down Return; keys Escape Escape'
  [discs]='keys Down Down Down Down Down Return; keys Down Down Return; keys Escape Escape;
    sleep 0.5; xprop -id $win _NET_WM_NAME >"$work/$way/title"'
  [missing]='keys Escape; keys 1; sleep 1'
)

fail=0
bad() { echo "FAIL: $*"; fail=1; }
for way in overwrite volume capture discs missing; do
  DISCS=
  [ $way = discs ] && DISCS="$work/d,$work/d2"
  if [ $way = missing ]; then
    DISCS="$work/short,$work/d"
    mkdir -p "$work/$way/cfg/qvx"
    printf '[window]\nmessages = off\n' >"$work/$way/cfg/qvx/qvx.ini"
  fi
  export DISCS
  xvfb-run -a -s "-screen 0 1600x1000x24" "$work/drive.sh" "$work" "$bin" "$way" "${steps[$way]}"
  [ $way = missing ] && continue
  shots=$(grep -a -o 'Shot = [A-Z]*\.SHT' "$work/$way/c/QVXEXEC.LOG" | tr '\n' ' ' || true)
  [[ "$shots" == *"Shot = START.SHT Shot = ONE.SHT Shot = LEFT.SHT " ]] ||
    bad "$way: the menu did not close as it should (the game got: $shots)"
done
ini() { cat "$work/$1/cfg/qvx/qvx.ini" 2>/dev/null; }
[ -s "$work/overwrite/first" ] && md5sum -c --quiet "$work/overwrite/first" ||
  bad "overwrite: Enter did not keep the old save"
ini volume | grep -q "^master = 94$" || bad "volume: master is $(ini volume | grep master)"
ini capture | grep -q "^J = KpMinus$" || bad "capture: the keys are $(ini capture | sed -n '/\[keys\]/,$p')"
grep -q "(disc 2 of 2)" "$work/discs/title" || bad "discs: the title is $(cat "$work/discs/title")"
grep -q "This needs disc 2 — Ctrl+F4 or the menu's Discs page" "$work/missing/out.txt" ||
  bad "missing: no word of disc 2: $(cat "$work/missing/out.txt")"
[ $fail -eq 0 ] && echo "menu pages: overwrite kept, volume 94, J = KpMinus, disc 2 chosen and named"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
