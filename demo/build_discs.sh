#!/usr/bin/env bash
# Builds the three disc folders of the demo movie from its sources:
#   build_discs.sh QVXTOOL DEMO_GEN SOURCE_DIR OUT_DIR INSTALL_DISC
# OUT_DIR/work holds the generated PNG, WAV and note lists; the discs are
# OUT_DIR/disc1/TORVA1, OUT_DIR/disc2/TORVA2 and OUT_DIR/disc3/TORVA3.
# Disc one also carries the installer's files (INSTALL_DISC, built from
# demo/installer/), so the installer runs from it.
set -euo pipefail
tool=$1 gen=$2 src=$3 out=$4 inst=$5
work=$out/work
rm -rf "$out/disc1" "$out/disc2" "$out/disc3"
mkdir -p "$work" "$out/disc1/TORVA1" "$out/disc2/TORVA2" "$out/disc3/TORVA3"
d1=$out/disc1/TORVA1 d2=$out/disc2/TORVA2 d3=$out/disc3/TORVA3
q() { "$tool" "$@" >/dev/null; }

"$gen" "$work"

# Pictures in every mode.
for p in TITLE1 KEYS MODES1 MODES2 MODES3 END1; do q ilbm encode "$work/$p.png" "$d1/$p.LBM"; done
q ilbm encode "$work/HAM1.png" "$d1/HAM1.LBM" --ham
q ilbm encode "$work/HAM2.png" "$d1/HAM2.LBM" --ham
for p in TITLE2 GAME2 GAME5 GAME7 END2; do q ilbm encode "$work/$p.png" "$d2/$p.LBM"; done
for p in TITLE3 FINAL1 FINAL2; do q ilbm encode "$work/$p.png" "$d3/$p.LBM"; done

# Animations.
q anim encode "$work"/LAMP{0..7}.png "$d1/LAMP.ANM" --fps 6
q anim encode "$work"/WHEEL{0..5}.png "$d1/WHEEL.ANM" --fps 6

# Streams: their sources name the generated frames, so they are encoded there.
cp "$src/streams/sunrise.txt" "$src/streams/cameras.txt" "$work/"
q nxl encode "$work/sunrise.txt" "$d1/SUNRISE.NXL"
q nxl encode "$work/cameras.txt" "$d2/CAMERAS.NXL"

# Samples and songs. The welcome is spoken by espeak-ng when it is there,
# else the chime stands in for it.
if command -v espeak-ng >/dev/null 2>&1 &&
  espeak-ng -v en -s 160 -w "$work/welcome.wav" "Welcome to the demo. Click play." 2>/dev/null; then
  :
else
  cp "$work/chime.wav" "$work/welcome.wav"
fi
q 8svx encode "$work/welcome.wav" "$d1/WELCOME.8SV" --name=welcome
for s in click chime buzz whoosh; do
  q 8svx encode "$work/$s.wav" "$d1/${s^^}.8SV" --name="$s"
done
q midi make "$work/title.txt" "$d1/TITLE.MID"
q midi make "$work/calm.txt" "$d2/CALM.MID"
q midi make "$work/finale.txt" "$d3/FINALE.MID"

# Shots.
for n in 1 2 3; do
  dst=$out/disc$n/TORVA$n
  for s in "$src/disc$n"/*.txt; do
    b=$(basename "$s" .txt)
    q shot compile "$s" "$dst/$b.SHT"
  done
done
# The installer and what it copies, at the root of disc one; its speed-test
# stream goes with the movie in TORVA1.
cp -R "$inst"/. "$out/disc1/"
touch "$out/discs.stamp"
