#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a throw-away root with
# dpkg-deb -x and runs the programs from there (the demo's main route
# headless, qvxtool --help); checks the package with lintian (no errors or
# warnings) and its AppStream metadata with appstreamcli. A sanitizer build is
# not packaged.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb lintian appstreamcli; do
  command -v $tool >/dev/null || { echo "deb test: no $tool, skipped"; exit 77; }
done
if grep -q '^QVX_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "deb test: a sanitizer build is not packaged, skipped"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "deb test: $*" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$tmp/cpack.log")"
deb=$(ls "$tmp"/out/qvx_*_amd64.deb)
echo "deb test: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q libsdl2 || fail "no shared-library dependencies: $(dpkg-deb -f "$deb" Depends)"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
cd "$tmp"
"$root/usr/bin/qvxtool" --help >/dev/null || fail "qvxtool --help failed"
for p in qvxplay qvxinstall qvxrun qvxtool; do
  "$root/usr/bin/$p" --version | grep -q "^$p (qvx) $(dpkg-deb -f "$deb" Version)" ||
    fail "$p --version does not carry the package's version"
done
XDG_CACHE_HOME=$tmp/cache "$root/usr/share/qvx/demo/play.sh" --tour --headless >"$tmp/play.out" 2>&1 ||
  fail "the packaged demo failed: $(tail -5 "$tmp/play.out")"
grep -q "^END\.$" "$tmp/play.out" || fail "the packaged demo did not reach its end"
for f in "$root"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" >"$tmp/as.log" 2>&1 || fail "appstreamcli: $(cat "$tmp/as.log")"
done
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
{ grep -v "^running with root privileges" "$tmp/lintian.log" || true; } | sed 's/^/deb test: lintian: /'
if grep -q "^[EW]: " "$tmp/lintian.log"; then fail "lintian found errors or warnings"; fi
echo "deb test: unpacked package plays the demo; lintian: no errors or warnings"
