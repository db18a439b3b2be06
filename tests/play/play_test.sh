#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qvx-play over the demo's disc images: a missing disc, a folder that is no
# disc and an image cut short are one line each with status 2; the main route played from the
# images into a fresh installation gives the frame hashes of the folder-based
# demo (demo/play.sh); a mixed set of images and a folder plays the same; a
# second run (discs in any order) goes straight to play and keeps what the
# installation holds; images without a label play under the installation's
# name.
#   play_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
root=$(cd "$(dirname "$0")/../.." && pwd)
routes=$root/demo/routes
iso=$build/demo/iso
command -v xorriso >/dev/null || { echo "skipped: xorriso is not installed"; exit 77; }
for n in 1 2 3; do
  [ -f "$iso/QVXDEMO$n.iso" ] || { echo "skipped: $iso/QVXDEMO$n.iso is not built"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/xdg
fail() { echo "FAIL: $*" >&2; exit 1; }

# One line on standard error, nothing on standard output, status 2.
expect_refusal() { # pattern args...
  local pattern=$1; shift
  local status=0
  "$bin/qvx-play" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ $status -eq 2 ] || fail "qvx-play $* exited $status, not 2"
  [ ! -s "$work/out" ] || fail "qvx-play $* wrote to standard output: $(cat "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "qvx-play $* said more than one line: $(cat "$work/err")"
  grep -q -- "$pattern" "$work/err" || fail "qvx-play $* said '$(cat "$work/err")', not '$pattern'"
}
expect_refusal "disc 3 is missing" "$iso/QVXDEMO2.iso" "$iso/QVXDEMO1.iso"
mkdir -p "$work/unrelated/NOTES"
echo "shopping list" >"$work/unrelated/LIST.TXT"
expect_refusal "is not a disc of the game (looked for a folder TORVA1, TORVA2 or TORVA3" \
  "$work/unrelated"
expect_refusal "are both disc 1" "$iso/QVXDEMO1.iso" "$iso/QVXDEMO1.iso" "$iso/QVXDEMO3.iso"
expect_refusal "installing needs the window, or --install-script=FILE with --headless" \
  "$iso/QVXDEMO1.iso" "$iso/QVXDEMO2.iso" "$iso/QVXDEMO3.iso" --headless
head -c $((600 * 2048)) "$iso/QVXDEMO1.iso" >"$work/short1.iso"
expect_refusal "short1.iso is cut short: it holds 600 of the" \
  "$work/short1.iso" "$iso/QVXDEMO2.iso" "$iso/QVXDEMO3.iso"
[ ! -e "$XDG_DATA_HOME/qvx/games" ] || fail "a refused set made an installation"

play() { # hashes-file discs...
  local hashes=$1; shift
  "$bin/qvx-play" "$@" --headless "--install-script=$routes/install.txt" \
    "--disc-scripts=$routes/main1.txt,$routes/main2.txt,$routes/main3.txt" \
    "--frame-hashes=$hashes" >"$work/play.txt" 2>&1 || { cat "$work/play.txt"; fail "qvx-play $*"; }
}

# The folder-based demo, then the images into a fresh installation.
QVX_BUILD_DIR=$build QVX_DEMO_WORK=$work/demo "$root/demo/play.sh" --tour --headless \
  "--frame-hashes=$work/folders.txt" >"$work/demo.txt" 2>&1 || { cat "$work/demo.txt"; fail "play.sh"; }
# As `./qvx play build/demo/iso/*.iso --headless` runs it (after building).
QVX_BUILD_DIR=$build "$root/scripts/play.sh" "$iso"/*.iso --headless \
  "--frame-hashes=$work/images.txt" >"$work/play.txt" 2>&1 || { cat "$work/play.txt"; fail "qvx play"; }
grep -q "installing QVXDEMO" "$work/play.txt" || fail "the first run did not install"
[ -s "$work/folders.txt" ] || fail "no frame hashes from the folder-based demo"
cmp -s "$work/folders.txt" "$work/images.txt" || fail "the images' frame hashes differ from the folders'"
c=$XDG_DATA_HOME/qvx/games/QVXDEMO
[ -f "$c/GAMES/TORVA/DISK1.BAT" ] || fail "the installation is not in $c"

# Later runs play straight away and keep the installation's files; a disc
# may be a folder among images.
echo "kept" >"$c/GAMES/TORVA/MYSAVE.DAT"
play "$work/mixed.txt" "$iso/QVXDEMO3.iso" "$build/demo/disc2" "$iso/QVXDEMO1.iso"
! grep -q "installing" "$work/play.txt" || fail "the second run installed again"
cmp -s "$work/folders.txt" "$work/mixed.txt" || fail "a mixed set's frame hashes differ"
[ "$(cat "$c/GAMES/TORVA/MYSAVE.DAT")" = kept ] || fail "the installation lost a file"

# --reinstall runs the installer again over the same installation.
play "$work/again.txt" "$iso/QVXDEMO1.iso" "$iso/QVXDEMO2.iso" "$iso/QVXDEMO3.iso" --reinstall
grep -q "installing QVXDEMO" "$work/play.txt" || fail "--reinstall did not install"
[ "$(cat "$c/GAMES/TORVA/MYSAVE.DAT")" = kept ] || fail "--reinstall lost a file"

# Images without a volume label: said up front, and drive D: shows the
# installation's name, so the game finds its disc.
for n in 1 2 3; do
  cp "$iso/QVXDEMO$n.iso" "$work/blank$n.iso"
  printf '%32s' '' | dd of="$work/blank$n.iso" bs=1 seek=$((16 * 2048 + 40)) conv=notrunc 2>/dev/null
done
play "$work/blank.txt" "$work/blank1.iso" "$work/blank2.iso" "$work/blank3.iso"
grep -q "the set has no volume label; drive D: is labelled TORVA" "$work/play.txt" ||
  fail "no word of the missing label: $(head -3 "$work/play.txt")"
[ -f "$XDG_DATA_HOME/qvx/games/TORVA/GAMES/TORVA/DISK1.BAT" ] || fail "the unlabelled set was not installed"
[ -s "$work/blank.txt" ] || fail "the unlabelled set did not play"
! grep -q "Not Found" "$work/play.txt" || fail "the game did not find its disc: $(grep "Not Found" "$work/play.txt")"

"$bin/qvx-play" --list | grep -q "^QVXDEMO .*installed in C:\\\\GAMES\\\\TORVA" ||
  fail "--list: $("$bin/qvx-play" --list)"
"$bin/qvx-play" --version | grep -q "^qvx-play " || fail "--version"
"$bin/qvx-play" --help | grep -q "^Usage: qvx-play" || fail "--help"
echo "qvx-play: all checks passed"
