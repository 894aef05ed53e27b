#!/usr/bin/env bash
# Runs every fuzz_* harness of a fuzz build, one after the other, each for
# SECONDS over a scratch copy of its seed corpus (and with its dictionary when
# there is one). Findings (crash-, leak-, timeout-, oom- files) are copied
# into fuzz/corpus/NAME, so that once fixed they are replayed by the tests.
# Exits non-zero when any harness found something or failed to run.
#
#   bash fuzz/run.sh BUILD [SECONDS]
set -uo pipefail

build=${1:?usage: run.sh BUILD [SECONDS]}
seconds=${2:-600}
[ -n "$seconds" ] || seconds=600
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin="$build/bin"

shopt -s nullglob
harnesses=("$bin"/fuzz_*)
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "run.sh: no fuzz_* programs in $bin" >&2
  exit 2
fi

# Not named like the harnesses' own folders (pelmora-fuzz.XXXXXX): their
# sweep of stale folders, run by any replay in a test run meanwhile, would
# take this one, which holds no lock.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/pelmora-fuzzing.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The harnesses keep their work files here; a memory-backed folder spares
# the disk the flushes of the settings store and the score file.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# A small quarantine keeps the sanitizer from touching fresh pages for every
# allocation, which otherwise costs the small harnesses half their speed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

total_runs=0
total_seconds=0
total_cpu_ms=0
total_findings=0
failed=0
printf '%-20s %12s %9s %9s %8s %s\n' harness executions exec/s cpu-exec/s corpus result
for program in "${harnesses[@]}"; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  case "$name" in *_replay) continue ;; esac
  work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$here/corpus/$name" ]; then cp -R "$here/corpus/$name/." "$work/corpus/"; fi
  # No input may take more memory than the game allows a whole pair and
  # more: a blow-up is a finding (oom-), not a slow run.
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/"
    -rss_limit_mb=256 -malloc_limit_mb=256)
  if [ -f "$here/$name.dict" ]; then args+=(-dict="$here/$name.dict"); fi
  # A harness's own libFuzzer flags, one a line (an input size cap, mostly:
  # a large finding kept in the corpus would otherwise raise it).
  if [ -f "$here/$name.options" ]; then
    while read -r option; do
      case "$option" in -*) args+=("$option") ;; esac
    done <"$here/$name.options"
  fi
  log="$work/log"
  start=$(date +%s)
  TIMEFORMAT='%U %S'
  { time "$program" "${args[@]}" "$work/corpus" >"$log" 2>&1; } 2>"$work/cpu"
  status=$?
  elapsed=$(($(date +%s) - start))
  # Executions per second of processor time: the harness's own speed, which
  # other work on a shared machine does not lower.
  cpu_ms=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/cpu")

  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  runs=${runs:-0}
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
  [ -n "$rate" ] || rate=$((elapsed > 0 ? runs / elapsed : runs))
  corpus=$(find "$work/corpus" -type f | wc -l)

  findings=("$work"/artifacts/{crash,leak,timeout,oom,slow-unit}-*)
  result=ok
  if [ ${#findings[@]} -gt 0 ]; then
    mkdir -p "$here/corpus/$name"
    for f in "${findings[@]}"; do cp "$f" "$here/corpus/$name/"; done
    result="FOUND ${#findings[@]}: $(basename -a "${findings[@]}" | tr '\n' ' ')"
    total_findings=$((total_findings + ${#findings[@]}))
    # The sanitizer's report, for whoever fixes it.
    grep -m 3 -E 'ERROR|SUMMARY|Assertion|runtime error' "$log" | sed 's/^/    /' >&2
  elif [ "$status" -ne 0 ]; then
    result="FAILED (exit $status): $(tail -n 3 "$log" | tr '\n' ' ')"
    failed=1
  fi
  printf '%-20s %12d %9d %9d %8d %s\n' "$name" "$runs" "$rate" \
    $((cpu_ms > 0 ? runs * 1000 / cpu_ms : runs)) "$corpus" "$result"
  total_runs=$((total_runs + runs))
  total_seconds=$((total_seconds + elapsed))
  total_cpu_ms=$((total_cpu_ms + cpu_ms))
done
printf '%-20s %12d %9d %9d %8s %s\n' total "$total_runs" \
  $((total_seconds > 0 ? total_runs / total_seconds : total_runs)) \
  $((total_cpu_ms > 0 ? total_runs * 1000 / total_cpu_ms : total_runs)) "" \
  "findings: $total_findings"

[ "$total_findings" -eq 0 ] && [ "$failed" -eq 0 ]
