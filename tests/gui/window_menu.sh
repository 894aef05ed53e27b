#!/usr/bin/env bash
# Journey: the window menu (Shift+F10). On a first run the speech balloons
# are off and unchecked; choosing セリフの表示 checks the item and balloons
# show in the title demonstration; バージョン情報 opens the about box, which
# Enter closes; 遊び方 opens help at its first topic. Closing keeps the
# choice: the next run starts checked, is switched off, and the run after
# starts unchecked.
# Usage: window_menu.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init window_menu "$@"
make_program_folder with-pairs

# The menu opens at the window's top-left corner; this part lies inside it
# for any font, and holds the check-mark gutter of セリフの表示.
readonly MENU=140x140+0+0
readonly BALLOON=280x17+20+287  # inside the left view's balloon strip

menu_open() { at_least "$(fraction "$1" "$MENU" 'abs(r-0.753)<0.02 && abs(g-0.753)<0.02 ? 1 : 0')" 0.4; }
menu_closed() { ! menu_open "$1"; }
# Opens the menu and leaves its picture in $WORK/$1.ppm.
open_menu() {  # name
  send_keys shift+F10
  poll_screen "$1" 20 "the window menu" menu_open
}
same_menu() {  # name_a name_b
  [ "$(convert "$WORK/$1.ppm" -crop "$MENU" +repage -format '%#' info:)" = \
    "$(convert "$WORK/$2.ppm" -crop "$MENU" +repage -format '%#' info:)" ]
}
start_on_title() {
  start_program
  poll_screen title 60 "the title screen" title_screen_shown
}

# --- First run: nothing stored, balloons off. ---
start_on_title
# While a member acts (its view changes), no balloon shows.
acting() { at_least "$(changed_fraction "$WORK/title.ppm" "$1" "$LEFT_VIEW")" 0.01; }
poll_screen acting 20 "the title demonstration to act" acting
at_least "$(fraction "$WORK/acting.ppm" "$BALLOON" "$WHITE")" 0.5 &&
  fail "a speech balloon showed with balloons off"

open_menu menu_unchecked
send_keys s
poll_screen after_toggle 20 "the menu to close" menu_closed
open_menu menu_checked
# The only change in the menu is the check mark in the gutter.
changed=$(convert "$WORK/menu_unchecked.ppm" "$WORK/menu_checked.ppm" -crop "$MENU" +repage \
  -compose difference -composite -threshold 1% -format '%@' info:)
awk -v box="$changed" 'BEGIN { split(box, p, /[x+]/)
  exit !(p[1] >= 4 && p[1] <= 14 && p[2] >= 4 && p[2] <= 14 && p[3] + p[1] <= 20) }' ||
  fail "checking the item changed $changed of the menu, not a check mark in its gutter"
send_keys Escape
poll_screen menu_gone 20 "the menu to close" menu_closed
balloon_shown() { has_ink "$BALLOON" "$WHITE" 0.5 "$1"; }
poll_screen balloon 30 "a speech balloon in the left view" balloon_shown

# The about box: its caption bar, the emblem and the texts; Enter closes it.
about_shown() { box_sized "$(colour_box "$1" "$NAVY")" 273 17; }
open_menu menu_for_about
send_keys a
poll_screen about 20 "the about box" about_shown
IFS=x+ read -r _ _ about_x about_y <<<"$(colour_box "$WORK/about.ppm" "$NAVY")"
has_ink "273x100+$about_x+$((about_y + 17))" "$BLACK" 0.01 "$WORK/about.ppm" ||
  fail "the about box shows no text"
has_ink "273x100+$about_x+$((about_y + 17))" 'r>0.8 && g<0.2 && b<0.2 ? 1 : 0' 0.005 "$WORK/about.ppm" ||
  fail "the about box shows no emblem"
send_keys Return
about_gone() { ! about_shown "$1"; }
poll_screen about_gone 20 "the about box to close" about_gone

# Help at its first topic: 遊び方 is the first topic of the help file, and
# the first row of the topic list is the chosen one.
grep -q '^@topic 1 遊び方$' "$PROG_DIR/Pelmora.hlp" || fail "the help file's first topic is not 遊び方"
open_menu menu_for_help
send_keys h
help=$(find_window 'ぺるもら ヘルプ' 30) || fail "no help window appeared"
shot "$WORK/help.ppm" "$help"
chosen=$(colour_box "$WORK/help.ppm" "$NAVY" 180x420+0+0)
awk -v box="$chosen" 'BEGIN { split(box, p, /[x+]/); exit !(p[1] > 100 && p[2] >= 12 && p[2] <= 24 && p[4] <= 12) }' ||
  fail "the first topic is not the chosen one (chosen rows at $chosen)"
has_ink 400x30+185+5 "$BLACK" 0.02 "$WORK/help.ppm" || fail "the help topic has no title"
xdotool windowfocus --sync "$help" key alt+F4
for _ in $(seq 1 80); do
  xdotool search --onlyvisible --classname pelmora 2>/dev/null | grep -qx "$help" || break
  sleep 0.25
done
xdotool search --onlyvisible --classname pelmora 2>/dev/null | grep -qx "$help" && fail "the help window did not close"
kill -0 "$PID" 2>/dev/null || fail "closing help ended the program"

close_program
[ "$(stored_balloons)" = 1 ] || fail "balloons on was not stored"

# --- Second run: the item starts checked; switch it off. ---
start_on_title
open_menu menu_second
same_menu menu_second menu_checked || fail "after a restart the balloon item is not checked"
send_keys s
poll_screen after_second_toggle 20 "the menu to close" menu_closed
open_menu menu_second_off
same_menu menu_second_off menu_unchecked || fail "switching balloons off did not remove the check mark"
send_keys Escape
poll_screen menu_gone 20 "the menu to close" menu_closed
close_program
[ "$(stored_balloons)" = 0 ] || fail "balloons off was not stored"

# --- Third run: it starts unchecked. ---
start_on_title
open_menu menu_third
same_menu menu_third menu_unchecked || fail "after a restart the balloon item is checked again"
send_keys Escape
poll_screen menu_gone 20 "the menu to close" menu_closed
close_program
echo "window_menu: ok"
