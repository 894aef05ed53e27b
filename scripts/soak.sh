#!/usr/bin/env bash
# Soak: pelmora-sim plays a perfect game into the top level and on for HOURS
# hours of game time (default 10), built with ASan, UBSan and leak
# detection. Checks that the game never ended, that the tempo settled at
# 50 ms, that the score kept counting, and that the memory the process holds
# stops growing once warm; ASan reports any leak at exit.
# Usage: scripts/soak.sh [HOURS] [TEST_BUILD_DIR]
set -euo pipefail

hours=${1:-10}
build=${2:-build-test}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake -S . -B "$build" ${GEN:-} -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target pelmora-sim demo_pairs >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game_ms=$((hours * 3600 * 1000))
# A small quarantine, so the memory held follows what the game keeps alive
# rather than ASan's store of freed blocks (256 MB by default).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

start=$(date +%s.%N)
"$build/bin/pelmora-sim" --player perfect --until-ms "$game_ms" --max-ms "$game_ms" \
  --log press,level,tempo "$build/bin" >"$work/transcript.txt" 2>"$work/errors.txt" &
pid=$!
# The memory held (resident set, kB), once every few seconds of real time.
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] && echo "$rss" >>"$work/rss.txt"
  sleep 2
done
status=0
wait "$pid" || status=$?
end=$(date +%s.%N)

fail() {
  echo "soak: $*" >&2
  tail -n 20 "$work/errors.txt" >&2
  exit 1
}
[ "$status" = 0 ] || fail "pelmora-sim ended with status $status"
[ -s "$work/errors.txt" ] && grep -q 'ERROR: \(Address\|Leak\)Sanitizer\|runtime error' \
  "$work/errors.txt" && fail "the sanitizers reported a fault"

result=$(tail -n 1 "$work/transcript.txt")
echo "soak: $result"
grep -q 'end_action=0' <<<"$result" || fail "the game ended"
grep -q '^result level=3 ' <<<"$result" || fail "the game is not in the top level"
score=$(sed -n 's/.* score=\([0-9]*\).*/\1/p' <<<"$result")
# The last tempo change: the speed-ups end at 50 ms.
last_tempo=$(grep ' tempo ' "$work/transcript.txt" | tail -n 1 || true)
echo "soak: last tempo change: ${last_tempo:-none}"
grep -q ' tempo ms=50 ' <<<"$last_tempo" ||
  fail "the tempo did not settle at 50 ms"

# Still counting in the last game hour: the score of the last press against
# the score an hour before it.
read -r hour_ago last < <(awk -v end="$game_ms" '
  / press / && match($0, / score=[0-9]+/) {
    v = substr($0, RSTART + 7, RLENGTH - 7)
    if ($1 + 0 <= end - 3600000) before = v
    final = v
  }
  END { print before + 0, final + 0 }' "$work/transcript.txt")
echo "soak: score an hour before the end ${hour_ago}, at the end ${last}"
[ "$last" -gt "$hour_ago" ] || fail "the score stopped counting"

# Memory: the largest resident set in the first and in the last quarter of
# the samples after warming up (the first tenth); growth beyond 10 % fails.
# The last samples are left out: the leak check at exit takes memory.
head -n -3 "$work/rss.txt" >"$work/rss-run.txt"
mv "$work/rss-run.txt" "$work/rss.txt"
n=$(wc -l <"$work/rss.txt")
if [ "$n" -ge 8 ]; then
  read -r early late < <(awk -v n="$n" '
    NR > n / 10 && NR <= n / 4 { if ($1 > e) e = $1 }
    NR > 3 * n / 4 { if ($1 > l) l = $1 }
    END { print e + 0, l + 0 }' "$work/rss.txt")
  echo "soak: resident memory after warming up ${early} kB, at the end ${late} kB ($n samples)"
  awk -v e="$early" -v l="$late" 'BEGIN { exit !(l <= e * 1.10) }' ||
    fail "the memory held grew from ${early} kB to ${late} kB"
fi
awk -v s="$start" -v e="$end" -v h="$hours" -v score="$score" 'BEGIN {
  printf "soak: %d hours of game time in %.0f s of real time; score %d; no leak, no fault\n",
    h, e - s, score }'
