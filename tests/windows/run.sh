#!/usr/bin/env bash
# make test-windows: the unit tests, cross-built, through ctest under wine,
# then the journeys of the packed game under wine on a display of its own.
#   run.sh TEST_BUILD PACKAGE_BUILD JOBS
set -euo pipefail
test_build="$1" package_build="$2" jobs="${3:-4}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-env.sh" "$test_build"
trap wine_end EXIT
ctest --test-dir "$test_build" --output-on-failure -j "$jobs"
bash "$here/journeys.sh" "$package_build"
