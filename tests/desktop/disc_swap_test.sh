#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Ctrl+F4 in a real window (Xvfb) changes the disc image in drive D:: the
# player on disc image one presses on to a shot that only image two holds.
#   disc_swap_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
for tool in xvfb-run xdotool xorriso convert; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
steps=$(cd "$(dirname "$0")" && pwd)/window_steps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/one/TORVA1" "$work/two/TORVA1"
cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"

convert -size 320x200 xc:navy "PNG24:$work/pic.png"
cat >"$work/start.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
event digit 1 { avenue goto "ONE.SHT" { chance 1 } }
SHOT
cat >"$work/one.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
SHOT
for d in one two; do
  "$bin/qvxtool" ilbm encode "$work/pic.png" "$work/$d/TORVA1/PIC.LBM" --planes 4 >/dev/null
  "$bin/qvxtool" shot compile "$work/start.txt" "$work/$d/TORVA1/START.SHT"
done
"$bin/qvxtool" shot compile "$work/one.txt" "$work/two/TORVA1/ONE.SHT"
xorriso -as mkisofs -quiet -V SWAP1 -o "$work/one.iso" "$work/one" >/dev/null 2>&1
xorriso -as mkisofs -quiet -V SWAP2 -o "$work/two.iso" "$work/two" >/dev/null 2>&1

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
. "$steps"
cd "$work/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" "$bin/qvxplay" --build=4.31 \
  --drive=D:"$work/one.iso","$work/two.iso" -- -P TORVA1/ >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
waitshot START.SHT
xdotool windowactivate --sync \$win 2>/dev/null || xdotool windowfocus --sync \$win
xdotool key --window \$win ctrl+F4
sleep 0.5
xdotool key --window \$win 1
waitshot ONE.SHT
quit_player \$pid \$win
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh"

fail=0
grep -q "Volume: SWAP1" "$work/out.txt" || { echo "FAIL: the player did not see image one"; fail=1; }
shots=$(grep -a -o 'Shot = [A-Z]*\.SHT' "$work/c/QVXEXEC.LOG" | tr '\n' ' ' || true)
if [ "$shots" != "Shot = START.SHT Shot = ONE.SHT " ]; then
  echo "FAIL: shots taken were: $shots"; cat "$work/out.txt"; fail=1
fi
if grep -aq "Error opening shot" "$work/c/QVXEXEC.LOG"; then
  echo "FAIL: ONE.SHT was not read from image two"; fail=1
fi
[ $fail -eq 0 ] && echo "disc swap test: $shots"
exit $fail
