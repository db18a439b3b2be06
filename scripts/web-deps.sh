#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the C and C++ libraries of the web build with Emscripten, from
# Debian's own source packages, into OUT/prefix (headers, static libraries,
# pkg-config files):
#   scripts/web-deps.sh OUT
# Each library is pinned by its upstream version and the SHA-256 of Debian's
# original tarball; Debian's revision may move on (a security update) as long
# as the upstream source stays the same. The sources come through apt with a
# deb-src entry given on the command line, so the system's own package lists
# are left as they are. Only what the web build links is built: the library
# parts, no programs or tests.
set -euo pipefail

out=$(mkdir -p "${1:?usage: web-deps.sh OUT}" && cd "$1" && pwd)
jobs=${JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# package upstream-version sha256-of-the-orig-tarball
PINS="zlib 1.2.13.dfsg 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1
libpng1.6 1.6.39 a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
libbinio 1.5+dfsg fe204822d7ac1b409b07c4ae4e3d657bc3d53352df73211215a97cdf39da0b9b
adplug 2.3.3+dfsg ab3fdf20a1a7ae31da9064d70b5f5f5ce8f2d0252f5e8f5c0773f08b93863486
libcdio 2.1.0 78e246d591b1e8907943b844c68019c5b5a75a6d8cb1aa49a7d659b4ad95838b
imgui 1.86+ds 0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64"

prefix=$out/prefix
stamp=$prefix/.pins
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$PINS" ]; then
  exit 0
fi
rm -rf "$prefix" "$out/src"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$out/src" "$out/apt/lists/partial"

# apt with a source list of our own: the URI of the system's Debian entry.
uri=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
[ -n "$uri" ] || uri=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\(http[^ ]*\/debian\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -n 1)
[ -n "$uri" ] || uri=http://deb.debian.org/debian
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" >"$out/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$out/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$out/apt/lists" -o Dir::Cache="$out/apt/cache" -o APT::Sandbox::User=root)
echo "web-deps: reading Debian's source index"
apt-get "${apt_opts[@]}" update -qq

fetch() { # package upstream sha256 -> extracts the source to $out/src/package
  local pkg=$1 upstream=$2 sum=$3
  (cd "$out/src" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg" >/dev/null 2>&1) || true
  local tarball
  tarball=$(ls "$out/src/${pkg}_${upstream}.orig.tar."* 2>/dev/null | head -n 1)
  if [ -z "$tarball" ]; then
    echo "web-deps: Debian has no ${pkg} ${upstream} source now; update the pin in $0" >&2
    exit 1
  fi
  local got
  got=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [ "$got" != "$sum" ]; then
    echo "web-deps: $(basename "$tarball") has SHA-256 $got, not the pinned $sum" >&2
    exit 1
  fi
  mkdir -p "$out/src/$pkg"
  tar -xf "$tarball" -C "$out/src/$pkg" --strip-components=1
}

cflags="-O2 -w"  # their own warnings are not ours to mend
compile_archive() { # archive source... (in the current folder)
  local lib=$1; shift
  local objs=() f
  for f in "$@"; do objs+=("$f.o"); done
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c 'case {} in
    *.c) emcc $0 -c {} -o {}.o ;;
    *) em++ $0 -c {} -o {}.o ;; esac' "$cflags $EXTRA_FLAGS"
  emar rcs "$prefix/lib/$lib" "${objs[@]}"
}

while read -r pkg upstream sum; do
  echo "web-deps: $pkg $upstream"
  fetch "$pkg" "$upstream" "$sum"
done <<<"$PINS"

# zlib: the library's C files.
cd "$out/src/zlib"
EXTRA_FLAGS="-DHAVE_UNISTD_H -DHAVE_STDARG_H" compile_archive libz.a adler32.c compress.c crc32.c \
  deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c inffast.c inflate.c inftrees.c \
  trees.c uncompr.c zutil.c
cp zlib.h zconf.h "$prefix/include/"

# libpng: its prebuilt configuration, no assembly.
cd "$out/src/libpng1.6"
cp scripts/pnglibconf.h.prebuilt pnglibconf.h
EXTRA_FLAGS="-I$prefix/include -DPNG_ARM_NEON_OPT=0" compile_archive libpng16.a png.c pngerror.c \
  pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c \
  pngwio.c pngwrite.c pngwtran.c pngwutil.c
cp png.h pngconf.h pnglibconf.h "$prefix/include/"

# libbinio: binio.h as its configure makes it for a C++ library with strings
# and streams.
cd "$out/src/libbinio/src"
sed -e 's/@ENABLE_STRING@/1/' -e 's/@ENABLE_IOSTREAM@/1/' -e 's/@ISO_STDLIB@/1/' \
  -e 's/@WITH_MATH@/1/' -e 's/@TYPE_INT@/long long/' -e 's/@TYPE_FLOAT@/long double/' \
  binio.h.in >binio.h
EXTRA_FLAGS="-I." compile_archive libbinio.a binio.cpp binfile.cpp binwrap.cpp binstr.cpp
mkdir -p "$prefix/include/libbinio"
cp binio.h binfile.h binwrap.h binstr.h "$prefix/include/libbinio/"

# AdPlug: the library's sources as its Makefile lists them.
cd "$out/src/adplug"
sources=$(sed -n '/^src_libadplug_la_SOURCES *=/,/^$/p' Makefile.am | tr ' \\\t' '\n\n\n' |
  grep -E '\.(c|cpp)$')
# shellcheck disable=SC2086
EXTRA_FLAGS="-Dstricmp=strcasecmp -I$prefix/include/libbinio -Isrc -DVERSION=\"2.3.3\"" \
  compile_archive libadplug.a $sources
mkdir -p "$prefix/include/adplug"
cp src/*.h "$prefix/include/adplug/"

# libcdio and libiso9660: their own configure, without the drives of a real
# machine, the programs or Joliet's character set conversion.
cd "$out/src/libcdio"
emconfigure ./configure --host=wasm32-unknown-none --prefix="$prefix" --disable-shared \
  --enable-static --disable-cxx --disable-cpp-progs --disable-example-progs --without-cd-drive \
  --without-cd-info --without-cd-read --without-iso-info --without-iso-read --without-cdda-player \
  --disable-joliet --disable-rock --disable-vcd-info --without-libiconv-prefix CFLAGS="$cflags" \
  >configure.log 2>&1 || { tail -n 20 configure.log >&2; exit 1; }
emmake make -j "$jobs" -C lib >make.log 2>&1 || { tail -n 20 make.log >&2; exit 1; }
emmake make -C lib install >>make.log 2>&1
emmake make -C include install >>make.log 2>&1

# Dear ImGui: its core and the std::string helpers, with the stb parts it
# ships (imstb_*.h); the platform and renderer backends are the page's own.
cd "$out/src/imgui"
EXTRA_FLAGS="-I." compile_archive libimgui.a imgui.cpp \
  imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp misc/cpp/imgui_stdlib.cpp
mkdir -p "$prefix/include/imgui"
cp imgui.h imconfig.h imgui_internal.h imstb_textedit.h misc/cpp/imgui_stdlib.h "$prefix/include/imgui/"

echo "$PINS" >"$stamp"
echo "web-deps: libraries in $prefix"
