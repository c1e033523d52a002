#!/usr/bin/env python3
"""Fails when a row of tests/test_loads.txt weighs no test, or a measured test does not take the slots its
share of a core gives it (cmake/VexorTestDiscovery.cmake): a renamed road would otherwise lose its weight
without a word, and a registration that drops the weights would hold every road at the heavy slots again.

The tests CTest lists in BUILD_DIR are read twice, with the slots CI sets on two cores and on a large
machine, each measured test's PROCESSORS compared with its row's share of a core's slots.

  scripts/check-test-loads.py CTEST BUILD_DIR LOADS_FILE
  scripts/check-test-loads.py --self-test
"""
import json
import os
import re
import subprocess
import sys

# (VEXOR_TEST_CORE_SLOTS, VEXOR_TEST_HEAVY_SLOTS): CI's on two cores (ctest -j 16), and on 15 (-j 68).
MACHINES = ((8, 4), (4, 9))


def read_loads(text):
    rows = {}
    for line in text.splitlines():
        match = re.match(r"^([0-9]+) +(.*[^ ]) *$", line)
        if match:
            rows[match.group(2)] = int(match.group(1))
    return rows


def expected_slots(percent, core_slots, heavy_slots):
    """The slots of a core times the share of a core, rounded up, within a quarter of the heavy slots and all
    of them."""
    least = (heavy_slots + 3) // 4
    return min(heavy_slots, max(least, (percent * core_slots + 99) // 100))


def processors_of(listing):
    slots = {}
    for test in listing.get("tests", []):
        value = 1
        for prop in test.get("properties", []):
            if prop.get("name") == "PROCESSORS":
                value = prop.get("value")
        slots[test["name"]] = value
    return slots


def faults(rows, listing, core_slots, heavy_slots):
    found = []
    slots = processors_of(listing)
    for name, percent in sorted(rows.items()):
        if name not in slots:
            found.append("%s: no such test" % name)
            continue
        want = expected_slots(percent, core_slots, heavy_slots)
        if slots[name] != want:
            found.append("%s: %s slots at %d %% of a core, not %d (a core %d, heavy %d)" %
                         (name, slots[name], percent, want, core_slots, heavy_slots))
    return found


def self_test():
    rows = read_loads("# a comment\n20 A.Waits\n60 B.Draws\n30 C.Param/Scale1  # GetParam() = 1\n5 D.Gone\n")

    def test(name, processors):
        return {"name": name, "properties": [{"name": "PROCESSORS", "value": processors}]}

    listing = {"tests": [test("A.Waits", 2), test("B.Draws", 3), test("C.Param/Scale1  # GetParam() = 1", 3)]}
    got = faults(rows, listing, 8, 4)
    want = ["B.Draws: 3 slots at 60 % of a core, not 4 (a core 8, heavy 4)", "D.Gone: no such test"]
    if got != want:
        print("self-test: expected %r, got %r" % (want, got))
        return 1
    # On a large machine a road that mostly waits still takes a quarter of the heavy slots.
    if [expected_slots(p, 4, 9) for p in (5, 100, 300)] != [3, 4, 9]:
        print("self-test: the slots of a large machine are wrong")
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    ctest, build_dir, loads_file = argv[1:]
    with open(loads_file, encoding="utf-8") as f:
        rows = read_loads(f.read())
    found = []
    for core_slots, heavy_slots in MACHINES:
        env = dict(os.environ, VEXOR_TEST_CORE_SLOTS=str(core_slots), VEXOR_TEST_HEAVY_SLOTS=str(heavy_slots))
        listing = json.loads(subprocess.run([ctest, "--show-only=json-v1"], cwd=build_dir, env=env,
                                            check=True, capture_output=True, text=True).stdout)
        found += faults(rows, listing, core_slots, heavy_slots)
    for line in found:
        print(line)
    if found:
        return 1
    print("%d measured tests take the slots of their share of a core" % len(rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
