#!/usr/bin/env bash
# Journey (Windows, under wine): the options said on the output the
# program was given; the title as its golden image shows it, in an
# unpacked zip's folder; Alt+F4 ends the program and stores the settings
# in the registry.
# Usage: title.sh BIN_DIR PROBE, with the variables journeys.sh sets
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../gui/lib/common.bash
source "$here/../gui/lib/common.bash"
journey_init windows_title "$@"
make_program_folder with-pairs
exe="$PROG_DIR/$PROGRAM"

[ "$(wine "$exe" --version)" = "pelmora $(sed -n 's/^project(pelmora VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")" ] ||
  fail "--version did not say the version"
help=$(wine "$exe" --help) || fail "--help did not succeed"
grep -q -- --scale <<<"$help" || fail "--help does not list --scale"
# Everything beside the program, in a folder whose name the system gives
# in UTF-16.
grep -q 'best scores .*ダウンロード フォルダ.*\\PELMORA.BTS$' <<<"$help" ||
  fail "--help does not put the best scores beside the program: $help"
status=0
wine "$exe" --scale x >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "a bad option ended with status $status, not 2"

start_program
poll_screen title 60 "the blue title caption in the information panel" title_screen_shown
# The title's golden picture, but for the left view, where the
# demonstration moves from the first frame on.
convert "$here/../golden/window_title/expected.png" -fill black \
  -draw "rectangle 8,8 311,311" "$WORK/golden.png"
convert "$WORK/title.ppm" -fill black \
  -draw "rectangle 8,8 311,311" "$WORK/drawn.png"
differ=$(compare -metric AE "$WORK/golden.png" "$WORK/drawn.png" "$WORK/difference.png" 2>&1 || true)
[ "$differ" = 0 ] || fail "$differ pixels of the title differ from tests/golden/window_title"

close_program
settings=$(wine reg query 'HKCU\Software\Lanternix\PelmoraGame' /v IsFukidashi 2>/dev/null | tr -d '\r')
grep -q 'IsFukidashi *REG_SZ *0' <<<"$settings" || fail "IsFukidashi was not stored as \"0\": $settings"
echo "windows_title: ok"
