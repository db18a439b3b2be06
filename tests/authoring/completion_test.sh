#!/usr/bin/env bash
# The bash completion of qvxtool offers its commands, a command's actions and
# options, and the words an option takes.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=/dev/null
source "$src/tools/completion/qvxtool.bash"
offer() { # expected words...; the words to complete are in W
  COMP_WORDS=("${W[@]}")
  COMP_CWORD=$((${#W[@]} - 1))
  COMPREPLY=()
  _qvxtool 2>/dev/null
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$*" ]; then
    echo "completing '${W[*]}': expected '$*', got '$got'" >&2
    exit 1
  fi
}
W=(qvxtool bu) offer build
W=(qvxtool ilbm "") offer encode decode --help
W=(qvxtool anim encode --f) offer --fps --fit
W=(qvxtool ilbm encode a.png --compress "") offer byterun1 none
W=(qvxtool help ch) offer check
# Every command the tool lists is completed.
for c in $("$1/bin/qvxtool" --help | awk '/^  [a-z0-9]/ {print $1}'); do
  W=(qvxtool "$c") offer "$c"
done
echo "completion: ok"
