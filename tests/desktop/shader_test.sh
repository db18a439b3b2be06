#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shaders in a real window under Xvfb (OpenGL through Mesa): crt draws
# scan lines (rows of the picture alternate dark and light) and a curve
# (the corners black), its brightness kept; sharp-bilinear draws the
# picture as sharp scaling does. F12 saves the picture unfiltered, unless
# --screenshot=shown, which saves it as the window shows it.
#   shader_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool import convert
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_disc "$work"

cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1 bin=$2 shader=$3 shot=$4
out=$work/$shader-$shot
mkdir -p "$out"
cd "$work/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/cfg" XDG_DATA_HOME="$out/data" "$bin/qvxplay" \
  --shader=$shader --screenshot=$shot --build=4.31 --drive=D:"$work/d"@TORVA1 \
  -- -P TORVA1/ >"$out/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowsize --sync $win 960 720
# The pointer at the window's middle, where the game's pointer starts: the
# same picture whether or not the game sees it move.
xdotool mousemove --sync --window $win 480 360
for i in $(seq 1 300); do grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done
# The shot's picture (half grey on average) is up once the window shows it; a
# busy machine takes longer than an idle one.
for i in $(seq 1 40); do
  sleep 0.5
  import -window $win "$out/window.png"
  awk -v m="$(convert "$out/window.png" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.2) }' && break
done
sleep 0.5
xdotool key --window $win F12; sleep 0.5
xdotool key --window $win ctrl+Escape; sleep 0.5; xdotool key --window $win space
for i in $(seq 1 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"

fail=0
bad() { echo "FAIL: $*"; fail=1; }
mean() { convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:mean]' info:; }
# The spread of the row means of a column of the picture (scan lines: high).
rows() {
  convert "$1" -crop "$2" +repage -colorspace gray -scale '1x100%!' -format '%[fx:standard_deviation]' info:
}
for run in none:aspect crt:aspect crt:shown sharp-bilinear:aspect; do
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work" "$bin" "${run%:*}" "${run#*:}"
done
grep -h "qvx: No" "$work"/*/out.txt && bad "a shader could not be made"
plain=$work/none-aspect/window.png crt=$work/crt-aspect/window.png
# A piece of the yellow half, away from the pointer and the edges.
piece=200x200+640+100
awk -v s="$(rows "$crt" $piece)" 'BEGIN { exit !(s > 0.05) }' || bad "crt: no scan lines ($(rows "$crt" $piece))"
awk -v s="$(rows "$plain" $piece)" 'BEGIN { exit !(s < 0.01) }' || bad "none: rows differ ($(rows "$plain" $piece))"
awk -v a="$(mean "$crt" $piece)" -v b="$(mean "$plain" $piece)" 'BEGIN { exit !(a > b * 0.8 && a < b * 1.1) }' ||
  bad "crt: brightness $(mean "$crt" $piece) against $(mean "$plain" $piece)"
awk -v c="$(mean "$crt" 6x6+0+0)" 'BEGIN { exit !(c < 0.05) }' || bad "crt: the corner is not curved away"
compare -metric AE -fuzz 8% "$plain" "$work/sharp-bilinear-aspect/window.png" null: 2>"$work/ae" ||
  awk '{ exit !($1 < 960 * 720 / 50) }' "$work/ae" || bad "sharp-bilinear differs from sharp in $(cat "$work/ae") pixels"
# F12: unfiltered unless shown.
shot() { ls "$work/$1"/data/qvx/screenshots/*.png 2>/dev/null | head -1; }
[ "$(identify -format %wx%h "$(shot crt-aspect)")" = 1280x960 ] || bad "crt: F12 was not the plain 4:3 picture"
compare -metric AE "$(shot none-aspect)" "$(shot crt-aspect)" null: 2>/dev/null || bad "crt: F12 was filtered"
[ "$(identify -format %wx%h "$(shot crt-shown)")" = 960x720 ] || bad "crt shown: F12 is $(identify -format %wx%h "$(shot crt-shown)")"
awk -v s="$(rows "$(shot crt-shown)" $piece)" 'BEGIN { exit !(s > 0.05) }' || bad "crt shown: F12 has no scan lines"
[ $fail -eq 0 ] && echo "shaders: crt rows $(rows "$crt" $piece), sharp-bilinear as sharp, F12 plain and shown"
if [ $fail -ne 0 ]; then KEEP=1; echo "kept in $work"; fi
exit $fail
