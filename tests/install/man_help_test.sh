#!/usr/bin/env bash
# The man pages and --help must not disagree: every host option --help lists
# has its entry in the man pages of qvxplay, qvxinstall and qvxrun, and no
# page describes an option --help does not know; qvxtool's page describes
# exactly the commands qvxtool --help lists.
set -euo pipefail
build=$(cd "$1" && pwd)
man=$build/man
status=0
compare() { # what, expected (from --help), found (in the page)
  if [ "$2" != "$3" ]; then
    echo "man/help test: $1 differ:" >&2
    diff <(tr ' ' '\n' <<<"$2") <(tr ' ' '\n' <<<"$3") >&2 || true
    status=1
  fi
}
words() { sort -u | tr '\n' ' ' | sed 's/ $//'; }
for p in qvxplay qvxinstall qvxrun; do
  help=$("$build/bin/$p" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p' | words)
  page=$(sed -n 's/^\*\(--[a-z-]*\).*/\1/p' "$man/$p.6.scd" | words)
  compare "the options of $p --help and $p(6)" "$help" "$page"
done
if [ -f "$man/qvx-play.6.scd" ]; then
  help=$( (
    "$build/bin/qvxplay" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'
    printf '%s\n' --reinstall --list
  ) | words)
  page=$(sed -n 's/^\*\(--[a-z-]*\).*/\1/p' "$man/qvx-play.6.scd" | words)
  compare "the options of qvx-play and qvx-play(6)" "$help" "$page"
fi
help=$("$build/bin/qvxtool" --help | sed -n 's/^  \([a-z0-9][a-z0-9]*\) .*/\1/p' | words)
page=$(awk '/^# COMMANDS/{on=1; next} /^# /{on=0} on' "$man/qvxtool.1.scd" |
  sed -n 's/^\*\([a-z0-9]*\)\*.*/\1/p' | words)
compare "the commands of qvxtool --help and qvxtool(1)" "$help" "$page"
exit $status
