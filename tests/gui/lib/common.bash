# Helpers shared by the GUI journeys (tests/gui/*.sh); sourced, never run.
#
# A journey is started as   bash JOURNEY.sh BIN_DIR PROBE
# BIN_DIR holds pelmora, its pairs and its help file; PROBE is gui-probe,
# which reads the window's pixels and presses keys fast enough to follow
# the tempo gauge (see probe/gui_probe.cpp). A journey runs itself again on
# a display of its own (xvfb-run): no window manager, nothing else on the
# screen to cover the window or take the focus. To watch one on a display
# that is like that, set PELMORA_GUI_DISPLAY=1 and DISPLAY. Its work folder
# goes when it ends, passed or failed; PELMORA_GUI_KEEP=1 keeps it.
#
# Every wait polls what the screen shows, with a timeout; nothing waits a
# fixed time where a condition can be watched.

# --- Where things are on the main window (client pixels) ---
# shellcheck disable=SC2034  # used by the journeys

# The tempo gauge: cell n (0 at the bottom) is 24x8 at x 383, y 330 + 9(6 - n).
readonly GAUGE_X=395
readonly GAUGE_UNLIT=999999  # lit cells are yellow, green or red
readonly LEFT_VIEW=304x304+8+8 RIGHT_VIEW=304x304+320+8
readonly INFO_CAPTION=180x52+223+334      # the title caption, blue
readonly SELECTION_CAPTION=145x25+240+348 # 対戦相手は？, blue
readonly SCORE_AREA=120x25+223+365        # five places of 24 pixels
readonly LEVEL_MESSAGE=209x85+212+140
readonly BOARD_LEFT=500 BOARD_TOP=58      # the best-score board's digits
readonly NAMES_LEFT=362 NAMES_TOP=57      # the name labels, 135x25 each
readonly BLUE='r<0.1 && g<0.1 && b>0.9 ? 1 : 0'
readonly BLACK='r<0.1 && g<0.1 && b<0.1 ? 1 : 0'
readonly WHITE='r>0.9 && g>0.9 && b>0.9 ? 1 : 0'
readonly NAVY='#000080'  # caption bars of boxes, chosen rows and items
readonly PURE_RED='r>0.9 && g<0.1 && b<0.1 ? 1 : 0'

gauge_cell() {  # n -> X,Y of the cell's middle
  echo "$GAUGE_X,$((334 + 9 * (6 - $1)))"
}

# --- Set-up and tear-down ---

# journey_init NAME "$@": checks the arguments, starts Xvfb when needed (a
# screen of PELMORA_GUI_SCREEN, by default 1024x768) and
# makes a private work folder with its own home and settings store.
journey_init() {
  JOURNEY=$1
  shift
  BIN_DIR=${1:?usage: $JOURNEY.sh BIN_DIR PROBE}
  PROBE=${2:?usage: $JOURNEY.sh BIN_DIR PROBE}
  BIN_DIR=$(cd "$BIN_DIR" && pwd)
  [ -x "$PROBE" ] || { echo "$JOURNEY: no gui-probe at $PROBE" >&2; exit 1; }
  if [ -z "${PELMORA_GUI_DISPLAY:-}" ]; then
    export PELMORA_GUI_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 ${PELMORA_GUI_SCREEN:-1024x768}x24" bash "$0" "$BIN_DIR" "$PROBE"
  fi
  # The display must take connections before the program tries it.
  for _ in $(seq 1 120); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.25
  done
  xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "$JOURNEY: display $DISPLAY does not answer" >&2; exit 1; }
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-gui.XXXXXX")
  PID=""
  WID=""
  trap journey_cleanup EXIT
  PROG_DIR=$WORK/prog
  mkdir -p "$PROG_DIR" "$WORK/home" "$WORK/config"
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/audio.raw
  # Nothing of the user's session: no session bus for SDL to talk to.
  unset DBUS_SESSION_BUS_ADDRESS
}

journey_cleanup() {
  local job
  # The journey's own helpers still running (a probe, pelmora-sim).
  for job in $(jobs -p); do
    [ "$job" = "$PID" ] || kill "$job" 2>/dev/null || true
  done
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill "$PID" 2>/dev/null || true
    for _ in $(seq 1 12); do
      kill -0 "$PID" 2>/dev/null || break
      sleep 0.25
    done
    kill -KILL "$PID" 2>/dev/null || true
  fi
  # Shots and output of a failed journey are kept only when asked for.
  if [ -n "${PELMORA_GUI_KEEP:-}" ]; then
    echo "$JOURNEY: shots and output kept in $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}

fail() {
  echo "$JOURNEY: $*" >&2
  if [ -n "$PID" ] && [ -f "$WORK/out.txt" ]; then
    echo "$JOURNEY: program output:" >&2
    tail -n 20 "$WORK/out.txt" >&2
  fi
  [ -n "$WID" ] && "$PROBE" "$WID" shot "$WORK/at_failure.ppm" 2>/dev/null
  [ -n "${PELMORA_GUI_KEEP:-}" ] || echo "$JOURNEY: set PELMORA_GUI_KEEP=1 to keep the shots" >&2
  exit 1
}

# The program, its help file and (unless told otherwise) its pairs in a
# folder of their own, so the best-score file of this run touches nothing
# else.
make_program_folder() {  # with-pairs | without-pairs
  cp "$BIN_DIR/pelmora" "$PROG_DIR/"
  if [ -f "$BIN_DIR/Pelmora.hlp" ]; then cp "$BIN_DIR/Pelmora.hlp" "$PROG_DIR/"; fi
  [ "$1" = without-pairs ] && return 0
  local pairs
  shopt -s nullglob nocaseglob
  pairs=("$BIN_DIR"/*.pmd)
  shopt -u nullglob nocaseglob
  [ ${#pairs[@]} -gt 0 ] || fail "no member files (*.PMD) in $BIN_DIR"
  cp "${pairs[@]}" "$PROG_DIR/"
}

# --- The program and its windows ---

# Prints the id of the program's window titled $1 once it is mapped.
# xdotool's own name search cannot match a UTF-8 title here, so the
# program's windows are found by class and their titles compared.
find_window() {  # title [timeout_s]
  local title=$1 until=$((SECONDS + ${2:-60})) w
  while [ "$SECONDS" -lt "$until" ]; do
    for w in $(xdotool search --onlyvisible --classname pelmora 2>/dev/null); do
      if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; then
        echo "$w"
        return 0
      fi
    done
    if [ -n "$PID" ] && ! kill -0 "$PID" 2>/dev/null; then return 1; fi
    sleep 0.25
  done
  return 1
}

# Starts the program from its folder and waits for the main window (WID),
# which must have the fixed client size.
start_program() {
  "$PROG_DIR/pelmora" >"$WORK/out.txt" 2>&1 &
  PID=$!
  WID=$(find_window 'ぺるもら' 90) ||
    fail "no window titled ぺるもら appeared (the program holds" \
      "$(find "/proc/$PID/fd" -lname 'socket:*' 2>/dev/null | wc -l) sockets; none means no display connection)"
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$WID" | grep -E '^(WIDTH|HEIGHT)=')"
  if [ "$WIDTH" != 632 ] || [ "$HEIGHT" != 408 ]; then fail "window is ${WIDTH}x${HEIGHT}, not 632x408"; fi
}

# Keys go to the focused window, as a person's would.
send_keys() {  # keys...
  xdotool windowfocus --sync "$WID" 2>/dev/null || true
  xdotool key --delay 60 "$@"
}

# Waits for the program to end by itself and checks its status.
expect_exit() {  # status [timeout_s]
  local want=$1 tries=$((${2:-60} * 4)) status=0
  for _ in $(seq 1 "$tries"); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.25
  done
  kill -0 "$PID" 2>/dev/null && fail "the program did not end"
  wait "$PID" || status=$?
  [ "$status" = "$want" ] || fail "the program ended with status $status, not $want"
  PID=""
  WID=""
}

# Alt+F4 to the focused main window; the program must end cleanly.
close_program() {
  send_keys alt+F4
  expect_exit 0
}

# The speech-balloon setting as the settings store holds it.
stored_balloons() {
  sed -n 's/^"IsFukidashi"="\(.*\)"$/\1/p' "$XDG_CONFIG_HOME/pelmora/registry.txt" 2>/dev/null
}

# --- Reading the screen ---

shot() {  # file [window]
  "$PROBE" "${2:-$WID}" shot "$1"
}

# The fraction of pixels in a part of a shot that satisfy an fx expression.
fraction() {  # shot geometry expression
  convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:mean]' info:
}

at_least() {  # value minimum
  awk -v v="$1" -v m="$2" 'BEGIN { exit !(v >= m) }'
}

# The fraction of pixels of a part that differ between two shots.
changed_fraction() {  # shot_a shot_b geometry
  convert "$1" "$2" -crop "$3" +repage -compose difference -composite \
    -colorspace gray -threshold 4% -format '%[fx:mean]' info:
}

# Shoots the main window every quarter second until `predicate SHOT ARGS`
# holds; the passing shot is left in $WORK/$name.ppm.
poll_screen() {  # name timeout_s description predicate [args...]
  local name=$1 tries=$(($2 * 4)) what=$3
  shift 3
  for _ in $(seq 1 "$tries"); do
    if shot "$WORK/$name.ppm" 2>/dev/null && "$@" "$WORK/$name.ppm"; then return 0; fi
    if [ -n "$PID" ] && ! kill -0 "$PID" 2>/dev/null; then fail "the program ended while waiting for $what"; fi
    sleep 0.25
  done
  fail "timed out waiting for $what"
}

has_ink() {  # geometry expression minimum shot
  at_least "$(fraction "$4" "$1" "$2")" "$3"
}

title_screen_shown() {  # shot
  has_ink "$INFO_CAPTION" "$BLUE" 0.03 "$1"
}

# The bounding box (WxH+X+Y) of a colour in a shot or a part of it,
# "0x0+..." when it is absent.
colour_box() {  # shot colour [geometry]
  convert "$1" ${3:+-crop "$3" +repage} -fuzz 5% -fill white +opaque "$2" -format '%@' info: 2>/dev/null
}

# Succeeds when a box (WxH+X+Y) has the given size within a few pixels.
box_sized() {  # box width height
  awk -v box="$1" -v w="$2" -v h="$3" 'BEGIN {
    split(box, p, /[x+]/)
    exit !(p[1] >= w - 4 && p[1] <= w + 4 && p[2] >= h - 4 && p[2] <= h + 4) }'
}

# The warning box of a folder without member files: a caption bar about 300
# pixels wide for its message, centred over the window.
warning_box_shown() {  # shot
  local bar
  bar=$(colour_box "$1" "$NAVY")
  awk -v box="$bar" 'BEGIN { split(box, p, /[x+]/)
    exit !(p[1] >= 200 && p[1] <= 420 && p[2] >= 13 && p[2] <= 21 && (p[3] + p[1] / 2 - 316) ^ 2 <= 64) }'
}

selection_shown() { has_ink "$SELECTION_CAPTION" "$BLUE" 0.03 "$1"; }
level_message_shown() { has_ink "$LEVEL_MESSAGE" "$PURE_RED" 0.02 "$1"; }

# From the title screen: Z opens the selection screen, X starts a game with
# the pair shown; returns once the level message shows.
start_game() {
  send_keys z
  poll_screen selection 30 "the selection screen" selection_shown
  send_keys x
  poll_screen level_message 60 "the level message" level_message_shown
}

# The chant: the side each bar of level 1 calls for, whoever owns the bar,
# from the tick log of pelmora-sim, which runs the same game code. One line
# "BAR SIDE" per bar.
write_chant() {  # file
  "$BIN_DIR/pelmora-sim" --log tick --until-bar 99 "$PROG_DIR" 2>/dev/null |
    sed -n 's/^[0-9]* tick level=1 bar=\([0-9]*\) .* call=\([78]\) .*/\1 \2/p' |
    uniq | sed 's/ 7$/ L/; s/ 8$/ R/' >"$1"
}

# Who leads, from just after the level message shows: LEAD is 0 (left) or
# 1 (right). When the message goes, the leading member performs the first
# introduction action alone; the probe remembers the views beside the
# message panel and reports the first change.
find_leader() {
  local -a intro
  mapfile -t intro < <("$PROBE" "$WID" snap within 30000 changed 204x304+8+8 203x304+421+8)
  [ "${#intro[@]}" = 2 ] || fail "neither member moved after the level message"
  LEAD=$(awk -v l="${intro[0]}" -v r="${intro[1]}" \
    'BEGIN { print (l >= 0.01 && r < 0.002) ? 0 : (r >= 0.01 && l < 0.002) ? 1 : "" }')
  [ -n "$LEAD" ] || fail "not one member alone began the introduction (views changed by ${intro[*]})"
}

# The number of lit gauge cells in a shot.
lit_cells() {  # shot
  local n pixels=""
  for n in 0 1 2 3 4 5 6; do pixels+="%[hex:p{$(gauge_cell "$n")}] "; done
  convert "$1" -format "$pixels" info: | tr 'A-F ' 'a-f\n' | grep -cvx "$GAUGE_UNLIT\|"
}

# Black ink of a shot's part, cut into tiles: one line per tile (left to
# right, then down), "MEAN SIGNATURE", MEAN 1 for a tile without ink. Text
# and digits are drawn crisp in pure black, so equal text gives equal tiles
# whatever wood lies behind it.
ink_tiles() {  # shot geometry tile_geometry
  convert "$1" -crop "$2" +repage -fuzz 3% -fill white +opaque black \
    -crop "$3" +repage -format '%[fx:mean] %#\n' info:
}

# The digit places of the best-score board: ten rows of five, 24x21 each at
# y 25k + 2 of the board. Prints one "MEAN SIGNATURE" line per place.
board_digit_tiles() {  # shot
  local k
  for k in 0 1 2 3 4 5 6 7 8 9; do
    ink_tiles "$1" "120x21+$BOARD_LEFT+$((BOARD_TOP + 25 * k + 2))" 24x21
  done
}

# One "MEAN SIGNATURE" line per name label, best first.
board_name_tiles() {  # shot
  ink_tiles "$1" "135x250+$NAMES_LEFT+$NAMES_TOP" 135x25
}

# Checks that the board's digits read as the given scores: each score is
# drawn right-aligned in five places, so equal characters must give equal
# places and different characters different ones, and empty places no ink.
check_board_scores() {  # shot score...  (ten scores as shown, e.g. 34000)
  local expected="" s
  for s in "${@:2}"; do expected+=$(printf '%5s' "$s"); done
  board_digit_tiles "$1" | awk -v want="$expected" '
    { char = substr(want, NR, 1); mean = $1; sig = $2
      if (char == " ") {
        if (mean < 1) { printf "place %d of row %d has ink, expected none\n", (NR - 1) % 5, int((NR - 1) / 5); bad = 1 }
        next
      }
      if (mean >= 1) { printf "place %d of row %d is empty, expected %s\n", (NR - 1) % 5, int((NR - 1) / 5), char; bad = 1; next }
      if (!(char in sigOf)) {
        if (sig in charOf) { printf "digits %s and %s look the same\n", charOf[sig], char; bad = 1 }
        sigOf[char] = sig; charOf[sig] = char
      } else if (sigOf[char] != sig) {
        printf "place %d of row %d does not read %s\n", (NR - 1) % 5, int((NR - 1) / 5), char; bad = 1
      }
    }
    END { if (NR != length(want)) { print "the board has " NR " places"; bad = 1 }; exit bad }'
}

# Checks that ten name labels show ten different names, each with ink.
check_board_names_distinct() {  # shot
  board_name_tiles "$1" | awk '
    $1 >= 1 { printf "name %d is empty\n", NR; bad = 1 }
    seen[$2]++ { printf "name %d repeats an earlier one\n", NR; bad = 1 }
    END { exit bad }'
}

# The audio the program has played so far (SDL's disk driver writes 16-bit
# stereo): succeeds when some of it is louder than a whisper.
audio_not_silent() {  # file
  [ -s "$1" ] || return 1
  local peak
  peak=$(sox -t raw -e signed-integer -b 16 -c 2 -r 44100 "$1" -n stat 2>&1 |
    awk '/^Maximum amplitude/ { print $3 }')
  at_least "${peak:-0}" 0.02
}
