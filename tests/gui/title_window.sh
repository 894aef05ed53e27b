#!/usr/bin/env bash
# Starts the real program on a display (Xvfb when there is none), waits for
# its window, checks its size and what the title screen shows, then closes
# it with Alt+F4 and checks that it ends cleanly.
# Usage: title_window.sh BIN_DIR   (the folder holding pelmora and its pairs)
set -euo pipefail

bin_dir=${1:?usage: title_window.sh BIN_DIR}
bin_dir=$(cd "$bin_dir" && pwd)

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$bin_dir"
fi

fail() {
  echo "title_window: $*" >&2
  exit 1
}

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A program folder of its own, so the best-score file and the settings of
# this run touch nothing else.
prog_dir=$work/prog
mkdir -p "$prog_dir" "$work/home" "$work/config"
cp "$bin_dir/pelmora" "$prog_dir/"
[ -f "$bin_dir/Pelmora.hlp" ] && cp "$bin_dir/Pelmora.hlp" "$prog_dir/"
shopt -s nullglob nocaseglob
pairs=("$bin_dir"/*.pmd)
shopt -u nocaseglob
[ ${#pairs[@]} -gt 0 ] || fail "no member files (*.PMD) in $bin_dir: the title screen needs one"
cp "${pairs[@]}" "$prog_dir/"

export HOME=$work/home XDG_CONFIG_HOME=$work/config
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
# Nothing of the user's session: no session bus for SDL to talk to.
unset DBUS_SESSION_BUS_ADDRESS

# The options: --help lists them; a bad one is refused before any window.
help=$("$prog_dir/pelmora" --help) || fail "--help did not succeed"
for option in --help --scale --palette-display; do
  grep -q -- "$option" <<<"$help" || fail "--help does not list $option"
done
for bad in "--scale 0" "--scale x" "--fullscreen"; do
  # shellcheck disable=SC2086
  if "$prog_dir/pelmora" $bad >/dev/null 2>&1; then fail "pelmora $bad was accepted"; fi
done

"$prog_dir/pelmora" >"$work/out.txt" 2>&1 &
pid=$!

# Waits for the window by its title. xdotool's own name search cannot match
# a UTF-8 title here, so the program's windows are found by class and their
# titles compared.
title='ぺるもら'
wid=""
for _ in $(seq 1 240); do
  for w in $(xdotool search --classname pelmora 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ]; then
      wid=$w
      break 2
    fi
  done
  kill -0 "$pid" 2>/dev/null || fail "the program ended early; output: $(cat "$work/out.txt")"
  sleep 0.5
done
if [ -z "$wid" ]; then
  windows=$(for w in $(xdotool search --name '.' 2>/dev/null); do xdotool getwindowname "$w"; done)
  fail "no window titled $title appeared; windows: [$windows]; output: $(cat "$work/out.txt")"
fi

eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 632 ] && [ "$HEIGHT" = 408 ] || fail "window is ${WIDTH}x${HEIGHT}, not 632x408"

# The fraction of pixels in a part of the shot that satisfy an fx expression.
fraction() {  # shot geometry expression
  convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:mean]' info:
}
at_least() {  # value minimum
  awk -v v="$1" -v m="$2" 'BEGIN { exit !(v >= m) }'
}

# Waits for the title screen: the blue caption in the information panel
# (panel at 215,325; caption at 8,9 in it, 180x52).
shot=$work/shot.png
caption_blue=0
for _ in $(seq 1 120); do
  import -window "$wid" "$shot" 2>/dev/null || true
  if [ -s "$shot" ]; then
    caption_blue=$(fraction "$shot" 180x52+223+334 'r<0.1 && g<0.1 && b>0.9 ? 1 : 0')
    if at_least "$caption_blue" 0.03; then break; fi
  fi
  sleep 0.5
done
at_least "$caption_blue" 0.03 || fail "no blue title caption in the information panel"

# The start and end labels in black ink on the beat buttons.
at_least "$(fraction "$shot" 80x70+433+325 'r<0.1 && g<0.1 && b<0.1 ? 1 : 0')" 0.05 ||
  fail "no start label on the left beat button"
at_least "$(fraction "$shot" 80x70+535+325 'r<0.1 && g<0.1 && b<0.1 ? 1 : 0')" 0.05 ||
  fail "no end label on the right beat button"
# The backdrop between the views is wood: warm, neither black nor white.
at_least "$(fraction "$shot" 4x200+314+60 'r > b + 0.1 && r > 0.2 && r < 0.98 ? 1 : 0')" 0.9 ||
  fail "the backdrop between the views is not wood-coloured"

# Alt+F4 through the keyboard to the focused window: sent to the window
# itself, the later key events would find it already gone.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key alt+F4 2>/dev/null || true

status=0
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not end after Alt+F4"; fi
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program ended with status $status; output: $(cat "$work/out.txt")"
grep -rq 'IsFukidashi' "$work/config" || fail "the setting was not stored on closing"
echo "title_window: ok"
