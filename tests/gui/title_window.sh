#!/usr/bin/env bash
# Journey: the title screen. The options are checked first; then the real
# program starts on a fresh folder and its window shows the title caption,
# the start and end labels, the wood between the views and the default
# best-score board; the title demonstration animates the left view and
# makes sound; Alt+F4 ends the program cleanly and stores the setting.
# Usage: title_window.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init title_window "$@"
make_program_folder with-pairs

# The options: --help lists them; a bad one is refused before any window.
help=$("$PROG_DIR/pelmora" --help) || fail "--help did not succeed"
for option in --help --scale --palette-display; do
  grep -q -- "$option" <<<"$help" || fail "--help does not list $option"
done
for bad in "--scale 0" "--scale x" "--fullscreen"; do
  # shellcheck disable=SC2086
  if "$PROG_DIR/pelmora" $bad >/dev/null 2>&1; then fail "pelmora $bad was accepted"; fi
done

start_program
poll_screen title 60 "the blue title caption in the information panel" title_screen_shown
title=$WORK/title.ppm

# The start and end labels in black ink on the beat buttons.
has_ink 80x70+433+325 'r<0.1 && g<0.1 && b<0.1 ? 1 : 0' 0.05 "$title" ||
  fail "no start label on the left beat button"
has_ink 80x70+535+325 'r<0.1 && g<0.1 && b<0.1 ? 1 : 0' 0.05 "$title" ||
  fail "no end label on the right beat button"
# The backdrop between the views is wood: warm, neither black nor white.
has_ink 4x200+314+60 'r > b + 0.1 && r > 0.2 && r < 0.98 ? 1 : 0' 0.9 "$title" ||
  fail "the backdrop between the views is not wood-coloured"

# Without a best-score file the board shows the default table.
problems=$(check_board_scores "$title" 34000 32000 30000 22000 20000 18000 14000 2500 2000 1500) ||
  fail "the board does not show the default scores: $problems"
problems=$(check_board_names_distinct "$title") || fail "the board's names: $problems"
[ ! -e "$PROG_DIR/PELMORA.BTS" ] || fail "the default table was written without a new score"

# The demonstration: the left view changes within a few seconds.
view_moved() { at_least "$(changed_fraction "$title" "$1" "$LEFT_VIEW")" 0.01; }
poll_screen later 20 "the left view to change" view_moved

# And it is heard: the disk audio file fills with more than silence.
heard() { audio_not_silent "$SDL_DISKAUDIOFILE"; }
for _ in $(seq 1 80); do
  heard && break
  sleep 0.25
done
heard || fail "the title demonstration made no sound"

close_program
[ "$(stored_balloons)" = 0 ] || fail "the balloon setting was not stored as 0 on closing"
echo "title_window: ok"
