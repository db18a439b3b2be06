#!/usr/bin/env bash
# Plays the demo movie: in a window when a display is there, else headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
args=()
headless=0
for a in "$@"; do
  [ "$a" = --headless ] && headless=1
  args+=("$a")
done
if [ $headless -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display found, playing headless"
  args=(--headless "${args[@]}")
fi
work=$root/build/demo-run
mkdir -p "$work"
cd "$work"
exec "$bin/qvxplay" "${args[@]}"
