#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the packages in DIR (made by scripts/package.sh) on this machine
# with apt, plays the demo from /usr to its end, checks that `man -k qvx`
# lists every page and that every file the programs' --help points at is
# there, then purges them and checks that nothing of them is left. It
# changes the system: run it as root on a machine meant for it (CI).
#   tests/install/debian_install.sh DIR
set -euo pipefail
dir=$(cd "$1" && pwd)
fail() { echo "debian install: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (it installs and purges the packages)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
debs=("$dir"/qvx_*.deb "$dir"/qvx-data_*.deb "$dir"/qvx-record_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" \
  >"$tmp/apt.log" 2>&1 || fail "apt-get install: $(tail -5 "$tmp/apt.log")"
purged=0
cleanup() { [ $purged -eq 1 ] || apt-get purge -y -qq qvx qvx-data qvx-record >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap cleanup EXIT
files=$(dpkg -L qvx qvx-data qvx-record | sort -u)

for p in qvxplay qvxinstall qvxrun qvx-play; do
  [ -x "/usr/games/$p" ] || fail "/usr/games/$p is not installed"
done
[ -x /usr/bin/qvxtool ] || fail "/usr/bin/qvxtool is not installed"
cd "$tmp"
HOME=$tmp XDG_CACHE_HOME=$tmp/cache /usr/share/qvx/demo/play.sh --tour --headless >"$tmp/play.out" 2>&1 ||
  fail "the installed demo failed: $(tail -5 "$tmp/play.out")"
grep -q '^END\.$' "$tmp/play.out" || fail "the installed demo did not reach its end"

# Every program and file-format page is found by man -k.
mandb -q >/dev/null 2>&1 || true
for page in $(grep -E '^/usr/share/man/man[0-9]/' <<<"$files" | sed 's|.*/||; s|\.gz$||'); do
  name=${page%.*} section=${page##*.}
  man -k "^$name\$" 2>/dev/null | grep -q "^$name ($section)" || fail "man -k does not list $name($section)"
done

# Every installed place and every page the programs' help names exists.
for p in /usr/games/qvxplay /usr/games/qvxinstall /usr/games/qvxrun /usr/games/qvx-play /usr/bin/qvxtool; do
  help=$("$p" --help 2>&1 || true)
  while read -r path; do
    [ -z "$path" ] || [ -e "$path" ] || fail "$p --help names $path, which is not installed"
  done < <(grep -oE '/usr/share/[A-Za-z0-9_./-]*[A-Za-z0-9_]' <<<"$help" | sort -u || true)
  while read -r ref; do
    [ -z "$ref" ] || man -w "${ref%(*}" >/dev/null 2>&1 || fail "$p --help names $ref, which man does not find"
  done < <(grep -oE '[a-z][a-z0-9-]*\([1-9]\)' <<<"$help" | sort -u || true)
  grep -q 'docs/[a-z-]*\.md' <<<"$help" && fail "$p --help names a document by its place in the source tree"
done

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq qvx qvx-data qvx-record >/dev/null 2>&1 ||
  fail "apt-get purge failed"
purged=1
left=$(while read -r f; do [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"; done <<<"$files" || true)
[ -z "$left" ] || fail "the purge left: $(head -5 <<<"$left")"
for d in /usr/share/qvx /usr/share/doc/qvx /usr/lib/qvx; do
  [ ! -e "$d" ] || fail "the purge left $d"
done
echo "debian install: installed, played the demo to its end, found every page, purged cleanly"
