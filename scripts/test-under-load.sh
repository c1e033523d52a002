#!/usr/bin/env bash
# Runs the test stage of CI (ctest with CI's arguments and environment, scripts/test.sh) again and again in a
# built tree, pinned to the given cores, each run with another order seed, optionally beside a CPU load of
# its own on the same cores (stress-ng --cpu, twice as many workers as cores): a test that fails by chance
# on a busy machine shows itself here, with the seed that ordered its batch.
#
#   bash scripts/test-under-load.sh BUILD CORES RUNS [LOAD_FACTOR] [FIRST_SEED] [-- CTEST ARGUMENTS...]
#   bash scripts/test-under-load.sh build 12,13 20              # twenty runs on cores 12 and 13, no load
#   bash scripts/test-under-load.sh build 12,13 5 2 500 -- -L '^netns$'   # five beside 2x load, seeds 500..504
#
# Each run's log is BUILD/load-runs/run-<seed>.log; one line a run tells its time, CPU and failures, and
# BUILD/load-runs/failures.txt gathers the failed tests with their seeds.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
cores=${2:?cores, as taskset -c takes them}
runs=${3:?number of runs}
factor=${4:-0}
seed=${5:-1000}
shift $(($# < 5 ? $# : 5))
if [ "${1:-}" = "--" ]; then
  shift
fi
extra=("$@")

count=$(taskset -c "$cores" nproc)
# CI's arguments and environment for that many cores (scripts/test.sh).
test_jobs=$((4 * count))
heavy_slots=$(((test_jobs + 7) / 8))
export VEXOR_TEST_CPU_SLOTS=3
export VEXOR_TEST_HEAVY_SLOTS=$((heavy_slots > 4 ? heavy_slots : 4))
export CI=${CI:-true}

out="$build/load-runs"
mkdir -p "$out"
load=""
stop_load() {
  if [ -n "$load" ]; then
    kill "$load" 2>/dev/null || true
    wait "$load" 2>/dev/null || true
    load=""
  fi
}
trap stop_load EXIT

for ((run = 0; run < runs; run++, seed++)); do
  log="$out/run-$seed.log"
  if [ "$factor" != 0 ]; then
    taskset -c "$cores" stress-ng --cpu $((factor * count)) --cpu-method matrixprod --quiet >/dev/null 2>&1 &
    load=$!
  fi
  start=$(date +%s)
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  set +e
  (cd "$build" && VEXOR_TEST_SEED=$seed taskset -c "$cores" bash -c 'time ctest "$@"' ctest --no-tests=error \
    --timeout 600 -j "$test_jobs" --output-on-failure "${extra[@]}") >"$log" 2>&1
  status=$?
  set -e
  stop_load
  failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(Failed\|Timeout\|SEGFAULT\|Subprocess aborted\|Exception\|Not Run\).*/\1 (\2)/p' "$log")
  printf 'seed %s: exit %s, %d s, load %s..%s, %s, %s\n' "$seed" "$status" $(($(date +%s) - start)) "$load_before" \
    "$(cut -d' ' -f1 /proc/loadavg)" "$(grep -E '^(user|sys)' "$log" | tr '\n\t' '  ')" \
    "$(grep -E 'tests passed, [0-9]+ tests failed' "$log" || echo 'no summary')"
  if [ -n "$failed" ]; then
    sed "s/^/seed $seed: /" <<<"$failed" | tee -a "$out/failures.txt"
  fi
done
