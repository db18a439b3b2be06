#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The batch runner's disc prompt in a real window: the prompt shows on the
# screen, Ctrl+F4 puts the next disc in and the prompt names it, and Esc ends
# the runner there (the next batch file does not run); the last screen stays
# until a key.
#   disc_prompt_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
. "$(dirname "$0")/fixture.sh"
need_tools xvfb-run xdotool import convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/d1" "$work/d2"
printf 'ECHO Insert Disk Two\r\n' >"$work/c/DISK1.BAT"
printf 'ECHO DISK2 RAN\r\n' >"$work/c/DISK2.BAT"

cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" "$bin/qvxrun" --drive=C:"$work/c" \
  --drive=D:"$work/d1","$work/d2"@TORVA DISK1 >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
for i in \$(seq 1 100); do grep -q "Disc 2 is in drive" "$work/out.txt" && break; sleep 0.1; done
sleep 0.5
import -window \$win "$work/prompt.png"
xdotool key --window \$win ctrl+F4
for i in \$(seq 1 50); do grep -q "Disc 1 is in drive" "$work/out.txt" && break; sleep 0.1; done
xdotool key --window \$win Escape
sleep 1
kill -0 \$pid 2>/dev/null && echo running >"$work/stayed"
xdotool key --window \$win space
DRIVE
run_drive "$work/drive.sh" "$work" 1366x768

fail=0
bad() { echo "FAIL: $*"; cat "$work/out.txt"; fail=1; }
grep -q "Disc 2 is in drive D:. Press a key to run DISK2." "$work/out.txt" || bad "no prompt"
grep -q "Disc 1 is in drive D:. Press a key to run DISK1." "$work/out.txt" ||
  bad "the prompt did not name the disc Ctrl+F4 put in"
grep -q "DISK2 RAN" "$work/out.txt" && bad "Esc at the prompt ran the next disc"
[ -f "$work/stayed" ] || bad "the last screen did not stay"
# The prompt's text is on the window's screen (light text on black).
lit=$(convert "$work/prompt.png" -colorspace gray -fx 'r>0.4?1:0' -format '%[fx:mean]' info:)
awk -v l="$lit" 'BEGIN { exit !(l > 0.002) }' || bad "the prompt is not in the window ($lit)"
[ $fail -eq 0 ] && echo "disc prompt: shown, renamed by Ctrl+F4, ended by Esc"
exit $fail
