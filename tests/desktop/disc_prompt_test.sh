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

# Whether the prompt's text is on the window's screen (light text on black): 1 or 0.
lit() {
  convert "$1" -colorspace gray -fx 'r>0.4?1:0' -format '%[fx:mean>0.002]' info:
}
cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
set -eu
. "$window_steps"
SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/cfg" "$bin/qvxrun" --drive=C:"$work/c" \
  --drive=D:"$work/d1","$work/d2"@TORVA DISK1 >"$work/out.txt" 2>&1 &
pid=\$!
win=\$(xdotool search --sync --onlyvisible --class '^qvx\$' | head -1)
until_true 30 grep -q "Disc 2 is in drive" "$work/out.txt" || true
# The prompt's text is drawn some time after its line is written.
$(declare -f lit)
shown() { import -window \$win "$work/prompt.png" && [ "\$(lit "$work/prompt.png")" = 1 ]; }
until_true 30 shown || true
xdotool key --window \$win ctrl+F4
until_true 30 grep -q "Disc 1 is in drive" "$work/out.txt" || true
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
[ "$(lit "$work/prompt.png")" = 1 ] || bad "the prompt is not in the window"
[ $fail -eq 0 ] && echo "disc prompt: shown, renamed by Ctrl+F4, ended by Esc"
exit $fail
