#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player in a real window under Xvfb, waiting for an avenue's sample that
# loops for ever: a signal (what the desktop sends when a session ends, or
# Ctrl+C in the terminal) ends it at once through its own exit, "User Aborted."
#   quit_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
for tool in xvfb-run xdotool sox; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d/TORVA1"
cp "$bin/../banks/melodic.bnk" "$bin/../banks/drum.bnk" "$work/c/"

convert -size 320x200 xc:navy "PNG24:$work/pic.png"
"$bin/qvxtool" ilbm encode "$work/pic.png" "$work/d/TORVA1/PIC.LBM" --planes 4 >/dev/null
sox -D -n -r 8000 -b 16 -c 1 "$work/loop.wav" synth 0.5 sine 300
"$bin/qvxtool" 8svx encode "$work/loop.wav" "$work/d/TORVA1/LOOP.8SV" --rate=8000 >/dev/null
cat >"$work/start.txt" <<'SHOT'
backdrop { file "PIC.LBM" } input { mode pointer }
event digit 1 { avenue goto "START.SHT" { chance 1
    sample { file "LOOP.8SV" command stop type load loops 0 } } }
SHOT
"$bin/qvxtool" shot compile "$work/start.txt" "$work/d/TORVA1/START.SHT"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
cd "$work/c"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" "$bin/qvxplay" --build=4.31 --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
for i in \$(seq 1 200); do grep -aq "Graphic: PIC.LBM" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done
sleep 0.5
xdotool windowactivate --sync \$win 2>/dev/null || xdotool windowfocus --sync \$win
xdotool key --window \$win 1
for i in \$(seq 1 100); do grep -aq "Wait for sample" QVXEXEC.LOG 2>/dev/null && break; sleep 0.1; done
sleep 1
kill -TERM \$pid
ended=no
for i in \$(seq 1 50); do kill -0 \$pid 2>/dev/null || { ended=yes; break; }; sleep 0.1; done
echo "\$ended" >"$work/ended.txt"
kill -KILL \$pid 2>/dev/null || true
wait \$pid && echo 0 >"$work/status.txt" || echo \$? >"$work/status.txt"
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh"

fail=0
grep -aq "Wait for sample" "$work/c/QVXEXEC.LOG" || { echo "FAIL: the avenue's sample never started"; fail=1; }
[ "$(cat "$work/ended.txt")" = yes ] || { echo "FAIL: the player did not end on the signal"; fail=1; }
[ "$(cat "$work/status.txt")" = 0 ] || { echo "FAIL: exit status $(cat "$work/status.txt")"; fail=1; }
grep -q "User Aborted." "$work/out.txt" || { echo "FAIL: no orderly exit"; cat "$work/out.txt"; fail=1; }
[ $fail -eq 0 ] && echo "quit test: the waiting player ended on the signal"
exit $fail
