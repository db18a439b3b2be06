#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo's title picture for the page to show before it plays: disc one's
# first shot as the native player shows it, played headless along the main
# route to tick 120.
#   scripts/web-title.sh NATIVE_BUILD OUT.png
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/banks/melodic.bnk" "$build/banks/drum.bnk" "$work/"
(cd "$work" && "$build/bin/qvxplay" --headless --build=4.31 --max-ticks=120 \
  "--drive=D:$build/demo/iso/QVXDEMO1.iso@QVXDEMO1" "--script=$root/demo/routes/main1.txt" \
  "--capture-frames=$work/frames" -P TORVA1/ >/dev/null)
last=$(ls "$work/frames" | sort | tail -n 1)
cp "$work/frames/$last" "$out"
