#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's size under Xvfb, with openbox and without a window manager:
# F11 covers the screen with the whole picture and F11 again brings the
# window back at its size; a window made 60 x 40 grows back to 320 x 240,
# that is the size kept, and the next start says nothing of the settings.
#   window_size_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool import convert openbox
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_disc "$work"

# The share of yellow pixels (the picture's right half) in an image.
yellow() { convert "$1" -fx '(r>0.7&&g>0.7&&b<0.3)?1:0' -format '%[fx:mean]' info:; }
# Whether an image shows the whole picture: half of it yellow.
whole() { awk -v y="$(yellow "$1")" 'BEGIN { exit !(y > 0.45 && y < 0.55) }'; }

# drive.sh WM: F11, F11, then the window made 60 x 40; geometries and
# screenshots into WORK/WM/.
cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
$(declare -f yellow whole)
DRIVE
cat >>"$work/drive.sh" <<'DRIVE'
set -u
work=$1 bin=$2 wm=$3
. "$window_steps"
out=$work/$wm
mkdir -p "$out"
if [ "$wm" = openbox ]; then
  openbox --config-file /dev/null >/dev/null 2>&1 &
  wmpid=$!
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; }
  until_true 30 wm_up
fi
cd "$work/c"
run() {
  SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/cfg" "$bin/qvxplay" --build=4.31 \
    --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >"$out/$1.txt" 2>&1 &
  pid=$! run=$1
  win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
  until_true 30 grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null
  sleep 0.5
  xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
}
size() { xdotool getwindowgeometry $win | sed -n 's/.*Geometry: //p'; }
geometry() { size >"$out/$1"; }
# sized SIZE: waits (up to 30 s) for the window to be SIZE.
sized() { until_true 30 test "$(size)" = "$1"; }
# drawn WINDOW FILE: shoots WINDOW into FILE until it shows the whole picture.
shoot() { import -window "$1" "$2" && whole "$2"; }
drawn() { until_true 30 shoot "$@"; }
end() {
  press_until 30 $win ctrl+Escape grep -q "User Aborted." "$out/$run.txt"
  sleep 0.5
  xdotool key --window $win space 2>/dev/null
  until_true 20 gone $pid
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
}
run first
geometry before
xdotool key --window $win F11
sized 1024x768
geometry full
drawn root "$out/full.png"
xdotool key --window $win F11
sized "$(cat "$out/before")"
geometry back
drawn $win "$out/back.png"
xdotool windowsize $win 60 40
sized 320x240
geometry small
end
run second
geometry again
end
[ -n "${wmpid:-}" ] && kill $wmpid
true
DRIVE
chmod +x "$work/drive.sh"

fail=0
bad() { echo "FAIL: $*"; fail=1; }
for wm in none openbox; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work" "$bin" "$wm"
  o=$work/$wm
  [ "$(cat "$o/full")" = 1024x768 ] || bad "$wm: fullscreen is $(cat "$o/full")"
  whole "$o/full.png" || bad "$wm: the fullscreen picture is cut ($(yellow "$o/full.png") yellow)"
  [ "$(cat "$o/back")" = "$(cat "$o/before")" ] || bad "$wm: back from fullscreen at $(cat "$o/back"), not $(cat "$o/before")"
  whole "$o/back.png" || bad "$wm: the picture back in the window is cut ($(yellow "$o/back.png") yellow)"
  [ "$(cat "$o/small")" = 320x240 ] || bad "$wm: made 60x40, the window is $(cat "$o/small")"
  grep -q "^size = 320x240" "$o/cfg/qvx/qvx.ini" || bad "$wm: kept $(grep size "$o/cfg/qvx/qvx.ini")"
  [ "$(cat "$o/again")" = 320x240 ] || bad "$wm: the next start is $(cat "$o/again")"
  grep -q "qvx:.*qvx.ini" "$o/second.txt" && bad "$wm: the next start warned: $(grep qvx: "$o/second.txt")"
done
[ $fail -eq 0 ] && echo "window size: fullscreen and back with and without openbox, 320x240 at least"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
