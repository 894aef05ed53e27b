#!/usr/bin/env bash
# The man pages format without a warning from man's formatter (as lintian
# formats them), and they name every option and command the programs' own
# --help lists, so neither can grow without the other.
#   man_pages.sh BIN_DIR MAN_DIR
set -euo pipefail
bin=$1
pages=$2
failed=0

for page in "$pages/pelmora.6" "$pages/pmdtool.1"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || {
    echo "FAIL: man cannot format $page"
    failed=1
  }
  if [ -n "$warnings" ]; then
    echo "FAIL: $page formats with warnings:"
    echo "$warnings"
    failed=1
  fi
done

# Every name the program lists is in its page, as roff writes a dash ("\-")
# and after the page's own lead-in.
#   describes PAGE PROGRAM LEAD NAME...
describes() {
  local page=$1 program=$2 lead=$3
  shift 3
  [ $# -gt 0 ] || { echo "FAIL: $program --help lists nothing"; failed=1; }
  for name in "$@"; do
    grep -qF -- "$lead$(sed 's/-/\\-/g' <<<"$name")" "$page" || {
      echo "FAIL: $(basename "$page") does not describe $name"
      failed=1
    }
  done
}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
describes "$pages/pelmora.6" pelmora "" $(HOME=$home XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home \
  "$bin/pelmora" --help | grep -oE '^  --[a-z-]+' | tr -d ' ')
describes "$pages/pmdtool.1" pmdtool ".B pmdtool " $("$bin/pmdtool" --help |
  grep -oE '^ *(usage: )?pmdtool [a-z-]+' | awk '{print $NF}')

exit $failed
