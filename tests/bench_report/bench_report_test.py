#!/usr/bin/python3
"""The benchmark report's instruction pass on a program of known proportions (instruction_probe.cpp).

    bench_report_test.py PROBE_EXECUTABLE [unittest arguments]
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import bench_report  # noqa: E402

PROBE = ""
PROGRAM = "instruction_probe"


def run_pass(names, work_root):
    jobs = [(PROGRAM, PROBE, name) for name in names]
    return bench_report.instruction_pass(jobs, workers=4, timeout=120, work_root=work_root)


class BenchReportTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def test_CallgrindCountsWorkInProportion(self):
        names = ["ProbeSum<Once>/process_time", "ProbeSum<Twice>/process_time",
                 "ProbeSumFixed/200000/iterations:5/process_time", "ProbeSumOnWorker/process_time",
                 "ProbeSumAfterSetUp/process_time"]
        first, skipped, _ = run_pass(names, self.work.name)
        self.assertEqual(skipped, {})
        once, twice = first[(PROGRAM, "ProbeSum<Once>")], first[(PROGRAM, "ProbeSum<Twice>")]
        # 200,000 volatile additions take more than one instruction each.
        self.assertGreater(once, 200000)
        self.assertAlmostEqual(twice / once, 2.0, delta=0.04)
        # Five iterations are counted as five: the extra run has min(16, iterations) of them.
        self.assertAlmostEqual(first[(PROGRAM, "ProbeSumFixed/200000")] / once, 1.0, delta=0.02)
        # The set-up before the loop does not count.
        self.assertAlmostEqual(first[(PROGRAM, "ProbeSumAfterSetUp")] / once, 1.0, delta=0.02)
        # The work of another thread counts (a thread's start and join add a little).
        self.assertAlmostEqual(first[(PROGRAM, "ProbeSumOnWorker")] / once, 1.0, delta=0.05)
        # A second run counts the same, but for the thread's start and join, which wait differently each time
        # (about 0.1 % here).
        second, _, _ = run_pass(names, self.work.name)
        for key, value in first.items():
            delta = 0.01 if key[1] == "ProbeSumOnWorker" else 0.0005
            self.assertAlmostEqual(second[key] / value, 1.0, delta=delta, msg=key)

    def test_CallgrindPassNamesWhatItCannotCount(self):
        cases = [("ProbeSumThreads/process_time/threads:2", "threads:2"),
                 ("ProbeSumNotThere", "did not run under callgrind")]
        counted, skipped, notes = run_pass([name for name, _ in cases], self.work.name)
        self.assertEqual(counted, {})
        for name, reason in cases:
            self.assertIn(reason, skipped[(PROGRAM, bench_report.normalise(name))], name)
        self.assertIn("0 benchmarks counted by callgrind, 2 not", notes[0])


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main()
