#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The in-game menu in a real window under Xvfb, over the demo movie: it opens
# over the game and virtual time stops while it is open; a save from the menu
# is loaded in a later run; the music volume at 0 silences the music and not
# the effects, and mute silences both, measured in the file of SDL's disk
# audio driver; a binding of K to KpPlus selects in the keypad-mode shot; F5
# saves into a quick slot of its own, which the Load page lists first.
#   menu_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in xvfb-run xdotool import python3; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$build/demo/disc1/TORVA1/START.SHT" ] || { echo "skipped: the demo is not built"; exit 77; }
work=$(mktemp -d)
[ -n "${QVX_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
export QVX_BUILD_DIR=$build QVX_DEMO_WORK=$work/demo
export XDG_CONFIG_HOME=$work/cfg XDG_DATA_HOME=$work/data
log=$work/demo/c/GAMES/TORVA/QVXEXEC.LOG
mkdir -p "$work/cfg/qvx"

# To the keypad-mode shot MODES2.SHT, then (in virtual time) Enter after 5 s.
cat >"$work/modes2.txt" <<'ROUTE'
0    wait shot START.SHT
+62  click 160 122
+0   wait shot MODES1.SHT
+112 key Enter
+0   wait shot MODES2.SHT
+300 key Enter
ROUTE

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
# drive.sh WORK STEPS...: plays the demo in a window and runs the steps.
set -u
work=$1; shift
log=$work/demo/c/GAMES/TORVA/QVXEXEC.LOG
audio=$work/audio.raw
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$audio "$QVX_ROOT/demo/play.sh" --tour --build=4.31 $EXTRA >"$work/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
keys() { xdotool key --delay 120 --window $win "$@" 2>/dev/null; sleep 0.4; }
waitshot() { for i in $(seq 1 300); do grep -aq "$1" "$log" 2>/dev/null && return 0; sleep 0.1; done; echo "never reached $1"; }
mark() { stat -c %s "$audio" >"$work/mark-$1"; }
for step in "$@"; do eval "$step"; done
for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"
export QVX_ROOT=$root
run() { EXTRA="$1" xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work" "${@:2}"; }
fail=0
# QVX_PHASES="2 3" runs only those parts (while working on one).
want() { [ -z "${QVX_PHASES:-}" ] || [[ " $QVX_PHASES " == *" $1 "* ]]; }
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
shots() { grep -a -o '[A-Z0-9]*\.SHT' "$log" | tr '\n' ' '; }
# The peak of the 16-bit samples between two marks of the audio file.
peak() {
  python3 - "$work/audio.raw" "$(cat "$work/mark-$1")" "$(cat "$work/mark-$2")" <<'PY'
import sys, array
f, a, b = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(f, 'rb').read()[a - a % 4:b - b % 4]
s = array.array('h', data)
print(max((abs(x) for x in s), default=0))
PY
}

# 1. The menu stops virtual time: the route's Enter 5 s after MODES2 does
#    not come while the menu is open for 7 s, and comes once it closes.
if want 1; then
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'keys F10' 'sleep 7' \
    'import -window root "$work/open.png"' 'cp "$log" "$work/log-open"' 'keys Escape' \
    'waitshot MODES3.SHT' 'keys ctrl+Escape'
  check "MODES3 came while the menu was open" '! grep -aq MODES3.SHT "$work/log-open"'
  check "MODES3 never came after the menu closed" 'grep -aq MODES3.SHT "$log"'
  check "no screenshot of the open menu" '[ -s "$work/open.png" ]'
fi

# 2. Save to slot 1 from the menu at MODES2; a later run loads it from START.
#    Save page: Back, Name, slot 1. Load page: Back, slot 1.
if want 2; then
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'keys F10 Down Return' 'keys Down Down Return' \
    'keys Escape Escape' 'keys ctrl+Escape'
  check "the menu's save left no slot 1" '[ -s "$work/data/qvx/saves/QVXDEMO-TORVA/slot1.qvs" ]'
  run "" 'waitshot START.SHT' 'sleep 1' 'keys F10 Down Down Return' 'keys Down Return' 'waitshot MODES2.SHT' \
    'sleep 0.5' 'keys ctrl+Escape'
  check "loading slot 1 did not return to MODES2 (shots: $(shots))" '[ "$(shots)" = "START.SHT MODES2.SHT " ]'
fi

# 3. Music at 0: the title music is silent, the chime (digit 2) is heard.
#    Then mute and unmute through the Options page (Back, three volumes, Mute).
if want 3; then
  printf '[sound]\nmusic = 0\n' >"$work/cfg/qvx/qvx.ini"
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'sleep 1' 'mark a' 'sleep 1.5' 'mark b' 'keys 2' \
    'sleep 1' 'mark c' 'keys ctrl+Escape'
  quiet=$(peak a b) chime=$(peak b c)
  check "music at 0 still sounds (peak $quiet)" '[ "$quiet" -eq 0 ]'
  check "music at 0 silenced the chime too (peak $chime)" '[ "$chime" -gt 1000 ]'
  rm -f "$work/cfg/qvx/qvx.ini"
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'sleep 1' 'mark a' 'sleep 1.5' 'mark b' \
    'keys F10 Down Down Down Return' 'keys Down Down Down Down Return' 'keys Escape Escape' \
    'sleep 0.5' 'mark c' 'keys 2' 'sleep 1.5' 'mark d' \
    'keys F10 Down Down Down Return' 'keys Down Down Down Down Return' 'keys Escape Escape' \
    'sleep 0.5' 'mark e' 'sleep 1.5' 'mark f' 'keys ctrl+Escape'
  music=$(peak a b) muted=$(peak c d) unmuted=$(peak e f)
  check "the title music is not heard (peak $music)" '[ "$music" -gt 1000 ]'
  check "mute left sound (peak $muted)" '[ "$muted" -eq 0 ]'
  check "unmute did not bring the music back (peak $unmuted)" '[ "$unmuted" -gt 1000 ]'
  check "mute was not kept in the settings file" 'grep -q "^mute = off" "$work/cfg/qvx/qvx.ini"'
fi

# 4. K bound to KpPlus selects in the keypad-mode shot: MODES2 goes to MODES3
#    at once, long before the route's Enter.
if want 4; then
  printf '[keys]\nK = KpPlus\n' >"$work/cfg/qvx/qvx.ini"
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'sleep 0.5' 'keys k' 'sleep 1' \
    'cp "$log" "$work/log-k"' 'keys ctrl+Escape'
  check "K bound to KpPlus did not select in MODES2" 'grep -aq MODES3.SHT "$work/log-k"'
fi

# 5. F5 saves into the quick slot, apart from the nine; a later run loads it
#    from the Load page, where it comes first (Back, the quick slot, slot 1...).
if want 5; then
  saves=$work/data/qvx/saves/QVXDEMO-TORVA
  rm -f "$saves"/*.qvs
  run "--script=$work/modes2.txt" 'waitshot MODES2.SHT' 'sleep 0.5' 'keys F5' 'sleep 0.5' 'keys ctrl+Escape'
  check "F5 left no quick slot" '[ -s "$saves/quick.qvs" ] && [ ! -e "$saves/slot1.qvs" ]'
  run "" 'waitshot START.SHT' 'sleep 1' 'keys F10 Down Down Return' 'keys Down Return' 'waitshot MODES2.SHT' \
    'sleep 0.5' 'keys ctrl+Escape'
  check "loading the quick slot did not return to MODES2 (shots: $(shots))" '[ "$(shots)" = "START.SHT MODES2.SHT " ]'
fi

[ $fail -eq 0 ] && echo "menu test: time stops, save and load, music volume, mute, key binding, quick slot"
exit $fail
