#!/usr/bin/env bash
# Builds the libraries the game links (SDL2, zlib, libpng, FreeType, HarfBuzz,
# SDL2_ttf, SDL2_image; GoogleTest for Windows) for a cross target from Debian's own
# source packages, Debian's patches applied, into a prefix cached outside the
# clone. The prefix is keyed by the source versions, the toolchain's versions
# and this script with its toolchain files, so a warm run takes a moment.
#
#   build-libs.sh web       emscripten (Debian's emcc), static wasm libraries
#   build-libs.sh windows   x86_64-w64-mingw32 (posix threads), static libraries
#
# Prints the prefix as its last line on stdout; progress goes to stderr.
#   PELMORA_CACHE   cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/pelmora)
#   JOBS            parallel build jobs (default 4)
#   PELMORA_LIBS_REFRESH=1  refresh the source index before choosing versions
set -Eeuo pipefail

# Messages go to the caller's stderr even from inside a redirected build step.
exec 3>&2
say() { echo "build-libs: $*" >&3; }
die() {
  say "$*"
  exit 1
}

target="${1:-}"
case "$target" in
  web | windows) ;;
  *)
    echo "usage: build-libs.sh web|windows" >&2
    exit 2
    ;;
esac

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
cache="${PELMORA_CACHE:-${XDG_CACHE_HOME:-${HOME:?HOME is not set}/.cache}/pelmora}"
jobs="${JOBS:-4}"

sources=(zlib libpng1.6 freetype harfbuzz libsdl2 libsdl2-ttf libsdl2-image)
case "$target" in
  web)
    toolchain="$root/cmake/toolchains/emscripten.cmake"
    tools=(emcc em-config node cmake ninja dpkg-source apt-get)
    toolchain_packages=(emscripten nodejs cmake)
    ;;
  windows)
    sources+=(googletest)
    toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
    tools=(x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres
      cmake ninja dpkg-source apt-get)
    toolchain_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
      mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake)
    ;;
esac

missing=()
for t in "${tools[@]}"; do command -v "$t" >/dev/null 2>&1 || missing+=("$t"); done
[ ${#missing[@]} -eq 0 ] ||
  die "missing ${missing[*]}: run 'bash scripts/install-deps.sh $target' first"

# The flags are this script's own, and part of the key: none from outside.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

# Without this Debian's emcc cannot load its own JavaScript modules.
export NODE_PATH=/usr/share/nodejs

# A private apt configuration that sees Debian's source packages: the
# machine's own lists and sources are never touched.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
apt_opts=(
  -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=1"
)

refresh_index() {
  local found=0 f
  rm -f "$apt_dir/sources/"*
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -q 'deb.debian.org\|security.debian.org' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
    found=1
  done
  if [ -f /etc/apt/sources.list ] && grep -qE '^deb[[:space:]]' /etc/apt/sources.list; then
    grep -E '^deb[[:space:]]' /etc/apt/sources.list | grep 'debian.org' |
      sed -E 's/^deb[[:space:]]/deb-src /' >"$apt_dir/sources/debian.list" || true
    [ -s "$apt_dir/sources/debian.list" ] && found=1
  fi
  [ "$found" = 1 ] || die "no Debian archive among the machine's apt sources"
  say "refreshing the source package index in $apt_dir"
  apt-get "${apt_opts[@]}" -qq update >&2 || die "apt-get update of the source index failed"
}

# Two builds at once share the index: one refreshes it while the other waits.
exec 8>"$cache/apt.lock"
flock 8
if [ "${PELMORA_LIBS_REFRESH:-0}" = 1 ] || ! ls "$apt_dir/lists/"*Sources* >/dev/null 2>&1; then
  refresh_index
fi

# The version apt would fetch for each source package, from its .dsc name.
declare -A version dsc
resolve_versions() {
  local uris line file pkg
  uris="$(apt-get "${apt_opts[@]}" source --print-uris "${sources[@]}" 2>/dev/null)" || return 1
  for pkg in "${sources[@]}"; do
    # Each line: 'URI' file size hash; the file name is the unquoted one.
    line="$(grep -oE "' ${pkg}_[^ ]*\.dsc " <<<"$uris" | head -n1)" || return 1
    file="${line#\' }"
    file="${file% }"
    dsc[$pkg]="$file"
    version[$pkg]="${file#"${pkg}"_}"
    version[$pkg]="${version[$pkg]%.dsc}"
  done
}
if ! resolve_versions; then
  refresh_index
  resolve_versions || die "Debian's archive does not offer the sources of ${sources[*]}"
fi

src_cache="$cache/sources"
mkdir -p "$src_cache"
need=()
for pkg in "${sources[@]}"; do [ -f "$src_cache/${dsc[$pkg]}" ] || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  say "downloading the sources of ${need[*]}"
  (cd "$src_cache" && apt-get "${apt_opts[@]}" -qq source --download-only "${need[@]}" >&2) ||
    die "downloading ${need[*]} failed"
  for pkg in "${need[@]}"; do
    [ -f "$src_cache/${dsc[$pkg]}" ] || die "apt did not fetch ${dsc[$pkg]}"
  done
fi
exec 8>&-

key_input() {
  echo "target $target"
  for pkg in "${sources[@]}"; do echo "source $pkg ${version[$pkg]}"; done
  dpkg-query -W -f='toolchain ${Package} ${Version}\n' "${toolchain_packages[@]}" 2>/dev/null || true
  cat "${BASH_SOURCE[0]}" "$toolchain"
}
hash="$(key_input | sha256sum | cut -c1-16)"
libs="$cache/libs"
prefix="$libs/$target-$hash"
mkdir -p "$libs"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

# One build per key at a time: a second caller waits and then takes the result.
exec 9>"$libs/$target-$hash.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
[ -e "$prefix" ] && rm -rf "$prefix"

work="$(mktemp -d "$libs/.$target-$hash.XXXXXX")"
stage="$work/prefix"
logs="$libs/logs/$target-$hash"
rm -rf "$logs"
mkdir -p "$stage" "$logs"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

current=""
on_error() {
  say "building $current for $target failed; its log: $logs/$current.log"
  if [ -f "$logs/$current.log" ]; then tail -n 25 "$logs/$current.log" >&3; fi
}
trap on_error ERR

unpack() {
  local pkg="$1"
  current="$pkg"
  dpkg-source -x "$src_cache/${dsc[$pkg]}" "$work/src/$pkg" >"$logs/$pkg.log" 2>&1
}

# Every library is static, built Release with its own CMake, installed into the
# staging prefix, which the later ones find through the toolchain file.
cmake_build() {
  local pkg="$1" dir="$2"
  shift 2
  current="$pkg"
  say "building $pkg ${version[$pkg]}"
  {
    cmake -S "$dir" -B "$work/build/$pkg" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPELMORA_LIBS="$stage" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
      -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build "$work/build/$pkg" -j "$jobs" ${only:+--target "$only"}
  } >>"$logs/$pkg.log" 2>&1
}
cmake_install() {
  cmake --install "$work/build/$1" >>"$logs/$1.log" 2>&1
}

mkdir -p "$work/src" "$work/build"

# zlib: only its static library. For the browser its own configure does that
# (its CMake names both libraries libz.a there). For Windows its CMake lists a
# resource file for the DLL which Debian's tarball leaves out, and configure
# refuses MinGW: a minimal resource lets the configure step through, and only
# the static library is built.
unpack zlib
if [ "$target" = web ]; then
  say "building zlib ${version[zlib]}"
  (cd "$work/src/zlib" && emconfigure ./configure --static --prefix="$stage" &&
    emmake make -j "$jobs" install) >>"$logs/zlib.log" 2>&1
else
  mkdir -p "$work/src/zlib/win32"
  echo '1 VERSIONINFO FILEVERSION 1,2,13,0 BEGIN END' >"$work/src/zlib/win32/zlib1.rc"
  only=zlibstatic cmake_build zlib "$work/src/zlib"
  mkdir -p "$stage/include" "$stage/lib"
  cp "$work/src/zlib/zlib.h" "$work/build/zlib/zconf.h" "$stage/include/"
  cp "$work/build/zlib/libzlibstatic.a" "$stage/lib/libz.a"
fi
zlib=(-DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include")

unpack libpng1.6
cmake_build libpng1.6 "$work/src/libpng1.6" "${zlib[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS="$([ "$target" = web ] && echo OFF || echo ON)"
cmake_install libpng1.6

unpack freetype
cmake_build freetype "$work/src/freetype" "${zlib[@]}" \
  -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_install freetype

# Debian's SDL2_ttf lays text out with HarfBuzz; without it letters stand a
# pixel apart from the desktop's and the golden images differ.
unpack harfbuzz
cmake_build harfbuzz "$work/src/harfbuzz" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
  -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_SUBSET=OFF \
  -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
cmake_install harfbuzz
# Its package links Threads::Threads without looking for it, so a program
# that does not look first fails to configure.
hb_config="$stage/lib/cmake/harfbuzz/harfbuzzConfig.cmake"
if grep -q 'Threads::Threads' "$hb_config" && ! grep -q 'find_dependency(Threads)' "$hb_config"; then
  sed -i '1i include(CMakeFindDependencyMacro)\nfind_dependency(Threads)' "$hb_config"
fi

unpack libsdl2
cmake_build libsdl2 "$work/src/libsdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
cmake_install libsdl2

unpack libsdl2-ttf
cmake_build libsdl2-ttf "$work/src/libsdl2-ttf" \
  -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
cmake_install libsdl2-ttf

# PNG through libpng, linked in (not loaded at run time); BMP stays, as SDL
# reads it itself.
image_formats=()
for f in AVIF GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do
  image_formats+=("-DSDL2IMAGE_$f=OFF")
done
unpack libsdl2-image
cmake_build libsdl2-image "$work/src/libsdl2-image" "${zlib[@]}" "${image_formats[@]}" \
  -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_BACKEND_IMAGEIO=OFF \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF
cmake_install libsdl2-image

if [ "$target" = windows ]; then
  unpack googletest
  cmake_build googletest "$work/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
  cmake_install googletest
fi

# The staging folder's path is written into the installed CMake and pkg-config
# files; point them at the final prefix before the rename makes it real.
current=relocate
grep -rlIF "$stage" "$stage" 2>/dev/null | while IFS= read -r f; do
  sed -i "s|$stage|$prefix|g" "$f"
done
for pkg in "${sources[@]}"; do echo "$pkg ${version[$pkg]}"; done >"$stage/.complete"
mv -T "$stage" "$prefix"
say "built $target libraries into $prefix"
echo "$prefix"
