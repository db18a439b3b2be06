#!/usr/bin/env bash
# The bash completion of qvxtool offers its commands, a command's actions and
# options, and the words an option takes.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=/dev/null
source "$src/tools/completion/qvxtool.bash"
offer() { # "EXPECTED WORDS" WORD... (the last word is the one completed)
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _qvxtool 2>/dev/null || true
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "completing '$*': expected '$expected', got '$got'" >&2
    exit 1
  fi
}
offer "build" qvxtool bu
offer "encode decode --help" qvxtool ilbm ""
offer "--fps --fit" qvxtool anim encode --f
offer "byterun1 none" qvxtool ilbm encode a.png --compress ""
offer "check" qvxtool help ch
# Every command the tool lists is completed.
for c in $("$1/bin/qvxtool" --help | awk '/^  [a-z0-9]/ {print $1}'); do
  offer "$c" qvxtool "$c"
done
echo "completion: ok"
