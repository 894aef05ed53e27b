#!/usr/bin/env bash
# Journeys of the packed Windows game under wine, on a display of their own:
# the title against its golden image and the options; what the program
# says reaching the player however started; the window's real
# system menu switching the balloons on, kept in the registry and read back
# at the next start; the tempo going on in play while that menu is open, to
# GAME OVER; the zip unpacked into a folder with Japanese and
# spaces in its name and a whole game played there to a top-ten score kept
# beside the program; the installer run silently, the installed game
# keeping its scores in %APPDATA%\pelmora, and the uninstaller leaving only
# the player's files.
#   journeys.sh PACKAGE_BUILD [HOST_BUILD]
# HOST_BUILD (default build) gives the native gui-probe and pelmora-sim.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$(dirname "$here")")"
package_build="$(cd "$1" && pwd)"
host_build="$(cd "${2:-$root/build}" && pwd)"
version=$(sed -n 's/^project(pelmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
zip="$package_build/pelmora-$version-windows-x64.zip"
setup="$package_build/pelmora-$version-windows-x64-setup.exe"
for f in "$zip" "$setup"; do [ -f "$f" ] || { echo "journeys: no $f (make windows)" >&2; exit 1; }; done
cmake --build "$host_build" --target gui_probe pelmora-sim >/dev/null
probe="$host_build/tests/gui/probe/gui_probe"

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-windows.XXXXXX")
# A display of our own, then wine with its own prefix and server.
# shellcheck source=own-display.sh
. "$here/own-display.sh" "$work"
export PELMORA_GUI_DISPLAY=1
rm -rf "$package_build/wine"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh" "$package_build"
end() {
  wine_end
  display_end
  if [ -n "${PELMORA_GUI_KEEP:-}" ]; then echo "journeys: kept $work" >&2; else rm -rf "$work"; fi
}
trap end EXIT
fail() { echo "journeys: $*" >&2; exit 1; }
export PELMORA_GUI_RUN=wine PELMORA_GUI_PROGRAM=pelmora.exe PELMORA_GUI_DRIVE=Z:
export PELMORA_GUI_SIM="$host_build/bin/pelmora-sim"
user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
appdata="$user_dir/AppData/Roaming"
settings() {  # the game's key as the registry holds it, one value a line
  wine reg export 'HKCU\Software\Lanternix\PelmoraGame' "$work/settings.reg" /y >/dev/null 2>&1 ||
    return 0
  iconv -f UTF-16LE -t UTF-8 "$work/settings.reg" | tr -d '\r\357\273\277'
}

# The zip, unpacked where a player might: a folder of Japanese and spaces.
unpacked="$work/ダウンロード フォルダ"
mkdir -p "$unpacked"
(cd "$unpacked" && unzip -q "$zip")
game="$unpacked/pelmora-$version-windows-x64"
for f in pelmora.exe pmdtool.exe ipagp.ttf IPA_Font_License.txt Pelmora.hlp HARU.PMD; do
  [ -f "$game/$f" ] || fail "the zip holds no $f"
done
export PELMORA_GUI_UNPACKED="$game"
for journey in "$here/title.sh" "$here/said_to_player.sh" "$here/menu_settings.sh" \
  "$here/menu_in_play.sh" "$here/../gui/play_game.sh"; do
  echo "journeys: $(basename "$journey" .sh)"
  bash "$journey" "$host_build/bin" "$probe" || fail "$(basename "$journey" .sh) failed"
done

# The installer, silently; the installed game keeps its scores in the
# player's application data, never under Program Files.
echo "journeys: install"
wine "$setup" /S || fail "the installer failed"
installed="$WINEPREFIX/drive_c/Program Files/Pelmora"
menu_entry="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ぺるもら.lnk"
[ -f "$installed/pelmora.exe" ] || fail "nothing installed under Program Files"
[ -f "$menu_entry" ] || fail "no Start menu entry"
help=$(wine "$installed/pelmora.exe" --help) || fail "the installed game's --help failed"
grep -q 'best scores .*AppData\\Roaming\\pelmora\\PELMORA.BTS' <<<"$help" ||
  fail "the installed game does not keep its scores in %APPDATA%\\pelmora: $help"
PELMORA_GUI_UNPACKED="$installed" PELMORA_GUI_SCORES="$appdata/pelmora/PELMORA.BTS" \
  bash "$here/../gui/play_game.sh" "$host_build/bin" "$probe" || fail "the installed game's play failed"
[ ! -e "$installed/PELMORA.BTS" ] || fail "the installed game wrote its scores under Program Files"

echo "journeys: uninstall"
# The uninstaller runs again from a copy of itself and returns at once.
wine "$installed/uninstall.exe" /S || fail "the uninstaller failed"
for _ in $(seq 1 120); do [ -e "$installed" ] || break; sleep 0.25; done
[ ! -e "$installed" ] || fail "the uninstaller left $(find "$installed" -mindepth 1 -printf '%f ')"
[ ! -e "$menu_entry" ] || fail "the uninstaller left the Start menu entry"
[ -s "$appdata/pelmora/PELMORA.BTS" ] || fail "the uninstaller took the player's scores"
grep -q '"IsFukidashi"="1"' <<<"$(settings)" || fail "the uninstaller took the player's settings"
echo "journeys: ok"
