#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the showcase movie's three discs from its sources:
#   build.sh QVXTOOL SHOWCASE_GEN SOURCE_DIR OUT_DIR INSTALLER_DISC
# espeak-ng speaks the lines of voices.txt into OUT_DIR/voices, the
# generator draws, mixes and composes into OUT_DIR/work, the installer's
# files are copied to OUT_DIR/installer/disc, then `qvxtool build` makes
# the discs movie.ini describes (OUT_DIR/disc1/TORVA1 ... disc3/TORVA3).
set -euo pipefail
tool=$1 gen=$2 src=$3 out=$4 installer=$5
mkdir -p "$out/voices" "$out/work" "$out/installer"
if ! command -v espeak-ng >/dev/null 2>&1; then
  echo "showcase: espeak-ng is needed for the voices (apt-get install espeak-ng)" >&2
  exit 1
fi
spoken=" "
while IFS='|' read -r id voice pitch speed text; do
  case "$id" in '' | '#'*) continue ;; esac
  spoken+="$id "
  # Only a changed line is newer than what was made from it.
  espeak-ng -v "$voice" -p "$pitch" -s "$speed" -w "$out/voices/$id.wav.new" "$text"
  if cmp -s "$out/voices/$id.wav.new" "$out/voices/$id.wav"; then
    rm "$out/voices/$id.wav.new"
  else
    mv "$out/voices/$id.wav.new" "$out/voices/$id.wav"
  fi
done <"$src/voices.txt"
# A line taken out of voices.txt leaves no file behind.
for f in "$out/voices"/*.wav; do
  [ -e "$f" ] || continue
  id=$(basename "$f" .wav)
  case "$spoken" in *" $id "*) ;; *) rm "$f" ;; esac
done
"$gen" "$out/work" "$out/voices"
rm -rf "$out/installer/disc"
cp -r "$installer" "$out/installer/disc"
"$tool" build "$src" "$out"
touch "$out/discs.stamp"
