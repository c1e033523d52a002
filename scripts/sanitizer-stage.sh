#!/usr/bin/env bash
# The sanitizer stage of scripts/test.sh: builds the programs of the parser-labelled tests with the address
# and undefined sanitizers (clang, in build-asan/) and runs those tests there, every fuzz target's corpus
# replayed among them. test.sh starts it beside the main build's tests at the lowest priority (nice 19), so
# that it takes little of the CPU time they use, and raises it to the normal one once they have ended.
#   bash scripts/sanitizer-stage.sh COUNT CMAKE-OPTION... -- CTEST-ARGUMENT...
# COUNT is how many parser tests the main build lists: the sanitizer build must list as many, or a program
# left out would hide its tests. VEXOR_BUILD_TARGETS names the programs to build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

expected=$1
shift
cmake_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  cmake_options+=("$1")
  shift
done
if [ $# -eq 0 ]; then
  echo "usage: sanitizer-stage.sh COUNT CMAKE-OPTION... -- CTEST-ARGUMENT..." >&2
  exit 2
fi
shift
ctest_args=("$@")

CC=clang-14 CXX=clang++-14 bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVEXOR_SANITIZE=address \
  -DVEXOR_BUILD_BENCH=OFF -DVEXOR_UNITY_BATCH_SIZE=0 -DVEXOR_PARSER_TESTS_ONLY=ON "${cmake_options[@]}"
echo "sanitizer build ended at $(date -u +%H:%M:%S)"

listed=$(cd build-asan && ctest -N -L '^parser$' | sed -n 's/^Total Tests: *//p')
if [ "$listed" != "$expected" ]; then
  echo "the sanitizer build lists $listed parser tests, the main build $expected" >&2
  exit 1
fi
(cd build-asan && time env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" ctest "${ctest_args[@]}" -L '^parser$')
echo "sanitizer parser tests ended at $(date -u +%H:%M:%S)"
