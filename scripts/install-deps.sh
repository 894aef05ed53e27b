#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: apt-get runs
# only when something is missing.
#
#   install-deps.sh game   what building and running the game needs (make run)
#   install-deps.sh test   that, and what the tests, benchmarks, fuzzing and
#                          packaging need (make test); the default
#   install-deps.sh web    what the browser build needs, its libraries built
#                          from Debian's sources (scripts/build-libs.sh web)
#   install-deps.sh windows  the same for the Windows build, with its
#                          installer, zip and wine to test it under
set -euo pipefail

game=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev libx11-dev
  fonts-ipafont-gothic
)
test=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool x11-utils imagemagick sox libxtst-dev
  desktop-file-utils appstream openbox
)
# Both cross builds fetch and unpack Debian's source packages, and need the
# native build's tools for their generated sources.
cross=(build-essential cmake ninja-build pkg-config dpkg-dev fonts-ipafont-gothic)
web=(
  "${cross[@]}" emscripten nodejs
)
windows=(
  "${cross[@]}" g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  nsis zip unzip wine64 wine xvfb xauth xdotool imagemagick
)

case "${1:-test}" in
  game) packages=("${game[@]}") ;;
  test) packages=("${game[@]}" "${test[@]}") ;;
  web) packages=("${game[@]}" "${web[@]}") ;;
  windows) packages=("${game[@]}" "${windows[@]}") ;;
  *)
    echo "usage: install-deps.sh [game|test|web|windows]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
