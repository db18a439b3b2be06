#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix with `cmake --install` and runs
# the installed programs from outside the source and build trees: the demo's
# main route headless (its frame hashes equal the build tree's), --version of
# every program, qvxtool --help, man -l of every page, the completion, and a
# recording (the encoder module is found in the installed tree).
# Under strace, no file of the source or the build tree may be opened, looked
# at or run by the installed programs.
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cd "$tmp"
fail() { echo "install test: $*" >&2; exit 1; }

version=$(sed -n 's/^#define QVX_VERSION "\(.*\)"$/\1/p' "$build/generated/qvx_version.h")
for p in games/qvxplay games/qvxinstall games/qvxrun games/qvx-play bin/qvxtool; do
  [ -x "$prefix/$p" ] || fail "$p was not installed"
  got=$("$prefix/$p" --version)
  [ "$got" = "${p#*/} (qvx) $version" ] || fail "$p --version says '$got'"
done
"$prefix/bin/qvxtool" --help | grep -q '^  nxl ' || fail "qvxtool --help lists no nxl"

pages=("$prefix"/share/man/man*/*.gz)
[ ${#pages[@]} -ge 4 ] || fail "only ${#pages[@]} man pages installed"
command -v man >/dev/null || { echo "install test: no man, the pages are not shown"; pages=(); }
for page in "${pages[@]}"; do
  name=$(basename "$page" .gz)
  out=$(MANWIDTH=80 man --warnings -l "$page" 2>"$tmp/man.err")
  [ ! -s "$tmp/man.err" ] || fail "man -l $name: $(cat "$tmp/man.err")"
  grep -q "^NAME" <<<"$out" || fail "man -l $name shows no NAME"
  grep -q "qvx $(sed 's/ .*//' <<<"$version")" <<<"$out" || fail "man -l $name carries no version"
done

# The completion offers the host options and qvxtool's commands and verbs.
comp=$prefix/share/bash-completion/completions/qvxplay
got=$(bash -c 'compopt() { :; }; source "$1"; COMP_WORDS=(qvxplay --hel); COMP_CWORD=1; _qvxplay
  echo "${COMPREPLY[*]}"' _ "$comp")
[ "$got" = "--help " ] || fail "completing 'qvxplay --hel' gives '$got'"
got=$(bash -c 'compopt() { :; }; source "$1"; COMP_WORDS=(qvxtool nx); COMP_CWORD=1; _qvxtool
  echo "${COMPREPLY[*]}"; COMP_WORDS=(qvxtool nxl e); COMP_CWORD=2; _qvxtool; echo "${COMPREPLY[*]}"' \
  _ "$prefix/share/bash-completion/completions/qvxtool")
# A verb gets its space from the completion itself (nospace, for options ending in '=').
[ "$got" = $'nxl\nencode ' ] || fail "completing qvxtool's command and verb gives '$got'"

# The installed demo's --help says how to use it, and installs nothing.
# Its text is taken whole first: grep -q stops reading at the first match, and
# the script's next line would then end it with SIGPIPE.
help=$(XDG_CACHE_HOME=$tmp/help-cache "$prefix/share/qvx/demo/play.sh" --help)
grep -q '^Usage:' <<<"$help" || fail "play.sh --help prints no usage"
[ ! -e "$tmp/help-cache" ] || fail "play.sh --help installed the demo"

# The installed player finds its encoder module: a second of disc one recorded.
XDG_CACHE_HOME=$tmp/rec-cache "$prefix/share/qvx/demo/play.sh" --tour --headless --max-ticks=1000 \
  "--record=$tmp/rec.mkv" >"$tmp/rec.out" 2>&1 ||
  fail "recording from the installed tree failed: $(tail -3 "$tmp/rec.out")"
[ -s "$tmp/rec.mkv" ] || fail "the installed player wrote no recording: $(tail -3 "$tmp/rec.out")"

# The demo from the installed tree, traced, and from the build tree.
trace=()
if command -v strace >/dev/null; then
  trace=(strace -f -qq -e trace=%file,%process -o "$tmp/trace")
else
  echo "install test: no strace, the source tree check is skipped"
fi
# (LeakSanitizer cannot run under ptrace: a sanitizer build is traced without it.)
env -u OLDPWD XDG_CACHE_HOME=$tmp/cache ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "${trace[@]}" "$prefix/share/qvx/demo/play.sh" --tour --headless \
  "--frame-hashes=$tmp/installed.hashes" >"$tmp/installed.out" 2>&1 ||
  fail "the installed demo failed: $(tail -5 "$tmp/installed.out")"
grep -q "^END\.$" "$tmp/installed.out" || fail "the installed demo did not reach its end"
if [ -f "$tmp/trace" ] && grep -E "\"($src|$build)[/\"]" "$tmp/trace" >"$tmp/touched"; then
  fail "the installed programs reached into the source or build tree: $(head -3 "$tmp/touched")"
fi
QVX_BUILD_DIR=$build QVX_DEMO_WORK=$tmp/build-run "$src/demo/play.sh" --tour --headless \
  "--frame-hashes=$tmp/build.hashes" >/dev/null 2>&1 || fail "the build tree's demo failed"
cmp -s "$tmp/installed.hashes" "$tmp/build.hashes" || fail "installed and build frame hashes differ"
echo "install test: installed tree plays the demo, $(wc -l <"$tmp/installed.hashes") frames"
