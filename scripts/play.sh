#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `./qvx play`: qvx-play from the build. On the demo's own discs (images or
# folders under the build's demo/, or the showcase's under showcase/)
# headless and without input scripts, the movie's routes answer the
# installer and play its main route, as `./qvx demo` does. QVX_BUILD_DIR names another build folder than build/.
#   scripts/play.sh [OPTIONS] DISC...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m -- "${QVX_BUILD_DIR:-$root/build}")
extra=()
demo_discs=0 headless=0 scripted=0 movie=
for a in "$@"; do
  case "$a" in
    --headless) headless=1 ;;
    --script=* | --install-script=* | --disc-scripts=*) scripted=1 ;;
    --*) ;;
    *)
      case "$(realpath -m -- "$a")" in
        "$build/demo/"*) [ $demo_discs -ge 0 ] && [ "$movie" != showcase ] && demo_discs=1 movie=tour ||
          demo_discs=-1 ;;
        "$build/showcase/"*) [ $demo_discs -ge 0 ] && [ "$movie" != tour ] && demo_discs=1 movie=showcase ||
          demo_discs=-1 ;;
        *) demo_discs=-1 ;;
      esac ;;
  esac
done
if [ $demo_discs -eq 1 ] && [ $headless -eq 1 ] && [ $scripted -eq 0 ]; then
  r=$root/demo/routes m=$root/demo/routes/main
  [ "$movie" = showcase ] && m=$root/demo/showcase/routes/light
  extra=("--install-script=$r/install.txt" "--disc-scripts=${m}1.txt,${m}2.txt,${m}3.txt")
fi
exec "$build/bin/qvx-play" "$@" "${extra[@]}"
