#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the pictures of the three scalings and the two shaders in
# docs/desktop.md (docs/images/scale-{sharp,smooth,integer,crt,sharp-bilinear}.png):
# the demo's KEYS screen in a real window under Xvfb, a piece of its text at
# full size. Run after ./qvx build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
img=$root/docs/images
for tool in xvfb-run xdotool import convert; do
  command -v $tool >/dev/null || { echo "scale-pictures: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d/TORVA1"
cp "$root/build/banks/melodic.bnk" "$root/build/banks/drum.bnk" "$work/c/"
cp "$root/build/demo/disc1/TORVA1/KEYS.LBM" "$work/d/TORVA1/"
printf 'backdrop { file "KEYS.LBM" } input { mode keypad }\n' >"$work/start.txt"
"$bin/qvxtool" shot compile "$work/start.txt" "$work/d/TORVA1/START.SHT"
cat >"$work/shoot.sh" <<SHOOT
#!/usr/bin/env bash
set -eu
cd "$work/c"
for mode in sharp smooth integer crt sharp-bilinear; do
  size=1100x825
  [ \$mode = integer ] && size=1600x1200
  look=--scale=\$mode
  case \$mode in crt|sharp-bilinear) look=--shader=\$mode ;; esac
  SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg-\$mode" "$bin/qvxplay" --exit-on-end \
    --no-pause-on-focus-loss \$look --drive=D:"$work/d"@TORVA1 -- -P TORVA1/ >/dev/null 2>&1 &
  pid=\$!
  win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
  xdotool windowsize --sync \$win \${size%x*} \${size#*x}
  sleep 2
  import -window \$win "$work/\$mode.png"
  xdotool key --window \$win ctrl+Escape
  sleep 0.5
  kill \$pid 2>/dev/null || true
  wait \$pid 2>/dev/null || true
done
SHOOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 1700x1300x24" "$work/shoot.sh"
mkdir -p "$img"
for mode in sharp smooth integer crt sharp-bilinear; do
  # The picture without its letterbox, then the same piece of it for each:
  # a quarter of its width from the left, the lines under the title.
  convert "$work/$mode.png" -fuzz 3% -trim +repage "$work/$mode-pic.png"
  read -r w h <<<"$(identify -format '%w %h' "$work/$mode-pic.png")"
  convert "$work/$mode-pic.png" -crop "$((w * 3 / 10))x$((h / 8))+$((w / 4))+$((h * 3 / 20))" \
    +repage "$img/scale-$mode.png"
done
echo "scale pictures: $(ls "$img"/scale-*.png | xargs -n1 basename | tr '\n' ' ')"
