#!/usr/bin/env bash
# Runs every benchmark program of a build (bench_* in BUILD/bin) and prints
# what each reports, on a virtual display when there is none.
# Usage: bench/run.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR}
# The tempo benchmark plays the program in its window: give it a display.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
shopt -s nullglob
status=0
found=0
for prog in "$build"/bin/bench_*; do
  [ -f "$prog" ] && [ -x "$prog" ] || continue
  found=1
  echo "== $(basename "$prog")"
  "$prog" || { echo "!! $(basename "$prog") failed" >&2; status=1; }
  echo
done
if [ "$found" -eq 0 ]; then
  echo "no benchmark programs in $build/bin (build the 'benchmarks' target first)" >&2
  exit 1
fi
exit $status
