#!/usr/bin/env bash
# Builds the libraries a cross build links (SDL2, FreeType, HarfBuzz,
# SDL2_ttf, zlib)
# from Debian's source packages, Debian's patches applied, into a prefix
# cached by the packages' versions and the flags. Prints the prefix.
#
#   build-libs.sh web    for the browser, with Debian's emscripten
#
# PELMORA_LIBS_CACHE (default ~/.cache/pelmora/libs) holds the prefixes and
# the sources.
set -euo pipefail

target=${1:-}
[ "$target" = web ] || {
  echo "usage: build-libs.sh web" >&2
  exit 2
}
cache=${PELMORA_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelmora/libs}
jobs=${JOBS:-4}
packages=(zlib freetype harfbuzz libsdl2 libsdl2-ttf)
cflags="-O2"

# Debian's source lists in a folder of our own: the machine's lists stay as
# they are.
apt_dir=$cache/apt
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir/sources"
  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/sources/main.list"
fi

version_of() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}
if [ -z "$(version_of zlib)" ]; then
  apt-get "${apt_opts[@]}" update -qq >&2
fi
key="$target $cflags $(emcc --version | head -1)"
for p in "${packages[@]}"; do key+=" $p=$(version_of "$p")"; done
prefix=$cache/$target-$(echo "$key" | sha256sum | cut -c1-12)
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

src=$cache/src
mkdir -p "$src"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # emcc needs Debian's acorn
work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
for p in "${packages[@]}"; do
  (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$p" >&2)
done
dir_of() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
rm -rf "$prefix"
mkdir -p "$prefix"

(cd "$(dir_of zlib)" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$prefix" >&2 &&
  emmake make -j"$jobs" libz.a >&2 && emmake make install >&2)

cmake_build() {
  local name=$1 from=$2
  shift 2
  emcmake cmake -S "$from" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >&2
  cmake --build "$work/build-$name" -j "$jobs" >&2
  cmake --install "$work/build-$name" >&2
}
cmake_build sdl2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_build freetype "$(dir_of freetype)" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON
# Debian's SDL2_ttf shapes text with HarfBuzz (and its FreeType has none):
# the same here, or letters stand a pixel apart from the desktop's.
cmake_build harfbuzz "$(dir_of harfbuzz)" -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_FLAGS="$cflags" \
  -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
  -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF
cmake_build ttf "$(dir_of libsdl2-ttf)" -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
touch "$prefix/.complete"
echo "$prefix"
