#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qvx-play started as the desktop entry starts it (no discs, standard error
# not a terminal) in a real window under Xvfb with a window manager:
#   1. the launcher opens; the three demo images dropped on it install the
#      demo (the installer's route scripted) and play it, and where the
#      discs were is remembered with the title picture;
#   2. a second start lists the installed demo and plays it with one key;
#   3. an unrelated disc image dropped on it is refused with a message.
# Drops are pushed as SDL's own drop events (xdotool cannot drag files).
# With KEEP_SHOTS=DIR the launcher's screenshots are kept there.
#   launcher_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
src=$(cd "$(dirname "$0")/../.." && pwd)
for tool in xvfb-run xdotool openbox xorriso import; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
iso=$build/demo/iso
[ -f "$iso/QVXDEMO3.iso" ] || { echo "skipped: the demo's disc images were not made"; exit 77; }
work=$(mktemp -d)
keep() { echo "launcher test: kept $work"; }
trap 'if [ $? -eq 0 ]; then rm -rf "$work"; else keep; fi' EXIT

# The route of disc one stays on the title for three seconds, then ends the game.
cat >"$work/title.txt" <<'EOF'
0    wait shot START.SHT
+180 click 160 122
+60  quit
EOF
mkdir -p "$work/other/README"
echo "not a game" >"$work/other/README/TEXT.TXT"
xorriso -report_about SORRY -as mkisofs -quiet -V PHOTOS -o "$work/other.iso" "$work/other" 2>/dev/null

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -u
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/cfg" SDL_AUDIODRIVER=dummy
openbox >/dev/null 2>&1 &
sleep 0.5
cd "$work"
# The program as the desktop entry names it, started with no files.
entry=\$(sed -n 's/^Exec=\\(.*\\) %F\$/\\1/p' "$src/dist/net.qvx.Player.desktop")
play() { # log [extra env...]
  local log=\$1; shift
  env "\$@" $bin/\$entry --install-script="$src/demo/routes/install.txt" \
    --disc-scripts="$work/title.txt" --exit-on-end >"$work/\$log.out" 2>"$work/\$log.err" </dev/null &
  echo \$!
}
shot() { sleep 1; import -window root "$work/\$1.png"; }
waitfor() { # seconds test...
  local n=\$((\$1 * 10)); shift
  for i in \$(seq 1 \$n); do "\$@" && return 0; sleep 0.1; done; return 1
}

# 1. The first start: the demo's images dropped on the launcher.
pid=\$(QVX_LAUNCHER_TEST_DROP="$iso/QVXDEMO1.iso
$iso/QVXDEMO2.iso
$iso/QVXDEMO3.iso" play first)
waitfor 200 test ! -e /proc/\$pid && echo done >"$work/first.ended"
kill \$pid 2>/dev/null

# 2. The second start: the launcher lists the game; Enter plays it.
pid=\$(play second)
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
shot launcher-games
xdotool windowactivate --sync \$win 2>/dev/null || xdotool windowfocus --sync \$win
# Pressed again while the launcher is still up (a busy machine may draw its
# first frame late); the key goes to the launcher's window only.
for i in \$(seq 1 20); do
  xdotool key --window \$win Return 2>/dev/null || break
  sleep 1
  xdotool getwindowname \$win >/dev/null 2>&1 || break
done
waitfor 60 test ! -e /proc/\$pid && echo done >"$work/second.ended"
kill \$pid 2>/dev/null

# 3. A disc of something else.
pid=\$(QVX_LAUNCHER_TEST_DROP="$work/other.iso" play other)
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
waitfor 20 grep -q "not a disc of the game" "$work/other.err"
shot launcher-refused
xdotool key --window \$win Escape 2>/dev/null || kill \$pid
waitfor 20 test ! -e /proc/\$pid
kill \$pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1280x960x24" "$work/drive.sh"

fail=0
game=$work/data/qvx/games/QVXDEMO
check() { "${@:2}" || { echo "FAIL: $1"; fail=1; }; }
check "the first start did not end" test -f "$work/first.ended"
check "the dropped discs were not installed: $(tail -3 "$work/first.err")" test -f "$game/GAMES/TORVA/DISK1.BAT" -o -n "$(find "$game" -iname DISK1.BAT 2>/dev/null)"
check "the first start did not install" grep -q "installing QVXDEMO" "$work/first.out"
check "where the discs were is not remembered" grep -q "QVXDEMO3.iso" "$game/.qvx-discs"
check "no title picture was taken" test -s "$game/.qvx-title.png"
check "the second start did not end" test -f "$work/second.ended"
check "the second start installed again" bash -c "! grep -q installing '$work/second.out'"
check "the second start failed: $(tail -3 "$work/second.err")" bash -c "! grep -qi 'error\|missing' '$work/second.err'"
check "an unrelated disc got no message" grep -q "other.iso is not a disc of the game" "$work/other.err"
if [ -n "${KEEP_SHOTS:-}" ]; then
  mkdir -p "$KEEP_SHOTS"
  cp "$work"/launcher-*.png "$KEEP_SHOTS/"
fi
[ $fail -eq 0 ] && echo "launcher test: dropped discs installed and played; the second start played in one step; a foreign disc refused"
exit $fail
