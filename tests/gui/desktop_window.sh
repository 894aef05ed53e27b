#!/usr/bin/env bash
# Journey: the window on a large screen, under a window manager. On a
# 1920x1080 screen the window opens at scale 2, carries the game's icon and
# the class by which the desktop entry claims it (PELMORA_DESKTOP_ENTRY);
# --scale beyond what fits is brought down with a warning. F11 fills the
# screen with the picture doubled and centred on black, Alt+Enter goes back,
# and the choice made when the program ends is the one the next start takes;
# all of it also on a bare X server, where no window manager carries out a
# request to fill the screen and the game lays its window over it itself.
# Usage: PELMORA_DESKTOP_ENTRY=FILE desktop_window.sh BIN_DIR PROBE
set -euo pipefail
entry=${PELMORA_DESKTOP_ENTRY:?the built desktop entry, in PELMORA_DESKTOP_ENTRY}
export PELMORA_GUI_SCREEN=1920x1080
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init desktop_window "$@"
make_program_folder with-pairs

# The options that end at once.
version=$("$PROG_DIR/pelmora" --version) || fail "--version did not succeed"
[[ "$version" =~ ^pelmora\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"
if "$PROG_DIR/pelmora" --scale >/dev/null 2>"$WORK/err.txt"; then fail "--scale without a number was accepted"; fi
grep -q "needs a number" "$WORK/err.txt" || fail "--scale without a number said: $(cat "$WORK/err.txt")"

geometry() { xdotool getwindowgeometry --shell "$WID" | grep -E '^(WIDTH|HEIGHT)=' | tr '\n' ' '; }
expect_size() {  # width height what
  local want="WIDTH=$1 HEIGHT=$2 " now
  for _ in $(seq 1 40); do
    now=$(geometry)
    [ "$now" = "$want" ] && return 0
    sleep 0.25
  done
  fail "$3: the window is $now, not ${1}x$2"
}
# Starts the program with the arguments given and waits for its window.
start_scaled() {
  "$PROG_DIR/pelmora" "$@" >"$WORK/out.txt" 2>&1 &
  PID=$!
  WID=$(find_window 'ぺるもら' 90) || fail "no window titled ぺるもら appeared"
}
fullscreen_stored() {
  sed -n 's/^"IsFullScreen"="\(.*\)"$/\1/p' "$XDG_CONFIG_HOME/pelmora/registry.txt" 2>/dev/null
}
# Filling the screen: black at the edges, the picture doubled in the middle.
expect_screen_filled() {  # what
  expect_size 1920 1080 "$1"
  sleep 1
  import -window root "$WORK/full.png"
  local corner
  corner=$(convert "$WORK/full.png" -crop 300x100+0+0 -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
  [ "$corner" = 0 ] || fail "$1: the screen's corner around the picture is not black"
  # The wood between the views, at x 314..317 of the picture, doubled.
  has_ink 8x400+$((328 + 628))+$((132 + 120)) 'r > b + 0.1 && r > 0.2 ? 1 : 0' 0.9 "$WORK/full.png" ||
    fail "$1: the doubled picture is not centred on the screen"
}
# F11 fills the screen and the choice is kept; the next start fills it at
# once, and Alt+Enter goes back to a window.
fullscreen_round() {  # where
  start_scaled
  expect_size 1264 816 "$1: the default scale on 1920x1080"
  send_keys F11
  expect_screen_filled "$1: after F11"
  close_program
  [ "$(fullscreen_stored)" = 1 ] || fail "$1: the fullscreen choice was not stored"
  start_scaled
  expect_screen_filled "$1: the next start"
  send_keys alt+Return
  expect_size 1264 816 "$1: after Alt+Enter"
  close_program
  [ "$(fullscreen_stored)" = 0 ] || fail "$1: leaving fullscreen was not stored"
}

fullscreen_round "without a window manager"

openbox >/dev/null 2>&1 &
for _ in $(seq 1 40); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.25
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "the window manager did not start"

start_scaled
expect_size 1264 816 "the default scale on 1920x1080"
xprop -id "$WID" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "the window has no 64x64 icon"
# Without the class the entry names, a desktop shows the running game apart
# from its launcher.
entry_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$entry_class" ] || fail "the desktop entry names no StartupWMClass"
[ "$(xprop -id "$WID" WM_CLASS)" = "WM_CLASS(STRING) = \"$entry_class\", \"$entry_class\"" ] ||
  fail "the window's $(xprop -id "$WID" WM_CLASS) is not the entry's StartupWMClass $entry_class"

close_program
fullscreen_round "under a window manager"

# More than fits: scale 2, and a warning.
start_scaled --scale 3
expect_size 1264 816 "--scale 3 on 1920x1080"
grep -q "does not fit the screen" "$WORK/out.txt" || fail "no warning that scale 3 does not fit"
close_program
echo "desktop_window: ok"
