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

# In roff source a dash typed for the command line is "\-".
roff() { sed 's/-/\\-/g' <<<"$1"; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
options=$(HOME=$home XDG_DATA_HOME=$home XDG_CONFIG_HOME=$home "$bin/pelmora" --help |
  grep -oE '^  --[a-z-]+' | tr -d ' ')
[ -n "$options" ] || { echo "FAIL: pelmora --help lists no option"; failed=1; }
for option in $options; do
  grep -qF -- "$(roff "$option")" "$pages/pelmora.6" || {
    echo "FAIL: pelmora.6 does not describe $option"
    failed=1
  }
done

commands=$("$bin/pmdtool" --help | grep -oE '^ *(usage: )?pmdtool [a-z-]+' | awk '{print $NF}')
[ -n "$commands" ] || { echo "FAIL: pmdtool --help lists no command"; failed=1; }
for command in $commands; do
  grep -qF -- ".B pmdtool $(roff "$command")" "$pages/pmdtool.1" || {
    echo "FAIL: pmdtool.1 does not describe pmdtool $command"
    failed=1
  }
done

exit $failed
