#!/usr/bin/env bash
# make bench-windows: the Windows build measured under wine on a display of
# its own. Wine's figures: real Windows ones cannot be had on this machine.
#   run.sh TEST_BUILD PACKAGE_BUILD HOST_BUILD
# Prints (bench_wine): the loop's deadline lateness at each tempo and its
# idle cost; the real game, played by a hand pressing through SendInput,
# its tempo tick lateness at each tempo, key press to the first sample and
# Play to the first sample. Then the packed game's start to its title's
# first frame and its CPU on the title; the sizes of the zip and the
# installer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$(dirname "$here")")"
test_build="$(cd "$1" && pwd)" package_build="$(cd "$2" && pwd)" host_build="$(cd "$3" && pwd)"
cmake --build "$host_build" --target gui_probe >/dev/null
probe="$host_build/tests/gui/probe/gui_probe"
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-winbench.XXXXXX")
# shellcheck source=../../tests/windows/own-display.sh
. "$root/tests/windows/own-display.sh" "$work"
# shellcheck source=../../tests/windows/wine-env.sh
. "$root/tests/windows/wine-env.sh" "$work"
trap 'wine_end; display_end; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="Z:$work/audio.raw"

wine "$test_build/bin/bench_wine.exe" "${PELMORA_BENCH_TICKS:-200}"

# The real game from a copy of the program folder.
mkdir -p "$work/game"
cp "$package_build"/bin/{pelmora.exe,ipagp.ttf,Pelmora.hlp,*.PMD} "$work/game/"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
for run in 1 2 3; do
  start=$(now_ms)
  wine "$work/game/pelmora.exe" >/dev/null 2>&1 &
  pid=$!
  wid=""
  until [ -n "$wid" ]; do
    for w in $(xdotool search --onlyvisible --classname pelmora 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = ぺるもら ] && wid=$w
    done
    [ -n "$wid" ] || sleep 0.005
  done
  # The first frame: the wood between the views, neither the black nor the
  # white of a window not yet drawn.
  "$probe" "$wid" within 30000 wait 316,100!=000000 316,100!=FFFFFF >/dev/null 2>&1 || true
  shown=$(now_ms)
  echo "start to the title's first frame, run $run: $((shown - start)) ms"
  if [ "$run" = 3 ]; then
    # CPU on the title: the process's own time over 20 s of the demonstration.
    sleep 2
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep 20
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    echo "CPU on the title: $(awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%.1f%% of a core", 100 * (b - a) / hz / 20 }')"
  fi
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key alt+F4
  wait "$pid" || true
done
version=$(sed -n 's/^project(pelmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
for f in "$package_build/pelmora-$version-windows-x64.zip" "$package_build/pelmora-$version-windows-x64-setup.exe"; do
  echo "$(basename "$f"): $(stat -c %s "$f") bytes"
done
