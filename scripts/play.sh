#!/usr/bin/env bash
# `./qvx play`: qvx-play from the build. On the demo's own discs (images or
# folders under the build's demo/) headless and without input scripts, the
# demo's routes answer the installer and play the main route, as
# `./qvx demo` does. QVX_BUILD_DIR names another build folder than build/.
#   scripts/play.sh [OPTIONS] DISC...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${QVX_BUILD_DIR:-$root/build}")
extra=()
demo_discs=0 headless=0 scripted=0
for a in "$@"; do
  case "$a" in
    --headless) headless=1 ;;
    --script=* | --install-script=* | --disc-scripts=*) scripted=1 ;;
    --*) ;;
    *)
      case "$(realpath -m -- "$a")" in
        "$build/demo/"*) [ $demo_discs -ge 0 ] && demo_discs=1 ;;
        *) demo_discs=-1 ;;
      esac ;;
  esac
done
if [ $demo_discs -eq 1 ] && [ $headless -eq 1 ] && [ $scripted -eq 0 ]; then
  r=$root/demo/routes
  extra=("--install-script=$r/install.txt" "--disc-scripts=$r/main1.txt,$r/main2.txt,$r/main3.txt")
fi
exec "$build/bin/qvx-play" "$@" "${extra[@]}"
