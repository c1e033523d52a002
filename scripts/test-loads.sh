#!/usr/bin/env bash
# Measures what share of a core each named test keeps busy when it runs alone: its CPU time (perf's
# task-clock over the test and every process it starts: the client, the site, the X server) over its wall
# time. It tells a test that waits from one that computes (docs/build-and-ci.md has the figures of the
# roads on two cores). Run it in a built folder, pinned to the cores of the machine it stands for, with
# nothing else on them:
#   cd build && taskset -c 6,7 bash ../scripts/test-loads.sh "Suite.Case" ... > loads.txt
# Each line: "<percent of a core> <test name>"; the seconds of CPU and wall time, and the verdict, go to
# stderr. A test that did not pass (or was skipped) gets no line: its figure would not be its run's.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: bash scripts/test-loads.sh TEST..." >&2; exit 2; }
command -v perf >/dev/null || { echo "test-loads.sh needs perf" >&2; exit 2; }
stat_file=$(mktemp)
out_file=$(mktemp)
trap 'rm -f "$stat_file" "$out_file"' EXIT
for name in "$@"; do
  # The name as a regular expression of CMake's that matches only itself.
  regex=$(printf '%s' "$name" | sed 's/[][\.*^$()+?{}|]/\\&/g')
  start=$(date +%s.%N)
  verdict=passed
  perf stat -x, -e task-clock -o "$stat_file" ctest --timeout 900 -R "^${regex}\$" >"$out_file" 2>&1 || verdict=failed
  end=$(date +%s.%N)
  if grep -q 'Skipped\|No tests were found' "$out_file"; then
    verdict=skipped
  fi
  cpu_ms=$(awk -F, '$3 ~ /task-clock/ { print $1 }' "$stat_file")
  awk -v cpu="$cpu_ms" -v start="$start" -v end="$end" -v name="$name" -v verdict="$verdict" 'BEGIN {
    wall = end - start
    if (verdict == "passed") printf "%d %s\n", (cpu / 10 / wall) + 0.5, name
    printf "%s: %.1f s CPU over %.1f s wall (%s)\n", name, cpu / 1000, wall, verdict > "/dev/stderr"
  }'
done
