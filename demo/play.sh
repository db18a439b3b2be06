#!/usr/bin/env bash
# Plays the demo movie from disc one: in a window when a display is there,
# else headless. Host options (--headless, --max-ticks=N, --script=FILE, ...)
# are passed to the player. The player runs in build/demo-run (its C: drive),
# with the three discs in drive D:. At the end of a disc the player asks for
# the next one; this script then puts that disc in and starts the player on
# it, as the disc's batch command does. Headless without --script, the
# main route (demo/routes/) plays the movie through by itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
demo=$root/build/demo
args=()
headless=0
script=0
for a in "$@"; do
  [ "$a" = --headless ] && headless=1
  case "$a" in --script=*) script=1 ;; esac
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
work=${QVX_DEMO_WORK:-$root/build/demo-run}
mkdir -p "$work"
cp "$root/build/banks/melodic.bnk" "$root/build/banks/drum.bnk" "$work/"
cd "$work"
rm -f DEMO.SAV

disc=1
while :; do
  log=$(mktemp)
  set +e
  # Headless without a script of its own, the main route plays itself.
  route=()
  [ $headless -eq 1 ] && [ $script -eq 0 ] && route=("--script=$root/demo/routes/main$disc.txt")
  "$bin/qvxplay" "--drive=D:$demo/disc$disc@QVXDEMO$disc" "${args[@]}" "${route[@]}" -P "TORVA$disc/" | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  next=0
  grep -q "Insert Disk Two" "$log" && next=2
  grep -q "Insert Disk Three" "$log" && next=3
  rm -f "$log"
  [ "$status" -ne 0 ] && exit "$status"
  [ $next -eq 0 ] && exit 0
  echo "demo: putting in disc $next"
  disc=$next
done
