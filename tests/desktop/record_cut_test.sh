#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A recording from the window cut short still plays, under Xvfb: when the X
# connection is lost (xdotool windowkill) the player ends in order and
# finishes the file; after kill -9 the file plays to within a second of the
# cut. On the last screen Ctrl+F12 stops the recording, as in the game, and
# takes no screenshot.
#   record_cut_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool sox ffprobe
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_disc "$work"

# drive.sh CASE: starts a recording, waits 4 s, then cuts it the CASE's way;
# writes the seconds between Ctrl+F12 and the cut into CASE/cut.
cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1 bin=$2 case=$3
. "$window_steps"
mkdir -p "$work/$case/c" && cp "$work/c/"*.bnk "$work/$case/c/" && cd "$work/$case/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/$case/cfg" XDG_DATA_HOME="$work/$case/data" \
  "$bin/qvxplay" --no-pause-on-focus-loss --build=4.31 --drive=D:"$work/d"@TORVA1 \
  -- -P TORVA1/ >"$work/$case/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
until_true 30 grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null
sleep 0.5
xdotool key --window $win ctrl+F12
start=$(date +%s.%N)
sleep 4
cut=$(date +%s.%N)
case $case in
  windowkill) xdotool windowkill $win ;;
  kill9) kill -KILL $pid ;;
  last)
    xdotool key --window $win ctrl+Escape; sleep 1
    xdotool key --window $win ctrl+F12; sleep 1
    xdotool key --window $win space ;;
esac
awk -v a="$start" -v b="$cut" 'BEGIN { print b - a }' >"$work/$case/cut"
until_true 20 gone $pid || echo running >"$work/$case/hung"
kill -KILL $pid 2>/dev/null
wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"

fail=0
bad() { echo "FAIL: $*"; fail=1; }
# The end of the last packet of either stream, in seconds.
plays_to() {
  { ffprobe -v quiet -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" || true; } |
    awk -F, '$1 != "" { e = $1 + ($2 == "" ? 0 : $2); if (e > m) m = e } END { print m + 0 }'
}
for case in windowkill kill9 last; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work" "$bin" "$case"
  file=$work/$case/data/qvx/recordings/qvx-0001.mkv
  [ -s "$file" ] || { bad "$case: no recording ($(cat "$work/$case/out.txt"))"; continue; }
  [ -f "$work/$case/hung" ] && bad "$case: the player did not end"
  played=$(plays_to "$file")
  cut=$(cat "$work/$case/cut")
  awk -v p="$played" -v c="$cut" 'BEGIN { exit !(p > c - 1) }' ||
    bad "$case: cut after ${cut}s, the file plays ${played}s"
  echo "$case: cut after ${cut}s, plays ${played}s"
done
grep -q "connection to the display was lost" "$work/windowkill/out.txt" ||
  bad "windowkill: no word of the lost display: $(cat "$work/windowkill/out.txt")"
grep -q "User Aborted." "$work/windowkill/out.txt" || bad "windowkill: the game did not end in order"
grep -q "Recording saved: qvx-0001.mkv" "$work/windowkill/out.txt" && bad "windowkill: saved twice?"
ffprobe -v error -show_entries format=duration "$work/windowkill/data/qvx/recordings/qvx-0001.mkv" |
  grep -q "duration=[0-9]" || bad "windowkill: the file was not finished"
grep -q "Recording saved: qvx-0001.mkv" "$work/last/out.txt" ||
  bad "last screen: Ctrl+F12 did not stop the recording"
[ -d "$work/last/data/qvx/screenshots" ] && bad "last screen: Ctrl+F12 took a screenshot"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
