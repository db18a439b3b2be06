#!/usr/bin/env bash
# Seed corpus for the fuzz targets, made at fuzz time from the readable
# sources in the tree (the demo's shots, streams and routes) and from small
# pictures qvxtool encodes. Nothing here is committed as a binary.
#   fuzz/make-corpus.sh BUILD
set -uo pipefail
build=$1
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/bin/qvxtool
out=$build/corpus
mkdir -p "$out"/{shot,shot_source,nxl_source,input_script,iff,8svx,midi_text,text_font}
shopt -s nullglob
for src in "$root"/demo/disc*/*.txt; do
  base=$(basename "$(dirname "$src")")_$(basename "$src" .txt)
  cp "$src" "$out/shot_source/$base.txt"
  [ -x "$tool" ] && "$tool" shot compile "$src" "$out/shot/$base.SHT" >/dev/null 2>&1
done
for src in "$root"/demo/streams/*.txt; do cp "$src" "$out/nxl_source/"; done
for src in "$root"/demo/routes/*.txt; do cp "$src" "$out/input_script/"; done
cp "$root/demo/installer/font.txt" "$out/text_font/"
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
exit 0
