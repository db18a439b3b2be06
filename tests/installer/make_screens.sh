#!/bin/sh
# Renders the installer's main screens as PNG files into OUT for review:
#   tests/installer/make_screens.sh BUILD_DIR OUT
# Each screen is one headless run of qvxinstall on the demo disc with a short
# input script (ticks of 1/60 s; the installer is up after about one second),
# started on C: holding the disc files (D: is the same disc).
set -e
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # NAME, then the script lines
  name=$1
  shift
  rm -rf "$work/c" "$work/d"
  mkdir -p "$work/c"
  cp -r "$build/demo/installer/disc" "$work/d"
  printf '%s\n' "$@" >"$work/script.txt"
  (cd "$work/d" && "$build/bin/qvxinstall" --headless --max-ticks=4000 --drive=C:"$work/d" \
    --drive=D:"$work/d" --script="$work/script.txt" >/dev/null)
}

shot main "120 screenshot $out/main-menu.png" "130 key Esc"
shot sysconfig "100 key Enter" "130 key Esc" "160 key Enter" "190 key Enter" \
  "230 screenshot $out/system-config.png" "240 key Esc" "260 key Esc"
shot readme "100 key Down" "110 key Enter" "150 screenshot $out/readme-first.png" \
  "160 key PgDn" "180 key PgDn" "200 key PgDn" "220 key PgDn" "240 key PgDn" \
  "260 screenshot $out/readme-last.png" "270 key Esc" "290 key Esc"
shot soundtest "100 key Down" "110 key Down" "120 key Enter" "140 key Enter" "160 key Enter" \
  "200 screenshot $out/sound-test.png" "210 key Esc" "230 key Esc" "250 key Esc"
shot joystick "100 key Down" "105 key Down" "110 key Down" "115 key Down" "120 key Down" \
  "130 key Enter" "150 key Enter" "160 joy -100 -100" "170 joy -100 -100 A" "180 joy -100 -100" \
  "185 joy 100 100" "190 joy 100 100 A" "200 joy 100 100" "210 joy 100 -100 A B" \
  "260 screenshot $out/joystick-arrows.png" "270 key Enter" "290 key Esc"
shot hexport "100 key Down" "110 key Down" "120 key Enter" "140 key Down" "150 key Down" \
  "160 key Enter" "180 key Enter" "200 key Enter" "220 key Esc" "240 key 2" "250 key 2" \
  "300 screenshot $out/hex-port-editor.png" "310 key Enter" "330 key Esc" "350 key Esc" "370 key Esc"
echo "screens in $out"
