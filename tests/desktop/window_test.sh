#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player in a real window under Xvfb: keys and a click sent with xdotool
# reach the game (seen in its debug log), and a screenshot of the window shows
# the picture letterboxed at 4:3.
#   window_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool import convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A picture of a blue left half and a yellow right half; the digit 1 and a
# click on the left half lead from shot to shot.
make_choice_disc "$work"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
cd "$work/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" "$bin/qvxplay" --exit-on-end --build=4.31 --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowsize --sync \$win 1280 800
waitshot() { for i in \$(seq 1 200); do grep -aq "Shot = \$1" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done; sleep 0.5; }
waitshot START.SHT
xdotool windowactivate --sync \$win 2>/dev/null || xdotool windowfocus --sync \$win
xdotool key --window \$win 1
waitshot ONE.SHT
# The hot spot is the left half of the picture: in a 1280 x 800 window the
# 4:3 picture is 1066 x 800 from x = 107.
xdotool mousemove --window \$win 300 400
sleep 0.3
xdotool click --window \$win 1
waitshot LEFT.SHT
import -window \$win "$work/shot.png"
xdotool key --window \$win ctrl+Escape
DRIVE
run_drive "$work/drive.sh" "$work" 1600x1000

fail=0
log="$work/c/QVXEXEC.LOG"
shots=$(grep -a -o 'Shot = [A-Z]*\.SHT' "$log" | tr '\n' ' ' || true)
if [ "$shots" != "Shot = START.SHT Shot = ONE.SHT Shot = LEFT.SHT " ]; then
  echo "FAIL: shots taken were: $shots"; cat "$work/out.txt"; fail=1
fi
grep -q "User Aborted." "$work/out.txt" || { echo "FAIL: Ctrl+Esc did not end the player"; fail=1; }
# The picture area (not black) must be 4:3: 1066 x 800 in the 1280 x 800 window.
geom=$(convert "$work/shot.png" -fuzz 5% -trim -format '%w %h' info:)
read -r w h <<<"$geom"
if [ "$h" -lt 780 ] || [ $((w * 3)) -lt $((h * 4 - 12)) ] || [ $((w * 3)) -gt $((h * 4 + 12)) ]; then
  echo "FAIL: the picture is ${w}x${h} in the window, not 4:3"; fail=1
fi
[ $fail -eq 0 ] && echo "window test: picture ${w}x${h}, shots: $shots"
exit $fail
