#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qvx-play when an installation is cut short or run twice at once: a second
# run on a game whose installation is locked says so with status 2; SIGTERM,
# SIGINT or SIGHUP to the installer while it copies stops it before the next
# file (every file it leaves whole, no batch file, no settings), the game is
# not installed and the next run installs it; in a window, SIGTERM to qvx-play
# reaches the installer, and qvx-play waits for it to end.
#   interrupted_install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
bin=$build/bin
root=$(cd "$(dirname "$0")/../.." && pwd)
iso=$build/demo/iso
for tool in strace flock; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
for n in 1 2 3; do
  [ -f "$iso/QVXDEMO$n.iso" ] || { echo "skipped: $iso/QVXDEMO$n.iso is not built"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # none under ptrace
export XDG_DATA_HOME=$work/xdg SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*" >&2; exit 1; }
discs=("$iso/QVXDEMO1.iso" "$iso/QVXDEMO2.iso" "$iso/QVXDEMO3.iso")
c=$XDG_DATA_HOME/qvx/games/QVXDEMO
game=$c/GAMES/TORVA
install() { # install [COMMAND...]: a headless first run, installing only
  local status=0
  "$@" "$bin/qvx-play" "${discs[@]}" --headless "--install-script=$root/demo/routes/install.txt" \
    --max-ticks=1 >"$work/out.txt" 2>&1 || status=$?
  return $status
}

# A run that holds the installation's lock keeps a second one out.
mkdir -p "$c"
status=0
flock "$c" "$bin/qvx-play" "${discs[@]}" >"$work/out.txt" 2>&1 || status=$?
[ $status -eq 2 ] || fail "a locked installation: status $status, not 2: $(cat "$work/out.txt")"
grep -q "QVXDEMO is being installed or played elsewhere" "$work/out.txt" ||
  fail "a locked installation: $(cat "$work/out.txt")"
[ ! -e "$game" ] || fail "a locked installation was written to"

# A quit signal at the second file's copy (strace delivers it to the installer
# as it renames that file into place).
for sig in TERM INT HUP; do
  rm -rf "$c"
  status=0
  install strace -f -qq -o /dev/null -e trace=rename -e inject=rename:signal=SIG$sig:when=2 ||
    status=$?
  [ $status -eq 1 ] || fail "SIG$sig: qvx-play's status $status, not 1: $(cat "$work/out.txt")"
  grep -q "TORVANEX install terminated" "$work/out.txt" || fail "SIG$sig: $(cat "$work/out.txt")"
  grep -q "the installer ended without installing the game" "$work/out.txt" ||
    fail "SIG$sig: $(cat "$work/out.txt")"
  for f in DISK1.BAT DISK2.BAT DISK3.BAT TORVA.CFG TORVA.LOG; do
    [ ! -e "$game/$f" ] || fail "SIG$sig: $f was written after the signal"
  done
  copied=$(find "$game" -type f | wc -l)
  [ "$copied" -le 2 ] || fail "SIG$sig: $copied files copied after the signal"
  for f in "$game"/*; do
    cmp -s "$f" "$build/demo/disc1/$(basename "$f")" || fail "SIG$sig: $f is not whole"
  done
  ! find "$c" -name '*$' | grep -q . || fail "SIG$sig: a temporary file was left"
  "$bin/qvx-play" --list | grep -q "^QVXDEMO .*not installed" || fail "SIG$sig: $("$bin/qvx-play" --list)"
done
# The next run installs the game.
install || true
grep -q "installing QVXDEMO" "$work/out.txt" || fail "the next run: $(cat "$work/out.txt")"
[ -f "$game/DISK1.BAT" ] && [ -f "$game/TORVA.CFG" ] || fail "the next run did not install"

# In a window the installer waits for its user: SIGTERM to qvx-play ends it.
if command -v xvfb-run >/dev/null && command -v pgrep >/dev/null &&
  grep -q '^QVX_SDL:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  rm -rf "$c"
  cat >"$work/drive.sh" <<DRIVE
#!/usr/bin/env bash
"$bin/qvx-play" ${discs[*]} >"$work/window.txt" 2>&1 &
pid=\$!
for i in \$(seq 1 100); do child=\$(pgrep -P \$pid qvxinstall || true); [ -n "\$child" ] && break; sleep 0.1; done
sleep 1
kill -TERM \$pid
status=0
wait \$pid || status=\$?
echo "\$status" >"$work/status"
kill -0 \$child 2>/dev/null && { echo running >"$work/orphan"; kill -KILL \$child; }
true
DRIVE
  chmod +x "$work/drive.sh"
  xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh"
  [ ! -e "$work/orphan" ] || fail "the installer outlived qvx-play: $(cat "$work/window.txt")"
  [ "$(cat "$work/status")" = 1 ] || fail "qvx-play's status $(cat "$work/status"): $(cat "$work/window.txt")"
  grep -q "TORVANEX install terminated" "$work/window.txt" || fail "window: $(cat "$work/window.txt")"
  grep -q "the installation was stopped (signal 15)" "$work/window.txt" ||
    fail "window: $(cat "$work/window.txt")"
else
  echo "the window part needs xvfb-run, pgrep and the window (QVX_SDL): not run"
fi
echo "interrupted installs: all checks passed"
