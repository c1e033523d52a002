#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. all tests;
#   2. the tests that read or write number texts, again under a German locale;
#   3. the tests of code that reads outside input, built with the address and undefined sanitizers
#      (clang), with every fuzz target's corpus replayed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

ctest_args=(--no-tests=error --timeout 600 -j "${VEXOR_TEST_JOBS:-2}" --output-on-failure)

echo "== build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== all tests"
(cd build && ctest "${ctest_args[@]}")

echo "== number tests under de_DE.UTF-8"
(cd build && LC_ALL=de_DE.UTF-8 ctest "${ctest_args[@]}" -L '^numbers$')

echo "== parser tests under address and undefined sanitizers"
CC=clang-14 CXX=clang++-14 bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVEXOR_SANITIZE=address -DVEXOR_FUZZ=ON -DVEXOR_BUILD_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest "${ctest_args[@]}" -L '^parser$')
