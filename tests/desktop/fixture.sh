# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the desktop tests (with $bin set).

# The drivers' shared steps (until_true, gone, waitshot, quit_player).
window_steps=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_steps.sh
export window_steps

# Skips the test (exit 77) unless every tool named is installed.
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# Finishes a drive script, whose player's process id is in $pid: waits up to
# 20 s for the player to end (writing "hung" in DIR if it does not), stops it,
# and runs the script under Xvfb on a screen of SIZE (1366x768).
#   run_drive SCRIPT DIR SIZE
run_drive() {
  cat >>"$1" <<END
. "$window_steps"
until_true 20 gone \$pid || echo running >"$2/hung"
kill \$pid 2>/dev/null || true
wait \$pid || true
END
  chmod +x "$1"
  xvfb-run -a -s "-screen 0 ${3}x24" "$1"
}

# A one-shot disc in WORK/d/TORVA1 (its picture a blue left half and a yellow
# right half, a 440 Hz tone playing) and the banks in WORK/c.
#   make_disc WORK
make_disc() {
  local work=$1
  mkdir -p "$work/c" "$work/d/TORVA1"
  cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"
  convert -size 320x200 xc:yellow -fill blue -draw "rectangle 0,0 159,199" "PNG24:$work/pic.png"
  "$bin/qvxtool" ilbm encode "$work/pic.png" "$work/d/TORVA1/PIC.LBM" --planes 4 >/dev/null
  sox -D -n -r 11025 -b 8 -c 1 -t 8svx "$work/d/TORVA1/HUM.8SV" synth 5 sine 440 gain -n -6
  cat >"$work/start.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
sample { file "HUM.8SV" command stop type load loops 0 }
SHOT
  "$bin/qvxtool" shot compile "$work/start.txt" "$work/d/TORVA1/START.SHT"
}

# The share of a picture's pixels in a region that are white (the host's text):
#   white_share IMAGE WxH+X+Y
white_share() {
  convert "$1" -crop "$2" +repage -fx '(r>0.75&&g>0.75&&b>0.75)?1:0' -format '%[fx:mean]' info:
}

# RMS level of a stretch of raw 16-bit stereo 44100 Hz sound:
#   raw_rms FILE START_SECONDS LENGTH_SECONDS
raw_rms() {
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n trim "$2" "$3" stat 2>&1 |
    awk '/RMS +amplitude/ {print $3}'
}

# A disc in WORK/d/TORVA1 where the digit 1 goes from START.SHT to ONE.SHT
# and a click on the left half from there to LEFT.SHT, and the banks in WORK/c.
#   make_choice_disc WORK
make_choice_disc() {
  local work=$1 s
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
}

# WORK/drive.sh WORK BIN NAME STEPS: plays the choice disc (or the discs of
# $DISCS) in a 1280 x 800 window, settings and data in WORK/NAME/; opens the
# menu with F10, runs STEPS (with `keys KEY...` and $win), then sends the
# digit 1 and a click on the left half, ends the game and closes the last
# screen with F10 (WORK/NAME/hung when it stays).
#   make_menu_driver WORK
make_menu_driver() {
cat >"$1/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1 bin=$2 way=$3 steps=$4
. "$window_steps"
mkdir -p "$work/$way/c" && cp "$work/c/"*.bnk "$work/$way/c/" && cd "$work/$way/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/$way/cfg" XDG_DATA_HOME="$work/$way/data" \
  "$bin/qvxplay" --build=4.31 --drive=D:"${DISCS:-$work/d}"@TORVA1 -- -P TORVA1/ >"$work/$way/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowsize --sync $win 1280 800
keys() { xdotool key --delay 150 --window $win "$@" 2>/dev/null; sleep 0.4; }
waitshot() { until_true 30 grep -aq "Shot = $1" QVXEXEC.LOG 2>/dev/null; }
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
until_true 20 gone $pid || echo running >"$work/$way/hung"
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$1/drive.sh"
}
