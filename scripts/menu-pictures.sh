#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures of the in-game menu's pages for docs/desktop.md, at 320 x 240 and
# 1920 x 1080, over the demo's keypad-mode shot with slot 1 saved.
#   scripts/menu-pictures.sh [BUILD_DIR]   (writes docs/images/menu-*.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$root/docs/images
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/route.txt" <<'ROUTE'
0    wait shot START.SHT
+62  click 160 122
+0   wait shot MODES1.SHT
+112 key Enter
ROUTE
cat >"$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
w=$1 h=$2 out=$3 work=$4 root=$5
log=$work/demo/c/GAMES/TORVA/QVXEXEC.LOG
SDL_AUDIODRIVER=dummy "$root/demo/play.sh" --tour --build=4.31 --script="$work/route.txt" >"$work/out.txt" 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --class '^qvx$' | head -1)
xdotool windowmove --sync $win 0 0; xdotool windowsize --sync $win $w $h
xdotool windowactivate --sync $win 2>/dev/null || xdotool windowfocus --sync $win
for i in $(seq 1 300); do grep -aq MODES2.SHT "$log" 2>/dev/null && break; sleep 0.1; done
sleep 1
keys() { xdotool key --delay 120 --window $win "$@"; sleep 0.6; }
shot() { import -window root "PNG24:$out/menu-$1-${w}x$h.png"; }
keys F10 Down Return Down Down Return  # slot 1 saved
keys Escape Escape F10; shot main
keys Down Return; shot save
keys Escape Down Down Return; shot load
keys Escape Down Down Down Return; shot options
keys Escape Down Down Down Down Return; shot keys
keys Escape Down Down Down Down Down Return; shot discs
keys Escape Down Down Down Down Down Down Return; shot quit
keys Escape Escape ctrl+Escape
sleep 1; kill $pid 2>/dev/null; wait $pid 2>/dev/null
true
DRIVE
chmod +x "$work/drive.sh"
for size in 320x240 1920x1080; do
  w=${size%x*} h=${size#*x}
  rm -rf "$work/cfg" "$work/data" "$work/demo"
  mkdir -p "$work/cfg/qvx"
  printf '[window]\nsize = %sx%s\n' "$w" "$h" >"$work/cfg/qvx/qvx.ini"
  XDG_CONFIG_HOME=$work/cfg XDG_DATA_HOME=$work/data QVX_BUILD_DIR=$build QVX_DEMO_WORK=$work/demo \
    xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$work/drive.sh" "$w" "$h" "$out" "$work" "$root"
done
ls -l "$out"/menu-*.png
