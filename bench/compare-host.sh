#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player as a user runs it: the CPU share of the demo's title (a still
# picture with its song) in the desktop host under Xvfb over 10 s, with the
# music on and off; what the song costs played headless; and the peak
# resident memory of the whole demo played headless along its route.
#   bench/compare-host.sh [BUILD]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. bench/table.sh
demo_work host
cleanup() { [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
hz=$(getconf CLK_TCK)
# A smoke run looks for a second where a figure looks for ten.
settle=8 span=10 ticks=3600
smoke && settle=2 span=1 ticks=600
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

echo
echo "CPU share of a still shot in the desktop host (goal < 1% of one core)"
# The same shot with the music switched off in the player's configuration
# file, to show what the song's synthesis costs.
muted_config() {
  printf '\r\n[PRODUCT]         TORVANEX\r\n[PROCESSOR]       486 DX'
  printf '\r\n[VIDEO_ADAP]      VGA_or_better\r\n[VIDEO_SPEED]     1200'
  printf '\r\n[CD_LETTER]       D\r\n[CD_SPEED]        300\r\n[DOS_VSN]         5638'
  printf '\r\n[JOYSTICK]        0 0 0 0 0\r\n[MPEG]            0'
  printf '\r\n[DIGITAL]         1 Soundblaster16 ID: E015 P: 220 I: 5 D: 1'
  printf '\r\n[MIDI]            0 NULL ID: 0 P: 0  I: 0\r\n[CLONE]           0'
}
# still_share LABEL GOAL [DISC [OPTION...]]: the player's CPU share over $span s, after start-up
# and the fade-in, against GOAL (% of one core). Without a window manager the
# focus may come and go: the window keeps running without it, as a window in
# front would.
still_share() {
  (cd "$work" && DISPLAY=:$d SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" exec "$build/bin/qvxplay" \
    --no-pause-on-focus-loss "${@:4}" "--drive=D:${3:-$demo/disc1}@QVXDEMO1" -P TORVA1/ >/dev/null 2>&1) &
  pid=$!
  sleep "$settle"
  if [ -d "/proc/$pid" ]; then
    t0=$(cpu_ticks "$pid"); s0=$(date +%s.%N)
    sleep "$span"
    t1=$(cpu_ticks "$pid"); s1=$(date +%s.%N)
    share=$(awk -v t="$((t1 - t0))" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
      'BEGIN { printf "%.2f", 100 * t / hz / (s1 - s0) }')
    echo "  $1, $span s: $share% of one core"
    bench_row "$1, desktop host" "< $2 % of a core" "$share %" "$(verdict "$share" '<=' "$2")"
  else
    echo "  $1: n/a, the player did not stay up"
    bench_row "$1, desktop host" "< $2 % of a core" "n/a" "n/a"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
}
if command -v Xvfb >/dev/null; then
  d=90
  while [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
  Xvfb ":$d" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  sleep 2
  still_share "title shot with its song" 1
  # Through each shader (OpenGL, Mesa's software renderer under Xvfb).
  still_share "the same, --shader=crt" 1 "" --shader=crt
  still_share "the same, --shader=sharp-bilinear" 1 "" --shader=sharp-bilinear
  muted_config >"$work/TORVA.CFG"
  still_share "the same, music off" 1
  rm -f "$work/TORVA.CFG"
  # The lamp, an endless animation at 4 frames a second, as the first shot.
  mkdir -p "$work/anim"
  cp -r "$demo/disc1/TORVA1" "$work/anim/"
  cp "$work/anim/TORVA1/LAMP.SHT" "$work/anim/TORVA1/START.SHT"
  echo "CPU share of a 4 fps animation shot in the desktop host (goal < 3% of one core)"
  still_share "the lamp, 4 frames a second" 3 "$work/anim"
  still_share "the lamp, --shader=crt" 3 "$work/anim" --shader=crt
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
else
  echo "  n/a: Xvfb not installed"
fi

echo
echo "what the title's song costs without any host: $((ticks / 60)) s of virtual time played headless"
# user+system CPU seconds of a headless run of 3600 ticks, as a share of the 60 s it plays.
# A script step after the time limit keeps the run going to it: without one a
# headless run that waits for input ends at once (status 3).
headless_share() {
  echo "$((ticks + 60)) key LShift" >"$work/hold.txt"
  (cd "$work" && /usr/bin/time -f '%U %S' -o "$work/cpu" "$build/bin/qvxplay" --headless \
    "--max-ticks=$ticks" "--script=$work/hold.txt" "--drive=D:$demo/disc1@QVXDEMO1" -P TORVA1/ \
    >/dev/null 2>&1) || true
  awk -v what="$1" -v secs="$((ticks / 60))" '{ printf "  %s: %.2f s of CPU, %.2f%% of one core\n", what, $1 + $2, 100 * ($1 + $2) / secs }' "$work/cpu"
}
headless_share "with its song"
muted_config >"$work/TORVA.CFG"
headless_share "music off"
rm -f "$work/TORVA.CFG"

echo
echo "peak resident memory of the demo played headless (goal < 64 MB)"
(cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$build/bin/qvxplay" --headless \
  "--drive=D:$demo/disc1@QVXDEMO1" "--script=$root/demo/routes/main1.txt" -P TORVA1/ \
  >/dev/null 2>&1) || true
mb=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/rss")
echo "  disc one along its route: $mb MB"
bench_row "peak RSS, demo disc one headless" "< 64 MB" "$mb MB" "$(verdict "$mb" '<=' 64)"
# The same with the General-MIDI device, which loads FluidSynth and its SoundFont.
gm_config() {
  muted_config | sed 's/^\[MIDI\] .*/[MIDI]            2 MPU401 ID: A001 P: 330  I: 9\r/'
}
gm_config >"$work/TORVA.CFG"
(cd "$work" && /usr/bin/time -f '%M' -o "$work/rss" "$build/bin/qvxplay" --headless \
  "--drive=D:$demo/disc1@QVXDEMO1" "--script=$root/demo/routes/main1.txt" -P TORVA1/ \
  >/dev/null 2>&1) || true
rm -f "$work/TORVA.CFG"
awk '{ printf "  the same with General MIDI (FluidSynth and its SoundFont): %.1f MB\n", $1 / 1024 }' \
  "$work/rss"
# The whole demo as ./qvx demo plays it: the installer, then the three discs
# through the batch runner (the largest of those processes).
QVX_BUILD_DIR=$build QVX_DEMO_WORK=$work/demo /usr/bin/time -f '%M' -o "$work/rss" \
  "$root/demo/play.sh" --tour --headless >/dev/null 2>&1 || true
awk '{ printf "  the whole demo, installed and played through its three discs: %.1f MB\n", $1 / 1024 }' \
  "$work/rss"
