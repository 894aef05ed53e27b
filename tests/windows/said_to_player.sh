#!/usr/bin/env bash
# Journey (Windows, under wine): what the program says reaches the player
# however it was started. An option typed in Japanese on a Western system
# is said back as typed; the warning that --scale does not fit the screen
# goes to the error output the program was given, and, started as
# Explorer starts it (no output of its own, no console), into a box that
# the game waits on before its window shows.
# Usage: said_to_player.sh BIN_DIR PROBE, with the variables journeys.sh sets
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../gui/lib/common.bash
source "$here/../gui/lib/common.bash"
journey_init windows_said_to_player "$@"
make_program_folder with-pairs
exe="$PROG_DIR/$PROGRAM"
# Wine's Windows locale is then en-US: the ANSI code page 1252.
export LC_ALL=C.UTF-8 LANG=C.UTF-8

status=0
wine "$exe" --ペア >/dev/null 2>"$WORK/option.txt" || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with status $status, not 2"
grep -qF "pelmora: unknown option '--ペア'" "$WORK/option.txt" ||
  fail "the option was said back as: $(head -n 1 "$WORK/option.txt")"

# The screen is 1024 pixels wide: three times 632 does not fit.
warning="pelmora: --scale 3 does not fit the screen; drawing at 1"
wine "$exe" --scale 3 >"$WORK/out.txt" 2>"$WORK/err.txt" &
PID=$!
WID=$(find_window 'ぺるもら' 90) || fail "the game's window did not appear"
tr -d '\r' <"$WORK/err.txt" | grep -qxF "$warning" || fail "the error output holds: $(cat "$WORK/err.txt")"
close_program

# As from Explorer: start hands the program to the shell, which gives it
# no standard handles.
wine start /wait /unix "$exe" --scale 3 >"$WORK/out.txt" 2>&1 &
PID=$!
box=$(find_window 'ぺるもら' 90) || fail "nothing appeared"
eval "$(xdotool getwindowgeometry --shell "$box")"
[ "$WIDTH" != 632 ] || [ "$HEIGHT" != 408 ] ||
  fail "the game's window came without the warning's box"
import -window root "$WORK/box.png"
# The box's warning sign: orange beside the text.
orange=$(convert "$WORK/box.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" \
  -fx 'r>0.8 && g>0.4 && g<0.75 && b<0.3 ? 1 : 0' -format '%[fx:mean]' info:)
at_least "$orange" 0.002 || fail "the box shows no warning sign ($orange orange)"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 1 120); do
  WID=$(find_window 'ぺるもら' 1) || true
  if [ -n "$WID" ]; then
    eval "$(xdotool getwindowgeometry --shell "$WID" | grep -E '^(WIDTH|HEIGHT)=')"
    [ "$WIDTH" = 632 ] && [ "$HEIGHT" = 408 ] && break
  fi
  WID=""
  sleep 0.25
done
[ -n "$WID" ] || fail "the game did not go on once the box was answered"
! grep -qF "$warning" "$WORK/out.txt" || fail "the warning went to the output too"
close_program
echo "windows_said_to_player: ok"
