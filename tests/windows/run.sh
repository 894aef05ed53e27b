#!/usr/bin/env bash
# make test-windows: the unit tests, cross-built, through ctest under wine,
# then the journeys of the packed game under wine on a display of its own.
#   run.sh TEST_BUILD PACKAGE_BUILD JOBS
set -euo pipefail
test_build="$1" package_build="$2" jobs="${3:-4}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The unit tests open windows of the real desktop too: on a display of
# their own.
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-wintests.XXXXXX")
# shellcheck source=own-display.sh
. "$here/own-display.sh" "$work"
. "$here/wine-env.sh" "$test_build"
trap 'wine_end; display_end; rm -rf "$work"' EXIT
# Now and then a program under wine ends before its first line when many
# start at once (no output, no status of its own): such a test runs once
# more, as does one whose program wine left spinning before its first
# line. A test that fails fails both times.
ctest --test-dir "$test_build" --output-on-failure -j "$jobs" --repeat until-pass:2 --timeout 300
bash "$here/journeys.sh" "$package_build"
