#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent: apt-get runs
# only when something is missing.
#
#   install-deps.sh game   what building and running the game needs (make run)
#   install-deps.sh test   that, and what the tests, benchmarks, fuzzing and
#                          packaging need (make test); the default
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
  weston libdecor-0-plugin-1-cairo
)

case "${1:-test}" in
  game) packages=("${game[@]}") ;;
  test) packages=("${game[@]}" "${test[@]}") ;;
  *)
    echo "usage: install-deps.sh [game|test]" >&2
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
