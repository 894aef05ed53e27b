#!/usr/bin/env bash
# make install into a staging folder: the installed game finds its data and
# pmdtool its guide from their own places, and nothing is left in the build
# tree; make uninstall takes away every file and the folders the install
# made, but not the folders that were there before, nor anyone else's files.
#   install_uninstall.sh SOURCE BUILD GAME_DIR DATA_DIR GUIDE PREFIX
set -euo pipefail
source=$1 build=$2 game_dir=$3 data_dir=$4 guide=$5 prefix=$6
stage=$(mktemp -d)
home=$(mktemp -d)
trap 'rm -rf "$stage" "$home"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Folders that were there before the install: one with another program's
# file, one empty.
mkdir -p "$stage$prefix/share/applications" "$stage$prefix/share/man/man1"
echo other >"$stage$prefix/share/applications/other.desktop"
manifest_before=$([ -e "$build/install_manifest.txt" ] && echo yes || echo no)

make -s -C "$source" install BUILD="$build" DESTDIR="$stage" >"$home/install.log" 2>&1 ||
  { cat "$home/install.log"; fail "make install failed"; exit 1; }
[ "$manifest_before" = yes ] || [ ! -e "$build/install_manifest.txt" ] ||
  fail "make install left install_manifest.txt in the build tree"

help=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
  "$stage$game_dir/pelmora" --help)
grep -qF "help               $stage$data_dir/Pelmora.hlp" <<<"$help" ||
  fail "the installed game does not take its help from $stage$data_dir: $help"
grep -qF "pairs (*.PMD)      $stage$data_dir/" <<<"$help" ||
  fail "the installed game does not take its pairs from $stage$data_dir"
[ -f "$stage$guide" ] || fail "the guide is not installed at $guide"
"$stage$prefix/bin/pmdtool" --help | grep -qF "The guide is $stage$guide;" ||
  fail "pmdtool --help does not name the installed guide"

record=$(find "$stage" -name install-record.txt)
[ -n "$record" ] || fail "the install keeps no record"
installed=$(sed -n 's/^file //p' "$record")

make -s -C "$source" uninstall BUILD="$build" DESTDIR="$stage" >"$home/uninstall.log" 2>&1 ||
  { cat "$home/uninstall.log"; fail "make uninstall failed"; }
for file in $installed; do
  [ ! -e "$stage$file" ] || fail "make uninstall left $file"
done
[ ! -e "$record" ] || fail "make uninstall left its record"
for folder in "$data_dir" "$(dirname "$guide")" "$prefix/share/man/man6" "$prefix/share/icons"; do
  [ ! -e "$stage$folder" ] || fail "make uninstall left the folder $folder it made"
done
[ -f "$stage$prefix/share/applications/other.desktop" ] ||
  fail "make uninstall took another program's file"
[ -d "$stage$prefix/share/man/man1" ] ||
  fail "make uninstall took an empty folder that was there before the install"

if make -s -C "$source" uninstall BUILD="$build" DESTDIR="$stage" >"$home/again.log" 2>&1; then
  fail "a second make uninstall says it succeeded"
fi
grep -q "Nothing to uninstall" "$home/again.log" ||
  fail "a second make uninstall does not say there is nothing to uninstall"
exit $failed
