#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: apt-get runs
# only when something is missing.
#
#   install-deps.sh game     what building and running the game needs (make run)
#   install-deps.sh test     that, and what the tests, benchmarks and fuzzing
#                            need (make test); the default
#   install-deps.sh package  the Debian packaging tools and the build
#                            dependencies debian/control declares (make package)
#   install-deps.sh web      that, and the browser build and its tests (make web,
#                            make test-web): emscripten, Chromium; Playwright
#                            comes from tests/web's npm lock file
#   install-deps.sh windows  the Windows cross build, its installer and
#                            running it under wine (make windows, make test-windows)
set -euo pipefail
cd "$(dirname "$0")/.."

game=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libx11-dev
  fonts-ipafont-gothic
)
test=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick sox libxtst-dev
  desktop-file-utils appstream openbox man-db pulseaudio pulseaudio-utils
  weston libdecor-0-plugin-1-cairo
)
package=(
  dpkg-dev debhelper devscripts lintian file
)
# Both cross builds fetch and unpack Debian's source packages, and need the
# native build's tools for their generated sources.
cross=(build-essential cmake ninja-build pkg-config dpkg-dev fonts-ipafont-gothic)
# The browser's tests drive Debian's Chromium, with the native tests' fixtures.
web=(
  "${cross[@]}" emscripten nodejs chromium
)
windows=(
  "${cross[@]}" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 wine nsis zip unzip xvfb xauth xdotool imagemagick
)

case "${1:-test}" in
  game) packages=("${game[@]}") ;;
  test) packages=("${game[@]}" "${test[@]}") ;;
  package) packages=("${package[@]}") ;;
  web) packages=("${game[@]}" "${test[@]}" "${web[@]}") ;;
  windows) packages=("${game[@]}" "${windows[@]}") ;;
  *)
    echo "usage: install-deps.sh [game|test|package|web|windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# The package's own build dependencies are those debian/control declares,
# checked once the tools that read it are there.
builddeps_missing() {
  [ "${1:-test}" = package ] && ! dpkg-checkbuilddeps >/dev/null 2>&1
}

if [ ${#missing[@]} -ne 0 ] || builddeps_missing "${1:-test}"; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -ne 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if builddeps_missing "${1:-test}"; then
    echo "install-deps: installing the build dependencies of debian/control"
    $SUDO apt-get build-dep -y -qq --no-install-recommends ./
  fi
fi

# Playwright for the browser's tests, at the version tests/web's lock file
# names (the browser is Debian's Chromium, above).
if [ "${1:-test}" = web ] && [ ! -d tests/web/node_modules/playwright-core ]; then
  npm ci --prefix tests/web --no-audit --no-fund
fi
