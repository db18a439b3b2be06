#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recording from the window under Xvfb: Ctrl+F12 starts a recording into
# $XDG_DATA_HOME/qvx/recordings/ with a red mark in the window's corner,
# Ctrl+F12 again stops it; the file has one video and one audio stream that
# ffprobe reads and ffmpeg decodes, and the mark is in none of its pictures.
#   record_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
for tool in xvfb-run xdotool import convert sox ffprobe ffmpeg; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/fixture.sh"
make_disc "$work"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
. "$window_steps"
cd "$work/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" XDG_DATA_HOME="$work/data" "$bin/qvxplay" \
  --exit-on-end --no-pause-on-focus-loss --build=4.31 --drive=D:"$work/d"@TORVA1 \
  -- -P TORVA1/ >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
until_true 30 grep -aq "Shot = START.SHT" QVXEXEC.LOG 2>/dev/null || true
sleep 1
import -window \$win "$work/before.png"
xdotool key --window \$win ctrl+F12
sleep 2.5
import -window \$win "$work/recording.png"
xdotool key --window \$win ctrl+F12
sleep 2.5
import -window \$win "$work/after.png"
xdotool key --window \$win ctrl+Escape
until_true 20 gone \$pid || true
kill \$pid 2>/dev/null || true
wait \$pid || true
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh"

fail=0
bad() { echo "FAIL: $*"; cat "$work/out.txt"; fail=1; }
file=$work/data/qvx/recordings/qvx-0001.mkv
[ -f "$file" ] || { bad "no recording in $work/data/qvx/recordings"; exit 1; }
grep -q "recording to .*qvx-0001.mkv" "$work/out.txt" || bad "no word of the recording's start"
grep -q "Recording saved: qvx-0001.mkv" "$work/out.txt" || bad "no word of the recording saved"

streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" | sort | tr '\n' ' ')
[ "$streams" = "audio video " ] || bad "the streams are: $streams"
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$file")
awk -v l="$length" 'BEGIN { exit !(l > 1.5 && l < 5) }' || bad "the recording lasts ${length}s"
ffmpeg -nostdin -v error -i "$file" -f null - || bad "ffmpeg cannot decode the file"

# The picture is blue and yellow: red is the mark, in the window's top right
# corner while it records and nowhere else.
red_share() {
  convert "$1" -crop "$2" +repage -fx '(r>0.7&&g<0.3&&b<0.3)?1:0' -format '%[fx:mean]' info:
}
corner() { red_share "$1" "$(identify -format '%[fx:w]' "$1" | awk '{ print int($1 * 0.1) }')x60+$(identify -format '%[fx:w]' "$1" | awk '{ print int($1 * 0.9) }')+0"; }
during=$(corner "$work/recording.png")
before=$(corner "$work/before.png")
after=$(corner "$work/after.png")
awk -v d="$during" -v b="$before" -v a="$after" 'BEGIN { exit !(d > 0.01 && b == 0 && a == 0) }' ||
  bad "the red mark: before $before, recording $during, after $after"
ffmpeg -nostdin -v error -i "$file" -frames:v 1 "$work/first.png"
in_file=$(red_share "$work/first.png" "$(identify -format '%wx%h+0+0' "$work/first.png")")
awk -v s="$in_file" 'BEGIN { exit !(s == 0) }' || bad "the red mark is in the recording ($in_file)"
[ $fail -eq 0 ] && echo "recording: $streams${length}s, mark $during in the window only"
exit $fail
