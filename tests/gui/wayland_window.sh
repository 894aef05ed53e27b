#!/usr/bin/env bash
# Journey: the game on a Wayland desktop. A compositor of the journey's own
# (weston, drawing through its X11 backend into the journey's X server) and
# the game on SDL's Wayland driver, with no X display to fall back on: the
# window opens with a frame the game draws itself (libdecor's title bar,
# its caption and close button), shows the title, takes a key, and a close
# request from the frame's close button ends the program with status 0.
# Skipped (status 77) where no compositor starts.
# Usage: wayland_window.sh BIN_DIR PROBE
set -euo pipefail
# weston's output fills the screen exactly, so the pointer never leaves it.
export PELMORA_GUI_SCREEN=1024x768
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init wayland_window "$@"
make_program_folder with-pairs

skip() {
  echo "$JOURNEY: skipped: $*"
  exit 77
}

# libdecor's title bar, when the window is active, in one colour.
readonly TITLE_BAR='#080706'
readonly TITLE_HEIGHT=24

# --- The compositor ---
command -v weston >/dev/null || skip "weston is not installed (make deps installs it)"
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# A black desktop; the panel keeps new windows below it, so that their title
# bars are never placed off the screen.
cat >"$WORK/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xff000000
locking=false
animation=none
startup-animation=none
EOF
weston --backend=x11-backend.so --use-pixman --socket=pelmora --width=1024 --height=768 \
  --config="$WORK/weston.ini" >"$WORK/weston.txt" 2>&1 &
weston_pid=$!
WID=""
for _ in $(seq 1 120); do
  kill -0 "$weston_pid" 2>/dev/null || break
  if [ -S "$XDG_RUNTIME_DIR/pelmora" ]; then
    WID=$(xdotool search --onlyvisible --class 'Weston Compositor' 2>/dev/null | head -n 1) || true
    [ -n "$WID" ] && break
  fi
  sleep 0.25
done
[ -n "$WID" ] || skip "no compositor started: $(tail -n 3 "$WORK/weston.txt" | tr '\n' ' ')"

# --- The game on it ---
# SDL unloads the Wayland libraries it opened (libdecor and its plugin,
# xkbcommon) when it ends, so the leak checker can neither name nor tell
# apart what they kept; the game's own memory is checked on X11 by the
# other journeys, and every other sanitizer check stays on here.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  WAYLAND_DISPLAY=pelmora SDL_VIDEODRIVER=wayland env -u DISPLAY "$PROG_DIR/pelmora" \
  >"$WORK/out.txt" 2>&1 &
PID=$!

# The frame's title bar: its box (WxH+X+Y) on weston's screen. Below it
# lies the window's picture.
FRAME=""
framed_title_shown() {  # shot
  local bar
  bar=$(convert "$1" -fill white +opaque "$TITLE_BAR" -format '%@' info: 2>/dev/null) || return 1
  box_sized "$bar" 632 "$TITLE_HEIGHT" || return 1
  FRAME=$bar
  client_shot "$1" && title_screen_shown "$WORK/client.ppm"
}
# The window's own picture, cut out of a shot of the screen.
client_shot() {  # shot
  local x y
  IFS='x+' read -r _ _ x y <<<"$FRAME"
  convert "$1" -crop "632x408+$x+$((y + TITLE_HEIGHT))" +repage "$WORK/client.ppm"
}
poll_screen title 90 "the framed window with the title" framed_title_shown
IFS='x+' read -r bar_w bar_h bar_x bar_y <<<"$FRAME"
title=$WORK/title.ppm
# The caption in light ink in the middle of the bar, the close button at
# its right end.
has_ink "200x${bar_h}+$((bar_x + 216))+$bar_y" 'r > 0.6 && g > 0.6 && b > 0.6 ? 1 : 0' 0.02 "$title" ||
  fail "the title bar shows no caption"
close_x=$((bar_x + bar_w - 16)) close_y=$((bar_y + bar_h / 2))
has_ink "16x16+$((close_x - 8))+$((close_y - 8))" 'r > 0.6 ? 1 : 0' 0.05 "$title" ||
  fail "the title bar has no close button at its right end"
grep -q "No plugins found" "$WORK/out.txt" && fail "libdecor found no plugin to draw the frame with"

# A key goes through the compositor to the game: Z opens the selection.
in_window() {  # predicate shot
  client_shot "$2" && "$1" "$WORK/client.ppm"
}
send_keys z
poll_screen selection 30 "the selection screen" in_window selection_shown

# weston follows the X pointer by its moves: pushed into the top left
# corner, both pointers are in the same place; then to the close button.
xdotool mousemove 1023 767 mousemove 0 0 sleep 0.2 mousemove "$close_x" "$close_y" sleep 0.2 click 1
expect_exit 0 30
echo "wayland_window: ok"
