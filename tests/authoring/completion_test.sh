#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of qvxtool, as the build makes it from the tool's command
# table, offers its commands and a command's actions and options.
set -euo pipefail
# shellcheck source=/dev/null
source <("$1/bin/qvxtool" completion bash qvxtool)
offer() { # "EXPECTED WORDS" WORD... (the last word is the one completed)
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _qvxtool 2>/dev/null || true
  # Words that end the option get a space of their own (the completion uses nospace).
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed 's/ $//' | paste -sd' ')
  if [ "$got" != "$expected" ]; then
    echo "completing '$*': expected '$expected', got '$got'" >&2
    exit 1
  fi
}
offer "build" qvxtool bu
offer "encode decode --planes --compress --mask --ham --page --no-camg --colours --fit" qvxtool ilbm ""
offer "--fps --fit" qvxtool anim encode --f
offer "--banks" qvxtool midi render x.mid --ba
offer "midi" qvxtool help mi
offer "" qvxtool help midi ""
# An option that takes its value after '=' is completed without a space.
offer "--rate=" qvxtool 8svx encode --ra
[ "${COMPREPLY[0]}" = "--rate=" ] || { echo "--rate= got a space" >&2; exit 1; }
offer "--name=" qvxtool 8svx encode --na
# Every command the tool lists is completed.
for c in $("$1/bin/qvxtool" --help | awk '/^  [a-z0-9]/ {print $1}'); do
  offer "$c" qvxtool "$c"
done
echo "completion: ok"
