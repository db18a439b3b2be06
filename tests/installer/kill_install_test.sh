#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installer killed (SIGKILL, injected by strace) at each write and each
# rename of a full installation: every file it leaves is whole or absent, and
# the next complete run leaves no temporary file behind. A full run also
# flushes each file before renaming it into place and the folder after.
#   kill_install_test.sh BUILD_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disc="$bin/../demo/installer/disc"
# The leak checker cannot run under ptrace; the other tests check for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A machine whose CD-ROM drive is fast, so the throughput test is short, and
# the keys of a full installation to C:\GAMES\TORVA with no sound or joystick.
printf 'cdrom.speed = 100000\n' >"$work/fast.ini"
t=200
for k in Enter Esc Enter Enter Enter Enter Enter Enter Enter Enter Esc Down Down Enter Down \
  Enter Enter Enter Enter; do
  echo "$t key $k" >>"$work/keys.txt"
  t=$((t + 240))
done

install() { # install DIR [STRACE ARGS...]: a full installation onto DIR/c
  local dir=$1
  shift
  ("$@" "$bin/qvxinstall" --headless --machine="$work/fast.ini" --max-ticks=9000 \
    --drive=C:"$dir/c" --drive=D:"$dir/d" --start-dir='D:\' --script="$work/keys.txt" \
    >"$dir/out.txt" 2>&1)
}

fresh() { # fresh DIR: a new disc copy and an empty hard disk
  rm -rf "$1"
  mkdir -p "$1/c"
  cp -r "$disc" "$1/d"
}

# The reference: an installation that ran to its end, traced.
fresh "$work/ref"
install "$work/ref" strace -f -qq -o "$work/ref/trace.txt" \
  -e trace=openat,fsync,rename,renameat,renameat2,write
grep -q "Installation Complete" "$work/ref/out.txt" || grep -q "CTRL-ESC" "$work/ref/out.txt" || {
  echo "the reference installation did not finish:"
  cat "$work/ref/out.txt"
  exit 1
}
# The same installation again over the finished one.
fresh "$work/again"
cp -r "$work/ref/c/." "$work/again/c/"
install "$work/again"
writes=$(grep -c ' write(' "$work/ref/trace.txt")
renames=$(grep -c ' rename' "$work/ref/trace.txt")
echo "reference: $(find "$work/ref/c" -type f | wc -l) files, $writes writes, $renames renames"

python3 - "$work/ref/trace.txt" <<'PY'
import re, sys, os
lines = open(sys.argv[1]).read().splitlines()
fds = {}      # fd -> path, from the openat calls
synced = set()
bad = []
pending_dir = None
for line in lines:
    m = re.search(r'openat\(AT_FDCWD, "([^"]*)", ([^)]*)\)\s*=\s*(\d+)', line)
    if m:
        fds[m.group(3)] = m.group(1)
        continue
    m = re.search(r'fsync\((\d+)\)\s*=\s*0', line)
    if m:
        path = fds.get(m.group(1), '')
        synced.add(path)
        if pending_dir and path == pending_dir:
            pending_dir = None
        continue
    m = re.search(r'rename\("([^"]*)", "([^"]*)"\)\s*=\s*0', line)
    if m:
        if pending_dir:
            bad.append('folder not flushed before the next rename: ' + pending_dir)
        if m.group(1) not in synced:
            bad.append('renamed before it was flushed: ' + m.group(1))
        pending_dir = os.path.dirname(m.group(2))
if pending_dir:
    bad.append('folder not flushed after the last rename: ' + pending_dir)
if bad:
    print('\n'.join(bad))
    sys.exit(1)
PY

check_whole() { # check_whole DIR WHEN: every file of DIR/c is as a complete run writes it
  local dir=$1 f rel want status=0
  while IFS= read -r -d '' f; do
    rel=${f#"$dir/c/"}
    case $rel in *'$') continue ;; esac
    # The install log is kept at the root until it is copied to the folder.
    want=$rel
    [ "$rel" = TORVA.LOG ] && want=GAMES/TORVA/TORVA.LOG
    # Over an earlier, cut-off installation the log says the folders were there.
    if ! cmp -s "$f" "$work/ref/c/$want" && ! cmp -s "$f" "$work/again/c/$want"; then
      echo "$2: $rel is not whole ($(stat -c %s "$f") bytes)"
      status=1
    fi
  done < <(find "$dir/c" -type f -print0)
  return $status
}

kill_at() { # kill_at SYSCALL N
  local dir="$work/$1-$2" status=0 left
  fresh "$dir"
  install "$dir" strace -f -qq -o /dev/null -e trace="$1" \
    -e inject="$1":signal=KILL:when="$2" 2>/dev/null || true
  check_whole "$dir" "killed at $1 $2" || status=1
  # The next complete run writes every file again: no temporary stays.
  install "$dir" || status=1
  check_whole "$dir" "run after the kill at $1 $2" || status=1
  left=$(find "$dir/c" -name '*$' | sed "s|^$dir/||")
  if [ -n "$left" ]; then
    echo "run after the kill at $1 $2 left: $left"
    status=1
  fi
  rm -rf "$dir"
  return $status
}
export -f kill_at check_whole fresh install
export work bin disc

{
  for n in $(seq 1 "$writes"); do echo "write $n"; done
  for n in $(seq 1 "$renames"); do echo "rename $n"; done
} | xargs -P 4 -L 1 bash -c 'kill_at "$0" "$1" || exit 1'
echo "every kill point left whole files"
