#!/usr/bin/env bash
# Journey (Windows, under wine): the window's real system menu, opened by a
# right click where nothing takes the pointer, carries the game's commands;
# its セリフの表示(&S) switches the balloons on; closing keeps "1" in the
# registry, and the next start reads it back: the item carries its check
# mark.
# Usage: menu_settings.sh BIN_DIR PROBE, with the variables journeys.sh sets
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../gui/lib/common.bash
source "$here/../gui/lib/common.bash"
journey_init windows_menu "$@"
make_program_folder with-pairs

stored() {  # the balloon setting as the registry holds it
  wine reg query 'HKCU\Software\Lanternix\PelmoraGame' /v IsFukidashi 2>/dev/null |
    tr -d '\r' | sed -n 's/.*IsFukidashi *REG_SZ *\([0-9]*\).*/\1/p'
}
# The menu is a window of the system's own: read from the screen, below and
# right of the click.
readonly CLICK_X=150 CLICK_Y=120 MENU=160x180
menu_shot() {  # file
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$WID" | grep -E '^(X|Y)=')"
  import -window root png:- |
    convert - -crop "$MENU+$((X + CLICK_X + 2))+$((Y + CLICK_Y + 2))" +repage "$1"
}
# The system's menus are light grey or white with dark text; the view
# behind is sky and grass.
dark() { fraction "$1" "${MENU}+0+0" 'r<0.3 && g<0.3 && b<0.3 ? 1 : 0'; }
menu_open() {
  at_least "$(fraction "$1" "${MENU}+0+0" 'r>0.75 && g>0.75 && b>0.75 ? 1 : 0')" 0.6 &&
    at_least "$(dark "$1")" 0.01
}
open_menu() {  # shot
  # Without a window manager the focus goes only where it is given, and
  # wine makes the window the active one at a click.
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  xdotool mousemove --window "$WID" "$CLICK_X" "$CLICK_Y" click 1
  sleep 0.5
  xdotool click 3
  for _ in $(seq 1 60); do
    menu_shot "$1"
    menu_open "$1" && return 0
    sleep 0.25
  done
  fail "no system menu opened on a right click"
}
start_program
poll_screen title 60 "the title screen" title_screen_shown
open_menu "$WORK/menu_off.png"
# The balloons' own accelerator chooses it, once the menu has the keyboard
# (wine's menu takes it a moment after it is drawn).
sleep 1
xdotool key s
for _ in $(seq 1 40); do
  menu_shot "$WORK/after.png"
  menu_open "$WORK/after.png" || break
  sleep 0.25
done
menu_open "$WORK/after.png" && fail "the menu stayed open after its S key"
# The window has the keyboard again once the menu's loop has ended.
sleep 1
close_program
[ "$(stored)" = 1 ] || fail "IsFukidashi is '$(stored)' after switching the balloons on, not 1"

start_program
poll_screen title_again 60 "the title screen" title_screen_shown
open_menu "$WORK/menu_on.png"
# The check mark is the only change: more dark ink than without it (a
# check mark is some twenty pixels of the 28,800 read).
off=$(dark "$WORK/menu_off.png") on=$(dark "$WORK/menu_on.png")
awk -v a="$off" -v b="$on" 'BEGIN { exit !(b > a + 0.0003) }' ||
  fail "the balloon item carries no check mark at the next start (dark $off -> $on)"
xdotool key Escape
sleep 1
close_program
[ "$(stored)" = 1 ] || fail "IsFukidashi is '$(stored)' after the second run, not 1"
echo "windows_menu: ok"
