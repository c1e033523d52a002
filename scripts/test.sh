#!/usr/bin/env bash
# Installs what is missing, checks the changed files, builds and runs every test:
#   0. formatting of every C++ file of the tree (a few seconds);
#   1. the build, the tidy checks of the changed files and all tests (the benchmarks, which are not run,
#      are compiled beside the tests);
#   2. the tests that read or write number texts, again under a German locale;
#   3. the tests of code that reads outside input, built with the address and undefined sanitizers
#      (clang), with every fuzz target's corpus replayed (by one replay program per library; libFuzzer
#      itself is only for fuzzing by hand, -DVEXOR_FUZZ=ON).
# Both builds use the options CI keeps (see docs/build-and-ci.md): unity batches, so that two files' local names
# that clash break the build at once; line tables only (-g1), which keep file and line in sanitizer and
# crash traces at a fraction of the object size; no shared precompiled header. Warnings are errors in both.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Each stage's line gives the clock (UTC) and the minutes since the run began, so a log tells each stage's
# time.
run_start=$(date +%s)
stage() {
  local elapsed=$(($(date +%s) - run_start))
  printf '== [%s +%d:%02d] %s\n' "$(date -u +%H:%M:%S)" $((elapsed / 60)) $((elapsed % 60)) "$*"
}

stage "installing what is missing"
bash scripts/install-deps.sh

# The cases of a test program run in batches, one process each (tests/common/test_batch.h), in an order
# shuffled by this seed: a case that passes or fails by the order fails with the seed that repeats it.
export VEXOR_TEST_SEED=${VEXOR_TEST_SEED:-142}
stage "the tests' order seed: VEXOR_TEST_SEED=$VEXOR_TEST_SEED"

# Run in batches, most tests compute; those that wait on peers, child programs and timers are the ones with
# a peer, slow or netns word. CTest gets four slots a core and eight more, a computing test takes three of
# them (VEXOR_TEST_CPU_SLOTS, cmake/VexorTestDiscovery.cmake): about as many computing tests as there are
# cores, and waiting ones beside them. The eight more are for small machines, where the tests' waits leave the
# cores idle: on two cores the test stage took 26.8 minutes with 8 slots, 24.0 with 12 and 22.5 with 16; with
# 20, two tests that compare pictures or count reports failed of the load. What CPU time they all leave goes
# to the sanitizer build below.
export VEXOR_TEST_CPU_SLOTS=3
test_jobs=${VEXOR_TEST_JOBS:-$((4 * $(nproc) + 8))}
# A test that runs the built client beside the site (tests' HEAVY patterns) keeps from a fifth of a core (the
# two clients' road, which mostly waits) to one and a half busy (the roads that compare their grabs with the
# clips), measured alone on two cores: it takes four slots, so that four of them share two cores, and at least
# an eighth of all slots, so that no more than about eight start together on a large machine (the dearest,
# they start first, and more of them starved one another past their own limits).
heavy_slots=$(((test_jobs + 7) / 8))
export VEXOR_TEST_HEAVY_SLOTS=$((heavy_slots > 4 ? heavy_slots : 4))
ctest_args=(--no-tests=error --timeout 600 -j "$test_jobs" --output-on-failure)
# A test program is one batch: its files mostly re-read GoogleTest and the headers of the library they check.
ci_options=(-DVEXOR_UNITY=ON -DVEXOR_TEST_UNITY_BATCH_SIZE=0 -DVEXOR_LINE_TABLES=ON -DVEXOR_WERROR=ON)

stage "formatting of the whole tree"
bash scripts/check-format.sh

# The files changed since main (or since the previous commit), which the tidy checks read.
base=$(git merge-base HEAD main 2>/dev/null || true)
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
  base=$(git rev-parse HEAD~1 2>/dev/null || git rev-parse HEAD)
fi
mapfile -t changed < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')

stage "build"
# Test code (test programs, peers, helpers, fuzz replayers) and the benchmarks, which CI builds but does not
# run, at -O0 (the benchmarks also without debug information): they are most of the compile time. The libraries and programs they check at -O1, each one
# batch: their time is mostly code generation, which -O2 makes dearer and smaller batches repeat for the
# inline code they share, while the tests mostly wait on peers and timers. Built with clang, as the sanitizer
# tree is: on two cores it compiled this tree in about 0.6 of gcc's CPU time (test programs about half). Local builds
# keep the system compiler, so both compilers keep building the code.
# The benchmark programs are left out here (VEXOR_BENCH_APART) and built beside the tests, below.
CC=clang-14 CXX=clang++-14 bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXOR_TEST_OPTIMIZATION=-O0 \
  "-DVEXOR_BENCH_OPTIMIZATION=-O0;-g0" -DVEXOR_LIBRARY_OPTIMIZATION=-O1 -DVEXOR_UNITY_BATCH_SIZE=0 \
  -DVEXOR_BENCH_APART=ON "${ci_options[@]}"
stage "tidy checks of the changed files"
# The files tidy.sh picks (the changed ones outside fuzz/), each parsed on its own with the command of its
# unity batch in the build just made, whose generated headers are there: no third build folder.
mapfile -t tidied < <(printf '%s\n' "${changed[@]}" | grep -v '^fuzz/' | grep -v '^$' || true)
if [ ${#tidied[@]} -gt 0 ]; then
  bash scripts/tidy.sh build "${tidied[@]}"
else
  echo "tidy: no source files to check"
fi

# Every source and header the submission changed (its commits of the twelve hours before its last, which a
# session's work fits in) compiles on its own too, outside its unity batch: tidy above reads only the last
# commit's files, and a file that lacks an include still builds in its batch. A syntax-only pass, beside the
# tests at the lowest priority like the builds below (about 2 s of CPU a file), its output in syntax.log.
head_time=$(git log -1 --format=%ct HEAD)
submission_base=$(git rev-list -1 --first-parent --before="@$((head_time - 43200))" HEAD 2>/dev/null || true)
submitted=()
if [ -n "$submission_base" ]; then
  mapfile -t submitted < <(git diff --name-only --diff-filter=d "$submission_base" -- '*.cpp' '*.h' |
    grep -v '^fuzz/' | grep -vxF -f <(printf '%s\n' "${tidied[@]}" "") || true)
fi
syntax_log=syntax.log
stage "the submission's ${#submitted[@]} other changed files, each compiled on its own (beside the tests; in $syntax_log)"
if [ ${#submitted[@]} -gt 0 ]; then
  VEXOR_TIDY_SYNTAX_ONLY=1 setsid -w nice -n 19 bash scripts/tidy.sh build "${submitted[@]}" \
    >"$syntax_log" 2>&1 &
else
  echo "syntax: no other changed files" >"$syntax_log" &
fi
syntax_check=$!

# The sanitizer build compiles only the programs its stage runs (its libraries at -O0, one batch each: -O1
# made their sanitized objects dearer): those of the parser-labelled tests as the main build lists them, the
# fuzz targets among them, and of their sources only the files with parser suites and the support files.
parser_tests() { (cd "$1" && ctest -N -L '^parser$' | sed -n 's/^Total Tests: *//p'); }
# The programs of the tests' commands: the first word, and for a case reported from its batch the program
# after "--" (tests/common/test_case_report.cpp).
parser_targets=$(cd build && ctest -N -V -L '^parser$' | sed -n 's|^.*Test command: ||p' |
  awk '{ gsub(/"/, ""); print $1; for (i = 2; i < NF; i++) if ($i == "--") print $(i + 1) }' |
  xargs -r -n1 basename | sort -u | tr '\n' ' ')
if [ -z "$parser_targets" ]; then
  echo "no parser-labelled tests found in build/" >&2
  exit 1
fi
# It is built while the main build's tests run, on what CPU time they leave: the tests wait on peers, child
# programs and timers in part of their time, and the build gets a core mostly then (at nice 19, beside a
# test that keeps the core busy, about 1.5 % of it), so it takes little from them. Its parser tests run the
# same way as soon as it is built (on two cores the build ended about halfway through the main tests, whose
# waits then left the 53 s of these tests unused). What is left of it runs at full speed after the main
# tests. A test at nice 19 may wait long for a core beside them: its time limit is twice the main tests'.
# Nice 19 and not the idle scheduling class (chrt --idle), which was measured dearer for the tests: beside two
# compilers of the idle class on the same two cores, the demonstration site's 17 tests took 242 s instead of
# 101 alone (each 1.2 to 11 times as long, one failed); three of them took 21 to 33 s beside compilers of the
# idle class (three runs, one with a test failed), 12 to 18 s beside the same compilers at nice 19 and 11 to
# 18 s alone. In a two-core CI run with the builds in the idle class, the tests of the slow label took 3.6
# times as long as in a run of those tests alone on two cores; beside two compilers at nice 19, about twice.
asan_log=build-asan.log
asan_ctest_args=(--no-tests=error --timeout 1200 -j "$test_jobs" --output-on-failure)
stage "sanitizer build and its parser tests (beside the tests; their output in $asan_log)"
# A session of its own, so that its processes are found, raised and ended as one group.
VEXOR_BUILD_TARGETS="$parser_targets" setsid -w nice -n 19 \
  bash scripts/sanitizer-stage.sh "$(parser_tests build)" "${ci_options[@]}" -- "${asan_ctest_args[@]}" \
  >"$asan_log" 2>&1 &
asan_build=$!
# The benchmark programs, which the tests do not run, are built the same way beside them, in the main build
# folder: about a fifth of its compile time, which the tests' waits leave room for.
bench_log=build-bench.log
stage "benchmark programs (beside the tests; their output in $bench_log)"
setsid -w nice -n 19 bash -c 'cmake --build build --target vexor_benchmarks &&
  echo "benchmark build ended at $(date -u +%H:%M:%S)"' >"$bench_log" 2>&1 &
bench_build=$!
# A failing stage ends the run without leaving the builds behind.
trap 'kill -- -"$asan_build" -"$bench_build" -"$syntax_check" 2>/dev/null || true' EXIT

# A failing stage ends with the end of each failed test's output, since a long log is often read from its end.
stage "all tests"
(cd build && time ctest "${ctest_args[@]}") || { bash scripts/failed-test-output.sh build; exit 1; }

stage "number tests under de_DE.UTF-8"
(cd build && time LC_ALL=de_DE.UTF-8 ctest "${ctest_args[@]}" -L '^numbers$') ||
  { bash scripts/failed-test-output.sh build; exit 1; }

stage "the rest of the benchmark build and the sanitizer stage, at full speed"
# The rest gets the CPU now: their processes go back to the normal priority (the compilers and tests they
# start from now on with them). Without the right to raise them (not root), they keep running at nice 19.
for pid in $(pgrep -s "$asan_build" 2>/dev/null || true) $(pgrep -s "$bench_build" 2>/dev/null || true) \
  $(pgrep -s "$syntax_check" 2>/dev/null || true); do
  renice -n 0 -p "$pid" >/dev/null 2>&1 || true
done
if ! wait "$bench_build"; then
  tail -n 100 "$bench_log" >&2
  echo "the benchmark build failed (all of it in $bench_log)" >&2
  exit 1
fi
tail -n 1 "$bench_log"
if ! wait "$syntax_check"; then
  tail -n 100 "$syntax_log" >&2
  echo "a changed file does not compile on its own (all of it in $syntax_log)" >&2
  exit 1
fi
tail -n 1 "$syntax_log"
if ! wait "$asan_build"; then
  tail -n 200 "$asan_log" >&2
  echo "the sanitizer stage failed (all of it in $asan_log)" >&2
  exit 1
fi
trap - EXIT
stage "parser tests under address and undefined sanitizers (their end)"
grep -E '^(sanitizer |[0-9]+% tests passed|Total Test time|real)' "$asan_log"
stage "done"
