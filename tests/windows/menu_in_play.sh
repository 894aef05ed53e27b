#!/usr/bin/env bash
# Journey (Windows, under wine): a game in play with the window's real
# system menu open (Alt+Space). The system's menu loop holds the window's
# thread, but the tempo goes on: the views and the gauge move behind the
# open menu, and as nobody presses, the game ends with its GAME OVER box,
# which closes the menu. Enter answers the box, the title comes back with
# its best scores, a new game can be started, and the program ends cleanly.
# Usage: menu_in_play.sh BIN_DIR PROBE, with the variables journeys.sh sets
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../gui/lib/common.bash
source "$here/../gui/lib/common.bash"
journey_init windows_menu_in_play "$@"
make_program_folder with-pairs

# The menu opened by the keyboard lies at the client's top-left corner; it
# is a window of the system's own, read from the screen.
readonly MENU=90x180
menu_shot() {  # file
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$WID" | grep -E '^(X|Y)=')"
  import -window root png:- | convert - -crop "$MENU+$((X + 2))+$((Y + 2))" +repage "$1"
}
# The system's menus are light grey or white with dark text; the view
# behind is sky and grass.
menu_open() {
  at_least "$(fraction "$1" "${MENU}+0+0" 'r>0.75 && g>0.75 && b>0.75 ? 1 : 0')" 0.6 &&
    at_least "$(fraction "$1" "${MENU}+0+0" 'r<0.3 && g<0.3 && b<0.3 ? 1 : 0')" 0.01
}
game_over_shown() { has_ink 230x29+202+165 "$PURE_RED" 0.1 "$1"; }
# What moves in play away from the menu: the right view and the gauge.
readonly MOVING=304x304+320+8 GAUGE=24x62+383+330

start_program
poll_screen title 60 "the title screen" title_screen_shown
# Nobody has played in this folder yet: the default best scores.
readonly SCORES_BEFORE=(34000 32000 30000 22000 20000 18000 14000 2500 2000 1500)
start_game
# The first bar's cells: the tempo runs.
"$PROBE" "$WID" within 30000 wait "$(gauge_cell 0)!=$GAUGE_UNLIT" >/dev/null ||
  fail "the tempo gauge never lit in play"

send_keys alt+space
opened=""
for _ in $(seq 1 40); do
  menu_shot "$WORK/menu.png"
  if menu_open "$WORK/menu.png"; then opened=1; break; fi
  sleep 0.25
done
[ -n "$opened" ] || fail "Alt+Space opened no system menu in play"
import -window root "$WORK/menu_over_play.png"

# Behind the open menu the game goes on: shots half a second apart differ
# in the view or the gauge, and GAME OVER comes by itself.
shot "$WORK/open_0.ppm"
moved="" over=""
for i in $(seq 1 120); do
  sleep 0.5
  shot "$WORK/open_$i.ppm"
  if game_over_shown "$WORK/open_$i.ppm"; then over=1; break; fi
  menu_shot "$WORK/menu.png"
  menu_open "$WORK/menu.png" || fail "the menu closed before GAME OVER came"
  for part in "$MOVING" "$GAUGE"; do
    at_least "$(changed_fraction "$WORK/open_$((i - 1)).ppm" "$WORK/open_$i.ppm" "$part")" 0.01 &&
      moved=1
  done
done
[ -n "$moved" ] || fail "nothing moved in play while the system menu was open"
[ -n "$over" ] || fail "no GAME OVER came in a minute with the system menu open"
import -window root "$WORK/game_over.png"
# The box closed the menu, as it closes the drawn one.
for _ in $(seq 1 20); do
  menu_shot "$WORK/menu.png"
  menu_open "$WORK/menu.png" || break
  sleep 0.25
done
menu_open "$WORK/menu.png" && fail "the system menu stayed open over the GAME OVER box"

# Enter answers the box (no Alt left held from Alt+Space) and the title
# comes back with the best scores as they were.
send_keys Return
poll_screen title_after 30 "the title screen after the game" title_screen_shown
board=$(check_board_scores "$WORK/title_after.ppm" "${SCORES_BEFORE[@]}") ||
  fail "the best scores changed over a game of no points: $board"
# The game goes on answering.
send_keys z
poll_screen selection_after 30 "the selection screen after the game" selection_shown
close_program
echo "windows_menu_in_play: ok"
