#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's own keys in a real window under Xvfb on a 1366 x 768 screen:
# the title and the first window's size; F9's message drawn over the picture
# and absent from --capture-frames; volume (Ctrl+Down) measured on SDL's disk
# audio output while --capture-audio keeps its level; Pause darkens the
# picture and stops virtual time and sound; the last screen stays after
# Ctrl+Esc with the host's line and closes on a key.
#   host_keys_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool xprop import convert sox soxi
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
make_disc "$work"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
. "$window_steps"
cd "$work/c"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" XDG_CONFIG_HOME="$work/cfg" \
XDG_DATA_HOME="$work/data" "$bin/qvxplay" --build=4.31 --drive=D:"$work/d"@TORVA1 \
  --capture-frames="$work/frames" --capture-audio="$work/cap.wav" -- -P TORVA1/ >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
until_true 30 grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null || true
sleep 1
xprop -id \$win _NET_WM_NAME >"$work/title.txt"
xdotool getwindowgeometry \$win >"$work/geometry.txt"
xdotool windowfocus --sync \$win 2>/dev/null || true
import -window \$win "$work/plain.png"
xdotool key --window \$win F9
sleep 0.3
import -window \$win "$work/message.png"
sleep 1.5
stat -c %s "$work/out.raw" >"$work/size0"
for i in 1 2 3 4 5; do xdotool key --window \$win ctrl+Down; done
sleep 1.5
stat -c %s "$work/out.raw" >"$work/size1"
xdotool key --window \$win Pause
sleep 0.5
import -window \$win "$work/paused.png"
sleep 1.5
stat -c %s "$work/out.raw" >"$work/size2"
xdotool key --window \$win space
sleep 1
xdotool key --window \$win ctrl+Escape
sleep 1
import -window \$win "$work/last.png"
kill -0 \$pid 2>/dev/null && echo running >"$work/stayed"
xdotool key --window \$win space
DRIVE
run_drive "$work/drive.sh" "$work" 1366x768

fail=0
bad() { echo "FAIL: $*"; fail=1; }
title=$(sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' "$work/title.txt")
[ "$title" = "QVX — TORVA1" ] || bad "the title is $(cat "$work/title.txt")"
grep -q "Geometry: 640x480" "$work/geometry.txt" || bad "first window: $(cat "$work/geometry.txt")"

# F9 answers on screen, drawn over the top of the picture, and in no captured frame.
w=$(white_share "$work/message.png" 320x40+160+0)
p=$(white_share "$work/plain.png" 320x40+160+0)
awk -v w="$w" -v p="$p" 'BEGIN { exit !(w > 0.01 && p == 0) }' || bad "no message on screen ($w, before $p)"
for f in "$work"/frames/*.png; do
  s=$(white_share "$f" 200x30+60+0)
  awk -v s="$s" 'BEGIN { exit !(s == 0) }' || bad "the message is in the captured frame $f"
done

# Volume: 50% after five steps down, in what the device played; the
# capture's level stays.
s0=$(cat "$work/size0"); s1=$(cat "$work/size1"); s2=$(cat "$work/size2")
t0=$(awk -v b="$s0" 'BEGIN { print b / 176400 }')
t1=$(awk -v b="$s1" 'BEGIN { print b / 176400 }')
t2=$(awk -v b="$s2" 'BEGIN { print b / 176400 }')
before=$(raw_rms "$work/out.raw" "$(awk -v t="$t0" 'BEGIN { print t - 1 }')" 0.8)
after=$(raw_rms "$work/out.raw" "$(awk -v t="$t1" 'BEGIN { print t - 0.8 }')" 0.6)
awk -v a="$after" -v b="$before" 'BEGIN { r = a / b; exit !(r > 0.35 && r < 0.65) }' ||
  bad "volume 50% gave $after against $before"
cap_first=$(sox "$work/cap.wav" -n trim 1.8 0.6 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
cap_len=$(soxi -D "$work/cap.wav")
cap_last=$(sox "$work/cap.wav" -n trim "$(awk -v l="$cap_len" 'BEGIN { print l - 2.2 }')" 0.8 stat 2>&1 |
  awk '/RMS +amplitude/ {print $3}')
awk -v a="$cap_first" -v b="$cap_last" 'BEGIN { r = a / b; exit !(r > 0.85 && r < 1.15) }' ||
  bad "the capture's level changed with the volume: $cap_first, then $cap_last"

# Pause: silence out of the device, a darker picture, and virtual time
# standing still (the capture is shorter than the device's output by the pause).
paused=$(raw_rms "$work/out.raw" "$(awk -v t="$t1" 'BEGIN { print t + 0.7 }')" 1)
awk -v p="$paused" 'BEGIN { exit !(p < 0.001) }' || bad "sound went on in the pause ($paused)"
dark=$(convert "$work/paused.png" -colorspace gray -format '%[fx:mean]' info:)
light=$(convert "$work/plain.png" -colorspace gray -format '%[fx:mean]' info:)
awk -v d="$dark" -v l="$light" 'BEGIN { exit !(d < l * 0.7) }' || bad "the pause is not darkened ($dark, $light)"
out_len=$(awk -v b="$(stat -c %s "$work/out.raw")" 'BEGIN { print b / 176400 }')
gap=$(awk -v o="$out_len" -v c="$cap_len" 'BEGIN { print o - c }')
awk -v g="$gap" -v p="$(awk -v a="$t2" -v b="$t1" 'BEGIN { print a - b }')" \
  'BEGIN { exit !(g > p - 0.5 && g < p + 2) }' || bad "virtual time ran in the pause (gap ${gap}s)"

# The last screen stays with the host's line at the bottom, and a key closes it.
[ -f "$work/stayed" ] || bad "the window closed with the program"
[ -f "$work/hung" ] && bad "a key did not close the last screen"
grep -q "User Aborted." "$work/out.txt" || bad "Ctrl+Esc did not end the player"
footer=$(white_share "$work/last.png" 400x60+120+400)
awk -v s="$footer" 'BEGIN { exit !(s > 0.005) }' || bad "no line at the bottom of the last screen ($footer)"
[ $fail -eq 0 ] && echo "host keys: title '$title', volume $after/$before, pause gap ${gap}s"
exit $fail
