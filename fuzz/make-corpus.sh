#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seed corpus for the fuzz targets, made at fuzz time from the readable
# sources in the tree (the demo's shots, streams and routes) and from small
# pictures qvxtool encodes. Nothing here is committed as a binary.
#   fuzz/make-corpus.sh BUILD
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(cd "$build" && pwd)/bin/qvxtool
out=$build/corpus
mkdir -p "$out"/{shot,shot_source,nxl,nxl_source,input_script,iff,8svx,midi_text,text_font,disc_image,save_file,settings,movie_manifest}
shopt -s nullglob
for src in "$root"/demo/disc*/*.txt; do
  base=$(basename "$(dirname "$src")")_$(basename "$src" .txt)
  cp "$src" "$out/shot_source/$base.txt"
  [ -x "$tool" ] && "$tool" shot compile "$src" "$out/shot/$base.SHT" >/dev/null 2>&1
done
for src in "$root"/demo/streams/*.txt; do cp "$src" "$out/nxl_source/"; done
for src in "$root"/demo/routes/*.txt; do cp "$src" "$out/input_script/"; done
cp "$root/demo/installer/font.txt" "$out/text_font/"
cp "$root/demo/movie.ini" "$out/movie_manifest/"
printf '[sound]\nmaster = 80\nmute = off\n[window]\nscaling = sharp\nsize = 640x480\n[saves]\nquick-slot = 3\n[keys]\nK = KpPlus\n' \
  >"$out/settings/qvx.ini"
# Save files: the two magics, for the reader to grow whole files from.
printf 'QVXSAVE\032\002\000' >"$out/save_file/v2-head"
printf 'QVXSAVE\032\003\000' >"$out/save_file/v3-head"
printf 'QVXQSAV1MODES2.SHT' >"$out/save_file/v1-head"
# Small pictures and animations in each depth and compression.
if [ -x "$tool" ] && command -v convert >/dev/null; then
  tmp=$(mktemp -d)
  convert -size 32x16 gradient:red-blue -colors 16 "$tmp/a.png" 2>/dev/null &&
    convert "$tmp/a.png" -flop "$tmp/b.png" 2>/dev/null
  for planes in 1 4 8; do
    "$tool" ilbm encode "$tmp/a.png" "$out/iff/p$planes.iff" --planes "$planes" >/dev/null 2>&1
    "$tool" ilbm encode "$tmp/a.png" "$out/iff/r$planes.iff" --planes "$planes" \
      --compress none >/dev/null 2>&1
    "$tool" anim encode "$tmp/a.png" "$tmp/b.png" "$tmp/a.png" "$out/iff/a$planes.anim" \
      --planes "$planes" >/dev/null 2>&1
  done
  rm -rf "$tmp"
fi
# Small streams in both depths, with and without sound. The stream target
# reads key pairs (scan code, modifiers) first, ended by a zero byte: one seed
# of each has no keys, the other presses Enter (1Ch) and Left (4Bh).
if [ -x "$tool" ] && command -v convert >/dev/null; then
  tmp=$(mktemp -d)
  convert -size 16x8 gradient:red-blue -colors 16 "$tmp/P0.png" 2>/dev/null &&
    convert "$tmp/P0.png" -flop "$tmp/P1.png" 2>/dev/null
  command -v sox >/dev/null &&
    sox -n -r 8000 -c 1 -b 8 "$tmp/t.wav" synth 0.05 sine 440 2>/dev/null
  for depth in 4 8; do
    for snd in 0 1; do
      {
        echo "screen width 16 height 8 depth $depth audio 8000"
        [ $snd -eq 1 ] && [ -f "$tmp/t.wav" ] && echo "sound t.wav from 0"
        echo "input slot 0"
        echo "on select stop 3 once"
        echo "on left switch 1 stays"
        echo "on always inc 0 stays"
        echo "bar slot 0 score 0 x 1 y 1 thick 1 unit 1 colour 15 vertical 0"
        echo "picture P0.png at 0 stream 0"
        echo "picture P1.png at 2 stream 1 show flip,bar0"
        echo "picture P0.png at 4 stream 0"
      } >"$tmp/s.txt"
      if (cd "$tmp" && "$tool" nxl encode s.txt s.nxl >/dev/null 2>&1); then
        { printf '\000'; cat "$tmp/s.nxl"; } >"$out/nxl/d${depth}s${snd}.bin"
        { printf '\034\000\113\000\000'; cat "$tmp/s.nxl"; } >"$out/nxl/d${depth}s${snd}k.bin"
      fi
    done
  done
  rm -rf "$tmp"
fi
# A small disc image: a file at the root and two folders deep.
if command -v xorriso >/dev/null; then
  tmp=$(mktemp -d)
  mkdir -p "$tmp/d/TORVA1/SUB"
  printf 'hello\r\n' >"$tmp/d/README.TXT"
  printf 'shot' >"$tmp/d/TORVA1/START.SHT"
  printf 'deep' >"$tmp/d/TORVA1/SUB/DEEP.DAT"
  # The first byte chooses the kind (see fuzz/disc_image.cpp): 0 an ISO
  # image, 1 a cue sheet, a NUL, then the image it names.
  xorriso -as mkisofs -quiet -no-pad -V FUZZDISC -o "$tmp/small.iso" "$tmp/d" >/dev/null 2>&1
  printf 'long' >"$tmp/d/TORVA1/LongFileName.txt"
  xorriso -as mkisofs -quiet -no-pad -R -J -V FUZZDISC -o "$tmp/names.iso" "$tmp/d" >/dev/null 2>&1
  if [ -f "$tmp/small.iso" ] && [ -f "$tmp/names.iso" ]; then
    { printf '\000'; cat "$tmp/small.iso"; } >"$out/disc_image/small.bin"
    { printf '\000'; cat "$tmp/names.iso"; } >"$out/disc_image/names.bin"
    {
      printf '\001FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n\000'
      cat "$tmp/small.iso"
    } >"$out/disc_image/cue.bin"
    # Cue sheets whose tracks count backwards, and with a second FILE after a tab.
    cue() { printf '\001%b\000' "$1"; cat "$tmp/small.iso"; }
    cue 'FILE "disc.bin" BINARY\n TRACK 99 MODE1/2048\n  INDEX 01 00:00:00\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n' \
      >"$out/disc_image/cue-backwards.bin"
    cue 'FILE "disc.bin" BINARY\n TRACK 01 MODE1/2048\n  INDEX 01 00:00:00\n\tFILE "disc.bin" BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:10\n' \
      >"$out/disc_image/cue-two-files.bin"
  fi
  # A decoy folder sorted before TORVA1 whose Rock Ridge name is TORVA1,
  # holding a record whose name runs past its sector.
  mkdir -p "$tmp/d/AAAAAA"
  printf 'decoy' >"$tmp/d/AAAAAA/DECOY.TXT"
  if xorriso -as mkisofs -quiet -no-pad -R -V FUZZDISC -o "$tmp/decoy.iso" "$tmp/d" >/dev/null 2>&1; then
    nm=$(LC_ALL=C grep -obUaP 'NM\x0b\x01\x00AAAAAA' "$tmp/decoy.iso" | head -1 | cut -d: -f1)
    rec=$(LC_ALL=C grep -obUa 'DECOY.TXT;1' "$tmp/decoy.iso" | head -1 | cut -d: -f1)
    if [ -n "$nm" ] && [ -n "$rec" ]; then
      printf 'TORVA1' | dd of="$tmp/decoy.iso" bs=1 seek=$((nm + 5)) conv=notrunc 2>/dev/null
      printf '\377' | dd of="$tmp/decoy.iso" bs=1 seek=$((rec - 1)) conv=notrunc 2>/dev/null
      { printf '\000'; cat "$tmp/decoy.iso"; } >"$out/disc_image/rock-ridge-decoy.bin"
      {
        printf '\001FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n\000'
        cat "$tmp/decoy.iso"
      } >"$out/disc_image/rock-ridge-decoy-cue.bin"
    fi
  fi
  rm -rf "$tmp"
fi
exit 0
