#!/usr/bin/env bash
# Journey: the ways a session ends the game from outside. A hangup (the
# terminal closed) ends it as a termination does: status 0, the balloons
# switched on from the window menu stored. A termination during a long run
# of boxes (a folder of damaged member files opens one for each) is never
# lost: every box is cancelled and the game ends, its settings stored. A
# termination sent to the game and its X server at the same moment, as at
# a logout, ends the game within a second with status 0 and its settings
# stored, many times over (it is a race): on the title screen, and with a
# box open.
# Usage: session_end.sh BIN_DIR PROBE
set -euo pipefail
# shellcheck source=lib/common.bash
source "$(dirname "$0")/lib/common.bash"
journey_init session_end "$@"
make_program_folder with-pairs

readonly MENU=140x140+0+0
menu_open() { at_least "$(fraction "$1" "$MENU" 'abs(r-0.753)<0.02 && abs(g-0.753)<0.02 ? 1 : 0')" 0.4; }
menu_closed() { ! menu_open "$1"; }
# A box's caption bar, wider than a menu's chosen item.
box_shown() {
  local bar
  bar=$(colour_box "$1" "$NAVY")
  awk -v box="$bar" 'BEGIN { split(box, p, /[x+]/); exit !(p[1] >= 150 && p[2] >= 13) }'
}

# --- A hangup, as a termination: the balloons switched on are stored. ---
for sig in TERM HUP; do
  rm -f "$XDG_CONFIG_HOME/pelmora/registry.txt"
  start_program
  poll_screen "title_$sig" 60 "the title screen" title_screen_shown
  send_keys shift+F10
  poll_screen "menu_$sig" 20 "the window menu" menu_open
  send_keys s
  poll_screen "menu_gone_$sig" 20 "the menu to close" menu_closed
  kill "-$sig" "$PID"
  expect_exit 0 20
  [ "$(stored_balloons)" = 1 ] || fail "a SIG$sig did not store the balloons switched on"
done

# --- A termination during many boxes, one after another. ---
# A pair whose first keyframes do not rise: its load fails with a box.
# The tool needs no display (SDL would talk to the missing session bus).
env -u DISPLAY "$BIN_DIR/pmdtool" new "$WORK/starter" >/dev/null 2>&1
env -u DISPLAY "$BIN_DIR/pmdtool" pack "$WORK/starter/manifest.txt" "$WORK/good.PMD" >"$WORK/pack.txt" 2>&1 ||
  fail "pmdtool could not pack its starter pair: $(head -3 "$WORK/pack.txt")"
cp "$WORK/good.PMD" "$WORK/damaged.PMD"
# Keys at 0 and 150 ms (6 bytes each), the second moved back to 0.
for at in $(LC_ALL=C grep -obUaP '\x00\x00\x04\x02\xff\xff\x96\x00' "$WORK/good.PMD" | cut -d: -f1); do
  printf '\0\0' | dd of="$WORK/damaged.PMD" bs=1 seek=$((at + 6)) conv=notrunc status=none
done
cmp -s "$WORK/good.PMD" "$WORK/damaged.PMD" && fail "the starter pair's keyframes were not found"
# Damaged files sort before the pairs: each opens its box in turn.
for i in $(seq -w 1 40); do cp "$WORK/damaged.PMD" "$PROG_DIR/A$i.PMD"; done
rm -f "$XDG_CONFIG_HOME/pelmora/registry.txt"
start_program
poll_screen first_box 60 "the first load-error box" box_shown
kill -TERM "$PID"
expect_exit 0 20
[ "$(stored_balloons)" = 0 ] || fail "the game stopped during boxes did not store its settings"
rm -f "$PROG_DIR"/A*.PMD

# --- The game and its X server terminated at the same moment. ---
# Each round has an X server of its own, which the signal ends.
XPID=""
stop_server() {
  [ -n "$XPID" ] && kill -KILL "$XPID" 2>/dev/null
  [ -n "$XPID" ] && wait "$XPID" 2>/dev/null
  XPID=""
}
trap 'stop_server; journey_cleanup' EXIT
start_server() {
  local n
  # A number of its own, well away from the displays other programs take.
  for _ in $(seq 1 20); do
    n=$((RANDOM % 2000 + 3000))
    [ -e "/tmp/.X$n-lock" ] && continue
    # No reset when the probe below leaves: a server resetting refuses the game.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XPID=$!
    for _ in $(seq 1 100); do
      kill -0 "$XPID" 2>/dev/null || break
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        ROUND_DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    stop_server
  done
  fail "no X server of its own started"
}
# Ends a round; the game must be gone within a second.
slowest=0
logout_round() {  # what is on the screen
  local start ms
  start=$(date +%s%N)
  kill -TERM "$PID" "$XPID"
  for _ in $(seq 1 100); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.01
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  if kill -0 "$PID" 2>/dev/null; then
    ps -o pid,stat,pcpu,time,cmd -p "$PID" >&2 || true
    # Slow, or stuck for good?
    for _ in $(seq 1 100); do
      kill -0 "$PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$PID" 2>/dev/null && echo "session_end: still running 10 s later" >&2
    if [ -n "${PELMORA_GUI_KEEP:-}" ] && command -v gdb >/dev/null; then
      gdb -p "$PID" -batch -ex "thread apply all bt 20" >"$WORK/stuck.txt" 2>&1 || true
    fi
    kill -KILL "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null || true
    PID=""
    fail "the game and its X server terminated together $1: the game still ran ${ms} ms later"
  fi
  local status=0
  wait "$PID" || status=$?
  PID=""
  [ "$status" = 0 ] || fail "the game terminated with its X server $1 ended with status $status:" \
    "$(tail -n 20 "$WORK/out.txt")"
  [ "$(stored_balloons)" = 0 ] || fail "the game terminated with its X server $1 stored no settings:" \
    "$(cat "$XDG_CONFIG_HOME/pelmora/registry.txt" 2>&1)" "$(tail -n 20 "$WORK/out.txt")"
  [ "$ms" -gt "$slowest" ] && slowest=$ms
  wait "$XPID" 2>/dev/null || true
  XPID=""
}
for round in $(seq 1 12); do
  for where in title box; do
    rm -f "$XDG_CONFIG_HOME/pelmora/registry.txt"
    [ "$where" = box ] && cp "$WORK/damaged.PMD" "$PROG_DIR/A.PMD"
    start_server
    DISPLAY=$ROUND_DISPLAY "$PROG_DIR/pelmora" >"$WORK/out.txt" 2>&1 &
    PID=$!
    # The main window, not the splash before it.
    until DISPLAY=$ROUND_DISPLAY xdotool search --onlyvisible --name '^ぺるもら$' >/dev/null 2>&1; do
      kill -0 "$PID" 2>/dev/null || fail "the game of round $round ended before its window showed"
      sleep 0.05
    done
    # A moment later each round: the race is with what the game is doing.
    sleep "0.$((RANDOM % 10))"
    logout_round "on the $where screen (round $round)"
    rm -f "$PROG_DIR/A.PMD"
  done
done
echo "session_end: ok (the slowest end after its X server went: ${slowest} ms)"
