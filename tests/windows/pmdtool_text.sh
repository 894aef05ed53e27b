#!/usr/bin/env bash
# pmdtool under wine on a Western system (its ANSI code page, 1252, holds
# no Japanese): a starter pair made, packed and shown in a folder with
# Japanese and spaces in its name; what it says comes out as UTF-8 when
# redirected and as the same text on a console of another code page.
#   pmdtool_text.sh PMDTOOL_EXE   (with wine-env.sh's environment)
set -euo pipefail
pmdtool="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-pmdtool.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "pmdtool_text: $*" >&2; exit 1; }
# Wine takes its Windows locale from these: C is en-US, code page 1252.
# (A locale glibc lacks would also lose the names on the Unix side.)
export LC_ALL=C.UTF-8 LANG=C.UTF-8
folder="Z:$work/ダウンロード フォルダ"

wine "$pmdtool" new "$folder/ペア" >"$work/new.txt" 2>&1 || fail "new failed: $(cat "$work/new.txt")"
grep -qF "$folder/ペア: a starter pair is there" "$work/new.txt" || fail "new said: $(cat "$work/new.txt")"
wine "$pmdtool" pack "$folder/ペア/manifest.txt" "$folder/ペア.PMD" >"$work/pack.txt" 2>&1 ||
  fail "pack failed: $(cat "$work/pack.txt")"
[ -s "$work/ダウンロード フォルダ/ペア.PMD" ] || fail "pack wrote no ペア.PMD"

# Redirected to a file: UTF-8, paths and captions as they are.
wine "$pmdtool" info "$folder/ペア.PMD" >"$work/info.txt" 2>&1 ||
  fail "info failed: $(cat "$work/info.txt")"
grep -qF "$folder/ペア.PMD: member file version" "$work/info.txt" ||
  fail "info does not name the file: $(head -n 1 "$work/info.txt")"
grep -o 'caption "[^"]*"' "$work/info.txt" >"$work/captions.txt"
grep -qF 'caption "すごい！"' "$work/captions.txt" || fail "info's captions are not the pair's"

# On a console set to a Western code page, as a player's cmd is: the same
# captions (a wide console, so that no line wraps), and no character lost
# where the output's buffer was cut.
# (cmd is given its words one by one: wine would escape quotes in one.)
{
  echo "stty cols 400"
  printf '%q ' wine cmd /c chcp 850 '>nul' '&' "$(winepath -w "$pmdtool")" info "$folder/ペア.PMD"
} >"$work/console.sh"
script -qec "bash '$work/console.sh'" /dev/null >"$work/console.raw" 2>&1 ||
  fail "info on a console failed: $(cat "$work/console.raw")"
sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.raw" | tr -d '\r' >"$work/console.txt"
grep -o 'caption "[^"]*"' "$work/console.txt" >"$work/console-captions.txt" || true
diff "$work/captions.txt" "$work/console-captions.txt" >"$work/captions.diff" ||
  fail "the console shows other captions: $(head -n 6 "$work/captions.diff")"
grep -qF 'ダウンロード フォルダ/ペア.PMD: member file version' "$work/console.txt" ||
  fail "the console does not show the file's name"

# What goes wrong is said the same way.
status=0
wine "$pmdtool" info "$folder/ない.PMD" >"$work/missing.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a missing file ended with status $status, not 1"
grep -qF "$folder/ない.PMD: cannot be opened" "$work/missing.txt" ||
  fail "a missing file was said as: $(cat "$work/missing.txt")"
echo "pmdtool_text: ok"
