#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A movie's title picture for the page to show before it plays: disc one's
# first shot as the native player shows it, played headless along a route of
# the movie to tick 120.
#   scripts/web-title.sh NATIVE_BUILD DISC1_IMAGE LABEL ROUTE OUT.png
set -euo pipefail
build=$(cd "$1" && pwd)
disc=$2 label=$3 route=$4 out=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/banks/melodic.bnk" "$build/banks/drum.bnk" "$work/"
(cd "$work" && "$build/bin/qvxplay" --headless --build=4.31 --max-ticks=120 \
  "--drive=D:$disc@$label" "--script=$route" "--capture-frames=$work/frames" -P TORVA1/ >/dev/null)
last=$(ls "$work/frames" | sort | tail -n 1)
cp "$work/frames/$last" "$out"
