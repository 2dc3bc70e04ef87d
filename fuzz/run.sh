#!/usr/bin/env bash
# Builds the libFuzzer harnesses into build-fuzz/ and runs each of them for
# SECONDS seconds, several at once. Exits non-zero when any harness finds a
# crash, a hang, a runaway allocation or a sanitizer report.
#
#   fuzz/run.sh SECONDS [HARNESS...]      (default: every harness)
#
# FUZZ_JOBS: harnesses run at once (default: half the cores).
# FUZZ_BUILD: the build folder (default: build-fuzz).
# FUZZ_KEEP_TMPDIR: set to keep $TMPDIR (else /dev/shm, when there is one).
# FUZZ_SEED: libFuzzer's random seed (default 1, so that a run can be repeated
#   on another machine; 0 draws a new one each run).
# FUZZ_MAX_LEN: the longest input tried, in bytes (default: as long as the
#   largest seed for runs of up to 60 s, such as the short run of the tests;
#   1 MB for longer runs, where the cost of hostile structure shows only in
#   long inputs).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [HARNESS...]" >&2
  exit 2
fi
seconds=$1
shift
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for d in fuzz/corpus/*/; do harnesses+=("$(basename "$d")"); done
fi

cmake -S . -B "$build" -DTOVIK_MULDO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]}" >/dev/null

# The harnesses write each input to a file: in memory they run several times faster.
if [ -z "${FUZZ_KEEP_TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# Limits every harness runs under: one input may take 10 s and 2 GB, and no
# single allocation may ask for more than 512 MB.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -print_final_stats=1 -seed="${FUZZ_SEED:-1}")
max_len=${FUZZ_MAX_LEN:-}
if [ -z "$max_len" ] && [ "$seconds" -gt 60 ]; then max_len=1048576; fi
if [ -n "$max_len" ]; then limits+=(-max_len="$max_len"); fi

run_one() {
  local name=$1
  local work="$build/corpus/$name" artifacts="$build/artifacts/$name/" log="$build/logs/$name.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  # New inputs go to the build folder's corpus; the committed seeds are only read.
  if "$build/fuzz/$name" "${limits[@]}" -max_total_time="$seconds" -artifact_prefix="$artifacts" \
       "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') executions, nothing found"
  else
    echo "$name: FOUND A FAULT (input in $artifacts), see $log:"
    grep -E '^==[0-9]+==|SUMMARY|ERROR: libFuzzer|runtime error' "$log" | head -5 | sed 's/^/    /'
    return 1
  fi
}

failed=0
running=0
pids=()
for name in "${harnesses[@]}"; do
  run_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults" >&2
  exit 1
fi
echo "fuzzing: ${#harnesses[@]} harnesses, ${seconds} s each, nothing found"
