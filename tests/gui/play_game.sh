#!/usr/bin/env bash
# Journey: one whole game on a fresh program folder. Z opens the selection
# screen, X starts a game with the shown pair; the level message appears and
# the tempo gauge fills. The journey then answers the chant in the player's
# bars, pressing as the green cell lights, until the score beats the lowest
# default best score (1500), and ends the game with a wrong button. The
# game-over box is closed with Enter, a name is typed into the name box,
# PELMORA.BTS is written beside the program and the title screen's board
# shows the new entry.
# Usage: play_game.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init play_game "$@"
make_program_folder with-pairs

readonly DEFAULT_SCORES=(34000 32000 30000 22000 20000 18000 14000 2500 2000 1500)
readonly NAME=E2E

# The chant, made in the background while the program starts.
write_chant "$WORK/calls.txt" &
calls_pid=$!

start_program
poll_screen board_before 60 "the title screen" title_screen_shown

start_game

# The gauge as the probe reads it: cell 3 lit means the bar has reached its
# green cell; the number of red cells lit after it says how many ticks ago.
LIT0="$(gauge_cell 0)!=$GAUGE_UNLIT" UNLIT3="$(gauge_cell 3)=$GAUGE_UNLIT"
LIT3="$(gauge_cell 3)!=$GAUGE_UNLIT" LIT4="$(gauge_cell 4)!=$GAUGE_UNLIT"
readonly LIT0 UNLIT3 LIT3 LIT4
readonly LATE=(count "$LIT4" "$(gauge_cell 5)!=$GAUGE_UNLIT" "$(gauge_cell 6)!=$GAUGE_UNLIT")
readonly TICK_MS=160

find_leader
lead=$LEAD
wait "$calls_pid" || fail "pelmora-sim did not give the chant"
# The bars run leader, the other member, player: the player's are those
# with (lead + bar - 1) mod 3 = 2.
mapfile -t chant < <(awk -v lead="$lead" '(lead + $1 - 1) % 3 == 2' "$WORK/calls.txt")
[ "${#chant[@]}" = 33 ] || fail "pelmora-sim gave ${#chant[@]} bars of the player's in level 1, not 33"
read -r first_bar side <<<"${chant[0]}"
[ "$first_bar" = $((3 - lead)) ] || fail "the chant's first bar of the player's is $first_bar"
key_for() { [ "$1" = L ] && echo z || echo x; }

# The first bar is the leader's: the probe sees its first cells, its green
# cell and the call, then counts the cells up to the player's first bar and
# presses there as the green cell lights. A bar lasts seven ticks; its first
# three cells and the four from green on are each long enough to be seen
# however busy the machine is.
to_bar=(wait "$UNLIT3")
[ "$lead" = 0 ] && to_bar+=(wait "$LIT3" wait "$UNLIT3")
mapfile -t seen < <("$PROBE" "$WID" within 60000 wait "$LIT0" count "$LIT3" \
  shot "$WORK/bar1_start.ppm" within 3000 wait "$LIT3" time "${LATE[@]}" \
  wait "$LIT4" shot "$WORK/bar1_call.ppm" "${to_bar[@]}" wait "$LIT3" key "$(key_for "$side")" \
  time "${LATE[@]}")
[ "${#seen[@]}" = 5 ] || fail "the first bars were not seen on the tempo gauge"
[ "${seen[0]}" = 0 ] || fail "the first bar was seen only after its green cell"
bar1=$((seen[1] - seen[2] * TICK_MS))
last_time=$((seen[3] - seen[4] * TICK_MS))
last_bar=$first_bar
bar_ms=$(((last_time - bar1) / (first_bar - 1)))
if [ "$bar_ms" -lt 1000 ] || [ "$bar_ms" -gt 1500 ]; then fail "a bar took $bar_ms ms, not about 1120"; fi

# The score shown: its five places of ink, compared before and after a
# press. From 0 a press shows 50 or 100 (the hundreds place tells); later a
# 50 always turns the tens digit between 0 and 5 and a 100 never does.
score=0
score_tiles() { ink_tiles "$1" "$SCORE_AREA" 24x25 | awk '{ print $2 }'; }
add_points() {  # shot_before shot_after
  local before after
  mapfile -t before < <(score_tiles "$1")
  mapfile -t after < <(score_tiles "$2")
  [ "${before[*]}" != "${after[*]}" ] || fail "a correct press at score $score did not change the score"
  if [ "$score" = 0 ]; then
    [ "${after[2]}" != "${before[2]}" ] && score=100 || score=50
  elif [ "${after[3]}" != "${before[3]}" ]; then
    score=$((score + 50))
  else
    score=$((score + 100))
  fi
}

# Later presses: the probe runs in the background, from half a bar before the
# expected green cell, while the last shots are read. It first shoots the
# score as it stood after the previous press (shot_K: after press K).
launch_press() {  # bar key score_shot
  local expected=$((last_time + ($1 - last_bar) * bar_ms))
  "$PROBE" "$WID" after $((last_time + 600)) shot "$3" after $((expected - 400)) \
    by $((expected - 100)) within 2500 wait "$UNLIT3" wait "$LIT3" key "$2" time "${LATE[@]}" \
    >"$WORK/press.txt" &
  probe_pid=$!
  probe_bar=$1
  probe_expected=$expected
}
finish_press() {
  local out green
  wait "$probe_pid" || fail "the green cell of bar $probe_bar was not seen (expected at $probe_expected ms)"
  mapfile -t out <"$WORK/press.txt"
  green=$((out[0] - out[1] * TICK_MS))
  # The game's own pace since its first bar, for the next guess: a single
  # green cell is seen up to a tick late, so one bar alone would mislead.
  bar_ms=$(((green - bar1) / (probe_bar - 1)))
  last_time=$green
  last_bar=$probe_bar
}
shot_of() { [ "$1" -lt 0 ] && echo "$WORK/bar1_start.ppm" || echo "$WORK/score_$1.ppm"; }

# Press by the chant until the presses not yet counted (50 points at least
# each) take the score past 1500, then press the wrong button once.
counted=0
for ((k = 1; ; k++)); do
  [ "$k" -lt "${#chant[@]}" ] || fail "the chant ran out at score $score"
  read -r bar side <<<"${chant[$k]}"
  key=$(key_for "$side")
  wrong=""
  if [ $((score + 50 * (k - counted))) -gt 1500 ]; then
    wrong=1
    [ "$key" = z ] && key=x || key=z
  fi
  launch_press "$bar" "$key" "$(shot_of $((k - 1)))"
  while [ "$counted" -lt $((k - 1)) ]; do
    add_points "$(shot_of $((counted - 1)))" "$(shot_of "$counted")"
    counted=$((counted + 1))
  done
  finish_press
  [ -n "$wrong" ] && break
done
while [ "$counted" -lt "$k" ]; do
  add_points "$(shot_of $((counted - 1)))" "$(shot_of "$counted")"
  counted=$((counted + 1))
done
[ "$score" -gt 1500 ] || fail "the score is $score"
presses=$k

# What the shots showed of the first bar: the gauge filling, and the call in
# the leader's view only.
started=$(lit_cells "$WORK/bar1_start.ppm")
if [ "$started" -lt 1 ] || [ "$started" -gt 3 ]; then fail "$started cells were lit as the first bar began"; fi
[ "$(lit_cells "$WORK/bar1_call.ppm")" -ge 5 ] || fail "the gauge did not go on filling"
views=("$LEFT_VIEW" "$RIGHT_VIEW")
at_least "$(changed_fraction "$WORK/bar1_start.ppm" "$WORK/bar1_call.ppm" "${views[$lead]}")" 0.01 ||
  fail "the leading member did not call in the first bar"
at_least "$(changed_fraction "$WORK/bar1_start.ppm" "$WORK/bar1_call.ppm" "${views[$((1 - lead))]}")" 0.002 &&
  fail "the other member moved in the leader's bar"

# The game-over box, centred on the window: GAME OVER in red.
game_over_shown() { has_ink 230x29+202+165 "$PURE_RED" 0.1 "$1"; }
poll_screen game_over 30 "the game-over box" game_over_shown
"$PROBE" "$WID" shot "$WORK/final_score.ppm"
mapfile -t final < <(score_tiles "$WORK/final_score.ppm")
mapfile -t last < <(score_tiles "$(shot_of $((presses - 1)))")
[ "${final[*]}" = "${last[*]}" ] || fail "the wrong button changed the score"
send_keys Return

# The name box: あなたの名前は？ in blue.
name_box_shown() { has_ink 180x25+208+164 "$BLUE" 0.05 "$1"; }
poll_screen name_box 30 "the name box (score $score)" name_box_shown
send_keys E 2 E Return

# The file: the new entry at its rank, the entries below moved down.
rank=0
while [ "$rank" -lt 10 ] && [ $((${DEFAULT_SCORES[$rank]} / 10)) -ge $((score / 10)) ]; do
  rank=$((rank + 1))
done
[ "$rank" -lt 10 ] || fail "score $score does not beat the table"
file=$PROG_DIR/PELMORA.BTS
for _ in $(seq 1 40); do
  [ -s "$file" ] && break
  sleep 0.25
done
[ "$(stat -c %s "$file" 2>/dev/null)" = 114 ] || fail "PELMORA.BTS was not written with 114 bytes"
entry_of() {  # k -> "SCORE_DIV_10 NAME"
  local at=$((4 + 11 * $1)) length
  length=$(od -An -tu1 -j $((at + 2)) -N1 "$file" | tr -d ' ')
  echo "$(od -An -tu2 --endian=little -j "$at" -N2 "$file" | tr -d ' ') $(dd if="$file" bs=1 skip=$((at + 3)) count="$length" status=none)"
}
[ "$(head -c 4 "$file")" = PMSC ] || fail "PELMORA.BTS does not start with PMSC"
[ "$(entry_of "$rank")" = "$((score / 10)) $NAME" ] ||
  fail "rank $((rank + 1)) holds '$(entry_of "$rank")', not '$((score / 10)) $NAME'"
if [ "$rank" -lt 9 ]; then
  [ "$(entry_of 9)" = "200 III" ] || fail "the tenth entry is '$(entry_of 9)', not the moved-down ninth"
fi

# The title returns, and its board shows the table with the new entry.
poll_screen board_after 60 "the title screen after the game" title_screen_shown
scores=("${DEFAULT_SCORES[@]:0:rank}" "$score" "${DEFAULT_SCORES[@]:rank:9-rank}")
problems=$(check_board_scores "$WORK/board_after.ppm" "${scores[@]}") ||
  fail "the board does not show ${scores[*]}: $problems"
mapfile -t before < <(board_name_tiles "$WORK/board_before.ppm" | awk '{ print $2 }')
mapfile -t after < <(board_name_tiles "$WORK/board_after.ppm" | awk '{ print $2 }')
for row in 0 1 2 3 4 5 6 7 8 9; do
  if [ "$row" -lt "$rank" ]; then
    [ "${after[$row]}" = "${before[$row]}" ] || fail "name $((row + 1)) changed"
  elif [ "$row" -gt "$rank" ]; then
    [ "${after[$row]}" = "${before[$((row - 1))]}" ] || fail "name $((row + 1)) is not the one above moved down"
  fi
  [ "${after[$rank]}" != "${before[$row]}" ] || fail "the new name looks like an old one"
done

close_program
echo "play_game: ok (score $score in $presses presses, rank $((rank + 1)))"
