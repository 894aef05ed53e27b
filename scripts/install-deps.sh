#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: apt-get runs
# only when something is missing.
#
#   install-deps.sh game   what building and running the game needs (make run)
#   install-deps.sh test   that, and what the tests, benchmarks, fuzzing and
#                          packaging need (make test); the default
#   install-deps.sh web    that, and the browser build and its tests (make web,
#                          make test-web): emscripten, Chromium; Playwright
#                          comes from tests/web's npm lock file
#   install-deps.sh windows  the Windows cross build, its installer and
#                          running it under wine (make windows, make test-windows)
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
web=(
  emscripten chromium dpkg-dev brotli
)
windows=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 wine nsis zip unzip dpkg-dev fonts-ipafont-gothic
  xvfb xauth xdotool imagemagick
)

case "${1:-test}" in
  game) packages=("${game[@]}") ;;
  test) packages=("${game[@]}" "${test[@]}") ;;
  web) packages=("${game[@]}" "${test[@]}" "${web[@]}") ;;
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Playwright for the browser's tests, at the version tests/web's lock file
# names (the browser is Debian's Chromium, above).
web_tests="$(dirname "$0")/../tests/web"
if [ "${1:-test}" = web ] && [ ! -d "$web_tests/node_modules/playwright-core" ]; then
  npm ci --prefix "$web_tests" --no-audit --no-fund
fi
