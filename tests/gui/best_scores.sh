#!/usr/bin/env bash
# Journey: best scores when the game runs twice, and when its window goes.
# Two copies of the game on one program folder both reach the top ten: the
# first one's name box stays open while the second enters and saves its
# score, then the first saves; the file keeps both. The window destroyed
# while the game-over box is open saves no score; the connection killed
# while the name box is open saves what the box held.
# Usage: best_scores.sh BIN_DIR PROBE
set -euo pipefail
# Room for two windows side by side, drawn at their own size.
export PELMORA_GUI_SCREEN=${PELMORA_GUI_SCREEN:-1300x480}
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init best_scores "$@"
make_program_folder with-pairs
readonly FILE=$PROG_DIR/PELMORA.BTS

# Ten entries of score 0 named Z0 to Z9: a game with one good press enters.
seed_scores() {
  local k
  {
    printf 'PMSC'
    for k in 0 1 2 3 4 5 6 7 8 9; do printf '\0\0\2Z%d\0\0\0\0\0\0' "$k"; done
  } >"$FILE"
  cp "$FILE" "$WORK/seeded.bts"
}

# The file's entries, best first: NAME:SCORE ...
entries() {
  local -a b
  read -r -a b <<<"$(od -An -tu1 -v "$FILE" | tr -s ' \n' '  ')"
  local k out="" at len name i
  for k in 0 1 2 3 4 5 6 7 8 9; do
    at=$((4 + 11 * k)) len=${b[at + 2]} name=""
    for ((i = 0; i < len; i++)); do name+=$(printf '%b' "\\0$(printf '%03o' "${b[at + 3 + i]}")"); done
    out+="$name:$(((b[at] + 256 * b[at + 1]) * 10)) "
  done
  echo "${out% }"
}

write_chant "$WORK/calls.txt"
LIT0="$(gauge_cell 0)!=$GAUGE_UNLIT" UNLIT3="$(gauge_cell 3)=$GAUGE_UNLIT"
LIT3="$(gauge_cell 3)!=$GAUGE_UNLIT"
readonly LIT0 UNLIT3 LIT3

# Starts a copy of the program, its window moved to X when given; PID and
# WID are the new copy's. A window of another copy is passed to be told
# apart.
start_copy() {  # [x [other_wid]]
  "$PROG_DIR/pelmora" >>"$WORK/out.txt" 2>&1 &
  PID=$!
  local w until=$((SECONDS + 90))
  WID=""
  while [ -z "$WID" ] && [ "$SECONDS" -lt "$until" ]; do
    for w in $(xdotool search --onlyvisible --classname pelmora 2>/dev/null); do
      [ "$w" = "${2:-}" ] && continue
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = 'ぺるもら' ] && WID=$w
    done
    [ -n "$WID" ] || sleep 0.25
  done
  [ -n "$WID" ] || fail "the copy's window did not appear"
  if [ -n "${1:-}" ]; then xdotool windowmove "$WID" "$1" 0; fi
  poll_screen title 60 "the title screen" title_screen_shown
}

# The boxes' lettering over the views, wherever the box lies: GAME OVER in
# red, the name box's words in blue (neither colour is in the views' art).
readonly VIEWS=632x310+0+0
game_over_shown() { has_ink "$VIEWS" "$PURE_RED" 0.005 "$1"; }
name_box_shown() { has_ink "$VIEWS" "$BLUE" 0.005 "$1"; }

# From the title: one good press in the player's first bar, then a press
# in the next member's bar, out of turn. The game ends with 50 or 100
# points and the game-over box shows.
play_to_game_over() {  # which game, for the shots and messages
  start_game
  local -a chant to_bar
  local lead side key
  find_leader
  lead=$LEAD
  mapfile -t chant < <(awk -v lead="$lead" '(lead + $1 - 1) % 3 == 2' "$WORK/calls.txt")
  read -r _ side <<<"${chant[0]}"
  key=$([ "$side" = L ] && echo z || echo x)
  to_bar=(wait "$UNLIT3")
  [ "$lead" = 0 ] && to_bar+=(wait "$LIT3" wait "$UNLIT3")
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  "$PROBE" "$WID" within 60000 wait "$LIT0" within 3000 wait "$LIT3" "${to_bar[@]}" \
    wait "$LIT3" key "$key" wait "$UNLIT3" wait "$LIT0" key z >/dev/null ||
    fail "$1: the player's first bar was not followed on the tempo gauge"
  poll_screen "game_over_$1" 30 "$1: the game-over box" game_over_shown
}

# Closes the game-over box with Enter and types a name into the name box.
type_name() {  # name
  send_keys Return
  poll_screen "name_box_$1" 30 "the name box for $1" name_box_shown
  xdotool type --delay 60 "$1"
}

# --- Two copies, both entering the top ten at the same time. ---
seed_scores
start_copy 0
A_PID=$PID A_WID=$WID
start_copy 660 "$A_WID"
B_PID=$PID B_WID=$WID

PID=$A_PID WID=$A_WID
play_to_game_over first
type_name AAA
PID=$B_PID WID=$B_WID
play_to_game_over second
type_name BBB
send_keys Return
poll_screen title_b 60 "the second copy's title screen" title_screen_shown
read -r first _ <<<"$(entries)"
[ "${first%%:*}" = BBB ] || fail "the second copy saved $(entries)"
PID=$A_PID WID=$A_WID
send_keys Return
poll_screen title_a 60 "the first copy's title screen" title_screen_shown
read -r first second third _ <<<"$(entries)"
case "${first%%:*} ${second%%:*}" in
  "AAA BBB" | "BBB AAA") ;;
  *) fail "two copies entering at once left $(entries)" ;;
esac
[ "$third" = Z0:0 ] || fail "the entries below the two are $(entries)"
close_program
PID=$B_PID WID=$B_WID
close_program

# --- The window destroyed with the game-over box open. ---
seed_scores
start_copy
play_to_game_over destroyed
"$PROBE" "$WID" destroy || fail "the probe could not destroy the window"
expect_exit 0 20
cmp -s "$FILE" "$WORK/seeded.bts" || fail "a score was saved under a name nobody saw: $(entries)"

# --- The connection killed with the name box open. ---
start_copy
play_to_game_over killed
type_name NEW
"$PROBE" "$WID" kill || fail "the probe could not kill the window's client"
expect_exit 0 20
read -r first _ <<<"$(entries)"
[ "${first%%:*}" = NEW ] || fail "the name the box held was not saved: $(entries)"
echo "best_scores: ok"
