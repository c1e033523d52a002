#!/usr/bin/env bash
# Builds the benchmarks in the Release tree and runs every benchmark beside its reference, repetitions
# interleaved, then prints one table (and writes a JSON file beside it) with each goal and whether it holds.
# The goals, and how each benchmark is run, are registered in scripts/bench_report.py.
#
#   bash scripts/bench-report.sh                       # everything (under 15 minutes on 8 cores)
#   bash scripts/bench-report.sh --filter live_chain   # the goals whose program or benchmark matches
#   bash scripts/bench-report.sh --compare build-rel/bench-report-idle.json --out build-rel/bench-report-busy.json
#
# VEXOR_BENCH_BUILD names the build folder (default build-rel); VEXOR_JOBS the compile jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${VEXOR_BENCH_BUILD:-build-rel}
# The configuration writes which program holds which benchmark file; then only those programs are built.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
mapfile -t programs < <(/usr/bin/python3 scripts/bench_report.py --build "$build" --list-programs "$@")
VEXOR_BUILD_TARGETS="${programs[*]}" bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release >&2
exec /usr/bin/python3 scripts/bench_report.py --build "$build" "$@"
