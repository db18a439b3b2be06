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

# drive.sh WM: F11, F11, then the window made 60 x 40; geometries and
# screenshots into WORK/WM/.
cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1 bin=$2 wm=$3
out=$work/$wm
mkdir -p "$out"
if [ "$wm" = openbox ]; then
  openbox --config-file /dev/null >/dev/null 2>&1 &
  wmpid=$!
  for i in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
fi
cd "$work/c"
run() {
  SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/cfg" "$bin/qvxplay" --build=4.31 \
    --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >"$out/$1.txt" 2>&1 &
  pid=$!
  win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
  for i in $(seq 1 100); do grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
  xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
}
geometry() { xdotool getwindowgeometry $win | sed -n 's/.*Geometry: //p' >"$out/$1"; }
end() {
  xdotool key --window $win ctrl+Escape; sleep 0.5; xdotool key --window $win space 2>/dev/null
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
}
run first
geometry before
xdotool key --window $win F11; sleep 1.5
geometry full
import -window root "$out/full.png"
xdotool key --window $win F11; sleep 1.5
geometry back
import -window $win "$out/back.png"
xdotool windowsize $win 60 40; sleep 1.5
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
# The share of yellow pixels (the picture's right half) in an image.
yellow() { convert "$1" -fx '(r>0.7&&g>0.7&&b<0.3)?1:0' -format '%[fx:mean]' info:; }
for wm in none openbox; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work" "$bin" "$wm"
  o=$work/$wm
  [ "$(cat "$o/full")" = 1024x768 ] || bad "$wm: fullscreen is $(cat "$o/full")"
  y=$(yellow "$o/full.png")
  awk -v y="$y" 'BEGIN { exit !(y > 0.45 && y < 0.55) }' || bad "$wm: the fullscreen picture is cut ($y yellow)"
  [ "$(cat "$o/back")" = "$(cat "$o/before")" ] || bad "$wm: back from fullscreen at $(cat "$o/back"), not $(cat "$o/before")"
  y=$(yellow "$o/back.png")
  awk -v y="$y" 'BEGIN { exit !(y > 0.45 && y < 0.55) }' || bad "$wm: the picture back in the window is cut ($y yellow)"
  [ "$(cat "$o/small")" = 320x240 ] || bad "$wm: made 60x40, the window is $(cat "$o/small")"
  grep -q "^size = 320x240" "$o/cfg/qvx/qvx.ini" || bad "$wm: kept $(grep size "$o/cfg/qvx/qvx.ini")"
  [ "$(cat "$o/again")" = 320x240 ] || bad "$wm: the next start is $(cat "$o/again")"
  grep -q "qvx:.*qvx.ini" "$o/second.txt" && bad "$wm: the next start warned: $(grep qvx: "$o/second.txt")"
done
[ $fail -eq 0 ] && echo "window size: fullscreen and back with and without openbox, 320x240 at least"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
