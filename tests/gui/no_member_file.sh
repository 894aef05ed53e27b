#!/usr/bin/env bash
# Journey: no member file beside the program. The window opens with the
# warning box (caption bar, warning sign, the message and OK); Enter
# dismisses it, and the program ends by itself with status 0, storing the
# setting as at every close.
# Usage: no_member_file.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init no_member_file "$@"
make_program_folder without-pairs

start_program
poll_screen warning 60 "the warning box" warning_box_shown
IFS=x+ read -r width _ left top <<<"$(colour_box "$WORK/warning.ppm" "$NAVY")"
body="${width}x60+$left+$((top + 17))"
has_ink "$body" 'r>0.9 && g>0.9 && b<0.2 ? 1 : 0' 0.003 "$WORK/warning.ppm" ||
  fail "the warning box has no warning sign"
# Right of the sign, one line of black text as long as the message's 21
# characters.
line=$(colour_box "$WORK/warning.ppm" '#000000' "$((width - 45))x60+$((left + 45))+$((top + 17))")
awk -v box="$line" 'BEGIN { split(box, p, /[x+]/); exit !(p[1] >= 190 && p[1] <= 280 && p[2] >= 8 && p[2] <= 22) }' ||
  fail "the warning box does not show one line of message (its text spans $line)"
[ ! -e "$PROG_DIR/PELMORA.BTS" ] || fail "a best-score file was written"

send_keys Return
expect_exit 0 30
[ "$(stored_balloons)" = 0 ] || fail "the setting was not stored on closing"
echo "no_member_file: ok"
