#!/usr/bin/env bash
# Journey: what the desktop and other programs do to the window. Started
# under LC_ALL=C from a folder whose path is longer than SDL reads of it,
# the window still has the class pelmora and a legacy title (WM_NAME) that
# reads ぺるもら. A close request while a box is open leaves the box open
# and blinks it: the warning box's caption, the game-over box's edge. The
# window destroyed by another program ends the game with status 0 and no
# X error, on the title screen and with a box open; so does the program's
# connection to the X server ended from outside (xkill), its settings
# stored as on a close request.
# Usage: window_from_outside.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init window_from_outside "$@"

# Ends with the window destroyed from outside: status 0, no X error.
destroy_window() {  # what was on the screen
  "$PROBE" "$WID" destroy || fail "the probe could not destroy the window"
  expect_exit 0 20
  if grep -q 'X Error' "$WORK/out.txt"; then
    fail "destroying the window $1 drew an X error: $(grep -m1 -A2 'X Error' "$WORK/out.txt")"
  fi
}

# --- A long path and the C locale; the warning box blinks. ---
# Five folders of 250 characters: past the 1024 bytes SDL reads of the
# program's path to name its window class.
name250=$(printf 'f%.0s' $(seq 1 250))
PROG_DIR=$WORK/$name250/$name250/$name250/$name250/$name250
mkdir -p "$PROG_DIR"
make_program_folder without-pairs
LC_ALL=C start_program
class=$(xprop -id "$WID" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "pelmora", "pelmora"' ] || fail "the window's class is $class"
legacy=$(LC_ALL=C.UTF-8 xprop -id "$WID" WM_NAME)
[ "$legacy" = 'WM_NAME(COMPOUND_TEXT) = "ぺるもら"' ] || fail "the legacy title reads $legacy"

# The warning box's caption bar: navy, grey while it blinks, navy again.
poll_screen warning 60 "the warning box" warning_box_shown
IFS=x+ read -r _ _ bar_x bar_y <<<"$(colour_box "$WORK/warning.ppm" "$NAVY")"
caption="$((bar_x + 1)),$((bar_y + 2))"
"$PROBE" "$WID" close within 2000 wait "$caption=808080" wait "$caption=000080" ||
  fail "the warning box's caption did not blink on a close request"
kill -0 "$PID" 2>/dev/null || fail "the close request ended the program with the box open"
shot "$WORK/after_blink.ppm"
warning_box_shown "$WORK/after_blink.ppm" || fail "the warning box went on a close request"
destroy_window "with the warning box open"

# --- The title screen, destroyed. ---
PROG_DIR=$WORK/prog
make_program_folder with-pairs
start_program
poll_screen title 60 "the title screen" title_screen_shown
destroy_window "on the title screen"

# --- The game-over box blinks its edge, then the window is destroyed. ---
start_program
poll_screen title2 60 "the title screen" title_screen_shown
start_game
level_message_gone() { ! level_message_shown "$1"; }
poll_screen playing 60 "the level message to go" level_message_gone
# Nothing pressed: the player's first bar ends the game.
game_over_shown() { has_ink 230x29+202+165 "$PURE_RED" 0.1 "$1"; }
poll_screen game_over 60 "the game-over box" game_over_shown
# The box's top edge, a band two pixels high (the box is 260x135 at 186,127).
mapfile -t blink < <("$PROBE" "$WID" snap close within 2000 changed 260x2+186+127)
[ "${#blink[@]}" = 1 ] || fail "the game-over box did not blink on a close request"
kill -0 "$PID" 2>/dev/null || fail "the close request ended the program with the game-over box open"
destroy_window "with the game-over box open"

# --- The connection to the X server killed, as xkill does. ---
# Ends with the program's X connection killed: status 0, settings stored.
kill_client() {  # what was on the screen
  "$PROBE" "$WID" kill || fail "the probe could not kill the window's client"
  expect_exit 0 20
  [ "$(stored_balloons)" = 0 ] || fail "killing the X connection $1 did not store the settings"
}
rm -f "$XDG_CONFIG_HOME/pelmora/registry.txt"
start_program
poll_screen title3 60 "the title screen" title_screen_shown
kill_client "on the title screen"

rm -f "$XDG_CONFIG_HOME/pelmora/registry.txt"
start_program
poll_screen title4 60 "the title screen" title_screen_shown
start_game
poll_screen playing2 60 "the level message to go" level_message_gone
poll_screen game_over2 60 "the game-over box" game_over_shown
kill_client "with the game-over box open"
echo "window_from_outside: ok"
