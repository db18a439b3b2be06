#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `./qvx package`: the Debian source package and the binary packages qvx,
# qvx-data and qvx-record in build/package/, made by dpkg-buildpackage from a
# copy of the tree (the files git tracks or would track, as they are in the
# work tree), then checked:
#   - lintian -EviIL +pedantic shows nothing but the overrides in debian/;
#   - a second build of the same tree gives byte-identical packages (dates come
#     from SOURCE_DATE_EPOCH, the last commit's time);
#   - with --install (as root, on a machine one may change): the packages are
#     installed with apt, the demo plays to its end from /usr, `man -k qvx`
#     lists every page, the paths the programs' --help names exist, and a
#     purge leaves nothing behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install=0
for a in "$@"; do
  case "$a" in
    --install) install=1 ;;
    *) echo "package: unknown option '$a'" >&2; exit 2 ;;
  esac
done
out=$root/build/package
fail() { echo "package: $*" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-parallel=$(nproc)}
# The second build compiles nothing again: both builds use one compiler cache,
# in the same folder, so its results are the same objects.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$out/ccache}
fi

# build DIR: a copy of the tree in DIR/qvx-VERSION, built there.
build_in() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir/qvx-$version"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf -) | tar -xf - -C "$dir/qvx-$version"
  echo "package: building in $dir"
  (cd "$dir/qvx-$version" && dpkg-buildpackage -us -uc >"$dir/build.log" 2>&1) ||
    fail "dpkg-buildpackage failed: $(tail -20 "$dir/build.log")"
}

mkdir -p "$out"
find "$out" -maxdepth 1 -type f -delete
build_in "$out/work"
mkdir -p "$out/first"
mv "$out"/work/*.deb "$out"/work/*.dsc "$out"/work/*.tar.* "$out/first/"
build_in "$out/work"
for f in "$out"/first/*; do
  cmp -s "$f" "$out/work/$(basename "$f")" || fail "$(basename "$f") differs between two builds"
done
echo "package: two builds give identical packages"
rm -rf "$out/first"
mv "$out"/work/*.deb "$out"/work/*.dsc "$out"/work/*.tar.* "$out"/work/*.changes \
  "$out"/work/*.buildinfo "$out"/
ls "$out"/*.deb "$out"/*.dsc

changes=$(ls "$out"/qvx_"${version}"_*.changes)
lintian -EviIL +pedantic "$changes" >"$out/lintian.log" 2>&1 || true
if grep -E '^[EWIPX]: ' "$out/lintian.log" >"$out/lintian.found"; then
  cat "$out/lintian.found" >&2
  fail "lintian found the above (overrides belong in debian/*lintian-overrides, each with its reason)"
fi
echo "package: lintian -EviIL +pedantic: nothing but the documented overrides"
for f in "$out"/work/qvx-"$version"/debian/tmp/usr/share/metainfo/*.xml; do
  [ -f "$f" ] && { appstreamcli validate --no-net "$f" >/dev/null || fail "appstreamcli: $f"; }
done
desktop-file-validate "$root"/dist/*.desktop || fail "desktop-file-validate"

rm -rf "$out/work"
[ $install -eq 0 ] || "$root/tests/install/debian_install.sh" "$out"
