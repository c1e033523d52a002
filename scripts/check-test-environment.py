#!/usr/bin/env python3
"""Fails when a CTest test that runs one of the build's test programs is not given the fixtures' folder
(VEXOR_TEST_DATA, an existing folder) and the build folder (VEXOR_BINARY_DIR, where screenshots go).

A test program started by hand finds its fixtures without them; under CTest every test gets both, so that
what a test reads and where it keeps its pictures never depends on how it was registered.

  scripts/check-test-environment.py CTEST BUILD_DIR   # the tests CTest lists in BUILD_DIR
  scripts/check-test-environment.py --self-test
"""
import json
import os
import subprocess
import sys
import tempfile

WANTED = ("VEXOR_TEST_DATA", "VEXOR_BINARY_DIR")


def runs_test_program(command, build_dir):
    """Whether one of the command's words is a test program: the build's tests folder holds them (its
    subfolders hold the helpers and probes that tests start)."""
    programs = os.path.join(build_dir, "tests")
    return any(os.path.dirname(word) == programs for word in command)


def environment_of(test):
    for prop in test.get("properties", []):
        if prop.get("name") == "ENVIRONMENT":
            return dict(entry.split("=", 1) for entry in prop.get("value", []) if "=" in entry)
    return {}


def faults(listing, build_dir):
    """One line for each test of the listing that lacks a wanted variable or names no existing data folder."""
    found = []
    for test in listing.get("tests", []):
        if not runs_test_program(test.get("command", []), build_dir):
            continue
        environment = environment_of(test)
        missing = [name for name in WANTED if not environment.get(name)]
        if missing:
            found.append("%s: no %s" % (test["name"], ", ".join(missing)))
        elif not os.path.isdir(environment["VEXOR_TEST_DATA"]):
            found.append("%s: VEXOR_TEST_DATA=%s is no folder" % (test["name"], environment["VEXOR_TEST_DATA"]))
    return found


def self_test():
    build_dir = "/build"
    data = os.path.dirname(os.path.abspath(__file__))

    def test(name, command, environment):
        return {"name": name, "command": command,
                "properties": [{"name": "ENVIRONMENT", "value": environment}] if environment is not None else []}

    listing = {"tests": [
        test("given", ["/build/tests/a_tests"], ["VEXOR_TEST_DATA=" + data, "VEXOR_BINARY_DIR=/build"]),
        test("through_xvfb", ["/usr/bin/bash", "/src/tests/run_on_xvfb.sh", "/build/tests/b_tests"],
             ["QT_QPA_PLATFORM=xcb"]),
        test("no_environment", ["/build/tests/c_tests", "--gtest_filter=C.*"], None),
        test("no_folder", ["/build/tests/d_tests"], ["VEXOR_TEST_DATA=/nowhere", "VEXOR_BINARY_DIR=/build"]),
        test("a_script", ["/usr/bin/python3", "/src/scripts/x.py"], None),
        test("a_probe", ["/usr/bin/python3", "/src/t.py", "/build/tests/bench/probe"], None),
    ]}
    got = faults(listing, build_dir)
    want = ["through_xvfb: no VEXOR_TEST_DATA, VEXOR_BINARY_DIR",
            "no_environment: no VEXOR_TEST_DATA, VEXOR_BINARY_DIR",
            "no_folder: VEXOR_TEST_DATA=/nowhere is no folder"]
    if got != want:
        print("self-test: expected %r, got %r" % (want, got))
        return 1
    print("self-test passed")
    return 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    ctest, build_dir = argv[1], os.path.abspath(argv[2])
    # CTest rewrites the log of the last run in the folder it is started for, even to list the tests; this
    # check runs while the other tests do, and the log of their run is what tells a failure's output. So
    # the listing is asked of a scratch folder whose one entry is the build folder.
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "CTestTestfile.cmake"), "w") as entry:
            entry.write('subdirs("%s")\n' % build_dir.replace("\\", "/").replace('"', '\\"'))
        shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=scratch, capture_output=True, text=True,
                               check=False)
    if shown.returncode != 0:
        print(shown.stderr)
        return 1
    listing = json.loads(shown.stdout)
    found = faults(listing, build_dir)
    for line in found:
        print(line)
    checked = sum(1 for test in listing.get("tests", []) if runs_test_program(test.get("command", []), build_dir))
    print("%d tests of test programs checked, %d without their environment" % (checked, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
