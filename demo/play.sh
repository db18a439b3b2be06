#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the showcase movie (Kestrel Point, demo/showcase/), or with --tour the
# feature tour (the movie of demo/), as its user would: installs it from disc one with the
# installer (headless, with the answers of demo/routes/install.txt) to C:,
# which is build/demo-run/c (QVX_DEMO_WORK/c), then runs DISK1 in C:\GAMES\TORVA with the batch
# runner, the three discs in drive D:. At the end of a disc the runner puts
# the next one in and, after a key, runs its batch file. In a window when a
# display is there, else headless. Host options (--headless, --max-ticks=N,
# --script=FILE, ...) go to the runner; headless without --script, the main
# route (the tour's demo/routes/main1-3.txt, the showcase's
# demo/showcase/routes/light1-3.txt, one per disc) plays the movie through.
# QVX_BUILD_DIR names another build folder than build/. Installed (as
# PREFIX/share/qvx/demo/play.sh, beside the discs and routes) it plays them
# with PREFIX/games, in $XDG_CACHE_HOME/qvx/demo-run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for a in "$@"; do
  case "$a" in
    --help | -h)
      # Before anything is installed or played.
      echo "Usage: $(basename "$0") [--tour] [HOST OPTIONS]"
      echo "Plays the showcase movie (or with --tour the feature tour) as its user would:"
      echo "installs it with the installer, then plays it with the batch runner. Host options"
      echo "(--headless, --max-ticks=N, --script=FILE, ...: see qvxrun --help) go to the runner."
      exit 0 ;;
  esac
done
tour=0
for a in "$@"; do [ "$a" = --tour ] && tour=1; done
if [ -d "$here/disc1" ] && [ -x "$here/../../../games/qvxrun" ]; then
  bin=$(cd "$here/../../../games" && pwd)
  demo=$here
  routes=$here/routes
  if [ $tour -eq 0 ]; then
    demo=$here/showcase
    routes=$here/showcase/routes
  fi
  default_work=${XDG_CACHE_HOME:-$HOME/.cache}/qvx/demo-run
else
  root=$(cd "$here/.." && pwd)
  build=${QVX_BUILD_DIR:-$root/build}
  bin=$build/bin
  demo=$build/demo
  routes=$root/demo/routes
  if [ $tour -eq 0 ]; then
    demo=$build/showcase
    routes=$root/demo/showcase/routes
  fi
  default_work=$build/demo-run
fi
main=main
[ $tour -eq 0 ] && main=light
args=()
headless=0
script=0
for a in "$@"; do
  [ "$a" = --tour ] && continue
  [ "$a" = --headless ] && headless=1
  case "$a" in
    --script=*) script=1 ;;
    --*) ;;
    *)
      # The player's own options come from the batch files the installer wrote.
      echo "demo: only host options (--name[=value]) are taken, not '$a'" >&2
      exit 2
      ;;
  esac
  args+=("$a")
done
if [ $headless -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display found, playing headless"
  args=(--headless "${args[@]}")
  headless=1
fi
for n in 1 2 3; do
  if [ ! -f "$demo/disc$n/TORVA$n/START.SHT" ]; then
    echo "demo: disc $n is not built (run ./qvx build)" >&2
    exit 1
  fi
done
work=${QVX_DEMO_WORK:-$default_work}
discs="--drive=D:$demo/disc1,$demo/disc2,$demo/disc3@QVXDEMO"

# A fresh installation each time, so it always matches the installer and
# the game starts anew.
rm -rf "$work/c"
mkdir -p "$work/c"
echo "demo: installing from disc one to C:\\GAMES\\TORVA"
if ! "$bin/qvxinstall" --headless --max-ticks=3600 "--drive=C:$work/c" "$discs" \
  '--start-dir=D:\' "--script=$here/routes/install.txt" >"$work/install.txt" ||
  ! grep -q "successfully installed" "$work/install.txt"; then
  cat "$work/install.txt" >&2
  echo "demo: the installation failed" >&2
  exit 1
fi

route=()
[ $headless -eq 1 ] && [ $script -eq 0 ] &&
  route=("--disc-scripts=$routes/${main}1.txt,$routes/${main}2.txt,$routes/${main}3.txt")
exec "$bin/qvxrun" "--drive=C:$work/c" "$discs" '--start-dir=C:\GAMES\TORVA' \
  "${route[@]}" "${args[@]}" DISK1
