#!/usr/bin/env bash
# Prints the end of each failed test's output from CTest's log of its last run, so that the end of a long
# run's log (all a CI summary may keep) still tells why each test failed.
#   bash scripts/failed-test-output.sh BUILD_DIR [LINES]
set -euo pipefail
build=${1:?usage: failed-test-output.sh BUILD_DIR [LINES]}
lines=${2:-60}
failed="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$failed" ] && [ -f "$log" ] || exit 0
# Each line of the failed list is "<number>:<name>"; a test's output in the log runs from its "Output:" line
# to "<end of output>".
cut -d: -f2- "$failed" | head -n 20 | while IFS= read -r name; do
  echo "==== the last $lines lines of the output of $name"
  output=$(awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == name); next }
    inside && /^<end of output>/ { inside = 0 }
    inside' "$log" | tail -n "$lines")
  # Another ctest started in the build folder during the run (even one that only lists tests) replaces
  # the log: then say where the output still is rather than print nothing.
  if [ -n "$output" ]; then
    printf '%s\n' "$output"
  else
    echo "(not in $log, which a later ctest in that folder replaced: see the run's own output above)"
  fi
done
