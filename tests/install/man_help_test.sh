#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The man pages, the completion and --help must not disagree: for every
# program, its page describes exactly the options its own --help lists (for
# qvx-play: its own, and the host options it passes on, which qvxrun --help
# lists, less those it sets itself), and its completion offers exactly those;
# qvxtool's page describes exactly the commands qvxtool --help lists.
set -euo pipefail
build=$(cd "$1" && pwd)
man=$build/man
comp=$build/completions
status=0
compare() { # what, expected (from --help), found
  if [ "$2" != "$3" ]; then
    echo "man/help test: $1 differ:" >&2
    diff <(tr ' ' '\n' <<<"$2") <(tr ' ' '\n' <<<"$3") >&2 || true
    status=1
  fi
}
words() { sort -u | tr '\n' ' ' | sed 's/ $//'; }
# The options a --help lists at the start of its lines ("  --name", "  --a, --b").
help_options() { sed -n 's/^  \(--[a-z-]*\).*/\1/p; s/^  --[a-z-]*, \(--[a-z-]*\).*/\1/p'; }
page_options() { sed -n 's/^\*\(--[a-z-]*\).*/\1/p' "$1"; }
comp_options() { sed -n "s/.*compgen -W '\(--[^']*\)'.*/\1/p" "$1" | tr ' ' '\n' | sed 's/=$//'; }
check() { # program, the options --help lists
  local p=$1 help=$2
  [ -f "$man/$p.6.scd" ] && compare "the options of $p --help and $p(6)" "$help" "$(page_options "$man/$p.6.scd" | words)"
  [ -f "$comp/$p" ] && compare "the options of $p --help and its completion" "$help" "$(comp_options "$comp/$p" | words)"
  return 0
}
for p in qvxplay qvxinstall qvxrun; do
  check $p "$("$build/bin/$p" --help | help_options | words)"
done
if [ -x "$build/bin/qvx-play" ]; then
  own=$("$build/bin/qvx-play" --help | help_options)
  passed=$("$build/bin/qvxrun" --help | help_options | grep -vx -e --drive -e --start-dir)
  check qvx-play "$(printf '%s\n%s\n' "$own" "$passed" | words)"
  # The options it sets itself are refused, and an unknown one is named.
  for bad in --drive=D:x --bogus; do
    out=$("$build/bin/qvx-play" "$bad" x 2>&1 >/dev/null) && { echo "man/help test: qvx-play $bad was taken" >&2; status=1; }
    grep -q -- "${bad%%=*}" <<<"$out" || { echo "man/help test: qvx-play $bad says '$out'" >&2; status=1; }
  done
fi
help=$("$build/bin/qvxtool" --help | sed -n 's/^  \([a-z0-9][a-z0-9]*\) .*/\1/p' | words)
page=$(awk '/^# COMMANDS/{on=1; next} /^# /{on=0} on' "$man/qvxtool.1.scd" |
  sed -n 's/^\*\([a-z0-9]*\)\*.*/\1/p' | words)
compare "the commands of qvxtool --help and qvxtool(1)" "$help" "$page"
exit $status
