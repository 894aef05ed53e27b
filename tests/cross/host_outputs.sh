#!/usr/bin/env bash
# A cross build builds none of the build-time generators: it copies their
# outputs from the host build, byte for byte, and refuses to configure
# without one or when one of them is missing.
#   host_outputs.sh SOURCE_DIR HOST_BUILD_DIR
set -euo pipefail
src=$1
host=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

configure() {
  cmake -S "$src" -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$src/tests/cross/same-system.cmake" \
    -DBUILD_TESTING=OFF "${@:2}" >"$1.log" 2>&1
}

outputs=(generated/Cp932Table.cpp generated/AtlasData.cpp bin/HARU.PMD bin/HOSHI.PMD
  bin/NAMI.PMD desktop/icons/16.png desktop/icons/256.png desktop/screenshots/play.png)

cross="$work/cross"
if ! configure "$cross" -DPELMORA_HOST_BUILD="$host"; then
  cat "$cross.log"
  exit 1
fi
cmake --build "$cross" --target cp932_generated atlas_generated demo_pairs desktop_art \
  >"$work/build.log" 2>&1 || {
  cat "$work/build.log"
  exit 1
}
for f in "${outputs[@]}"; do
  cmp -s "$host/$f" "$cross/$f" || fail "$f is not the host build's"
done
for generator in cp932gen atlasgen demogen desktopart; do
  if ninja -C "$cross" -t targets all | grep -q "^$generator:"; then
    fail "the cross build builds $generator"
  fi
done

# A newer output of the host build is taken again.
copy="$work/host"
mkdir -p "$copy"
cp -r "$host/generated" "$host/bin" "$host/desktop" "$copy/"
again="$work/again"
configure "$again" -DPELMORA_HOST_BUILD="$copy" || fail "cannot configure against a copy"
cmake --build "$again" --target atlas_generated >/dev/null 2>&1
echo "// changed" >>"$copy/generated/AtlasData.cpp"
cmake --build "$again" --target atlas_generated >/dev/null 2>&1
cmp -s "$copy/generated/AtlasData.cpp" "$again/generated/AtlasData.cpp" ||
  fail "a changed host output is not copied again"

if configure "$work/none"; then
  fail "configures without a host build"
elif ! grep -q "PELMORA_HOST_BUILD=<folder>" "$work/none.log"; then
  fail "no word of PELMORA_HOST_BUILD without a host build: $(cat "$work/none.log")"
fi
rm "$copy/generated/Cp932Table.cpp"
if configure "$work/partial" -DPELMORA_HOST_BUILD="$copy"; then
  fail "configures with a host build lacking the CP932 tables"
elif ! grep -q "Cp932Table.cpp is missing" "$work/partial.log"; then
  fail "no word of the missing CP932 tables: $(cat "$work/partial.log")"
fi
exit $failed
