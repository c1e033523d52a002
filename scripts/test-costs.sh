#!/usr/bin/env bash
# Writes the table of the longest tests' seconds (tests/test_costs.txt, read by cmake/VexorTestCosts.cmake)
# from the logs of CI runs (scripts/test.sh's output): each test's time in the stage of all tests, the mean
# over the logs, for the tests that took at least MIN seconds (10 unless set). Times of a loaded machine are
# fine: only their order counts.
#   bash scripts/test-costs.sh LOG... > tests/test_costs.txt
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: VEXOR_COST_MIN=10 bash scripts/test-costs.sh LOG..." >&2; exit 2; }
python3 - "${VEXOR_COST_MIN:-10}" "$@" <<'PY'
import math, re, sys
minimum, logs = float(sys.argv[1]), sys.argv[2:]
# "  12/9748 Test  #345: Suite.Case ........   Passed   12.34 sec", also "***Failed", "***Timeout".
# A name may hold spaces ("Screens/Suite.Case/Scale2  # GetParam() = 2"); CTest pads it with dots.
line_re = re.compile(r"^\s*\d+/\d+ Test +#\d+: (.+?) \.+\s*\S.*?\s([0-9.]+) sec\s*$")
stage_re = re.compile(r"^== (\[[^]]*\] )?(.*)$")
times = {}
for log in logs:
    in_stage = False
    with open(log, encoding="utf-8", errors="replace") as f:
        for line in f:
            stage = stage_re.match(line)
            if stage:
                in_stage = stage.group(2).strip() == "all tests"
                continue
            match = in_stage and line_re.match(line)
            if match:
                times.setdefault(match.group(1), []).append(float(match.group(2)))
if not times:
    sys.exit("no test times found in the stage of all tests")
print("# Seconds of the longest tests in CI's stage of all tests (two cores), the dearest first: CTest starts")
print("# the tests that are ready by these (cmake/VexorTestCosts.cmake). Made by scripts/test-costs.sh.")
rows = sorted(((sum(t) / len(t), name) for name, t in times.items()), key=lambda row: (-row[0], row[1]))
for seconds, name in rows:
    if seconds >= minimum:
        print(f"{math.ceil(seconds)} {name}")
PY
