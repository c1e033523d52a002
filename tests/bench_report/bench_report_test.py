#!/usr/bin/python3
"""The benchmark report's instruction pass on a program of known proportions (instruction_probe.cpp), and
how it splits a program's benchmarks between the run alone and the run beside others.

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


def run_pass(names, work_root, group=True):
    jobs = [(PROGRAM, PROBE, name) for name in names]
    return bench_report.instruction_pass(jobs, workers=4, timeout=120, work_root=work_root, group=group)


class BenchReportTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.work.cleanup()

    def test_CallgrindCountsWorkInProportion(self):
        names = ["ProbeSum<Once>/process_time", "ProbeSum<Twice>/process_time",
                 "ProbeSumFixed/200000/iterations:5/process_time", "ProbeSumOnWorker/process_time",
                 "ProbeSumAfterSetUp/process_time"]
        first, skipped, notes = run_pass(names, self.work.name)
        self.assertEqual(skipped, {})
        # Without an earlier pass to go by, a few benchmarks share a process.
        self.assertRegex(notes[0], r"in [12] process")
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
        # Each benchmark in a process of its own counts the same as all of them in one process (the pass's
        # way), but for the thread's start and join, which wait differently each time (about 0.1 % here).
        second, _, notes = run_pass(names, self.work.name, group=False)
        self.assertIn(f"in {len(names)} processes", notes[0])
        for key, value in first.items():
            delta = 0.01 if key[1] == "ProbeSumOnWorker" else 0.0005
            self.assertAlmostEqual(second[key] / value, 1.0, delta=delta, msg=key)

    def test_JobsSubmittedFirstOvertakeThoseQueuedBefore(self):
        # One process at a time: the later ones wait in the queue while the first is counted.
        counting = bench_report.InstructionPass(1, 120, self.work.name, group=False)
        later = ["ProbeSum<Once>/process_time", "ProbeSum<Twice>/process_time", "ProbeSumAfterSetUp/process_time"]
        counting.submit([(PROGRAM, PROBE, name) for name in later])
        counting.submit([(PROGRAM, PROBE, "ProbeSumOnWorker/process_time")], first=True)
        counted, skipped, _ = counting.finish()
        self.assertEqual(skipped, {})
        self.assertEqual(len(counted), 4)
        order = [name.split(" ", 1)[1] for _, name in counting.took]
        # At most the one already started when it came goes before it.
        self.assertLessEqual(order.index("ProbeSumOnWorker"), 1, order)
        self.assertEqual([n for n in order if n != "ProbeSumOnWorker"], ["ProbeSum<Once>", "ProbeSum<Twice>",
                                                                          "ProbeSumAfterSetUp"])
        # The pairs judged on their instructions are the ones counted first.
        Pair = bench_report.Pair
        goals = [Pair("p", "A", "B", 2.0, cpu_follows_load="x"), Pair("p", "C", "D", 2.0),
                 Pair("p", "E", "F", 2.0, cpu_follows_load="x", uncounted="kernel")]
        self.assertEqual(bench_report.counted_first(goals), {"A", "B"})

    def test_CallgrindPassCountsTheRestWhereOneTakesItsProcessDown(self):
        # Registered before and after the one that aborts; the three go to one process first.
        names = ["ProbeSum<Once>/process_time", "ProbeSumThenAbort/process_time", "ProbeSumAfterSetUp/process_time"]
        counted, skipped, notes = run_pass(names, self.work.name)
        self.assertEqual(set(counted), {(PROGRAM, "ProbeSum<Once>"), (PROGRAM, "ProbeSumAfterSetUp")})
        self.assertAlmostEqual(counted[(PROGRAM, "ProbeSumAfterSetUp")] / counted[(PROGRAM, "ProbeSum<Once>")], 1.0,
                               delta=0.02)
        self.assertIn("did not run under callgrind", skipped[(PROGRAM, "ProbeSumThenAbort")])
        self.assertIn("in 4 processes", notes[0])

    def test_CallgrindCountsTheSidesOfASelfTimedBenchmark(self):
        jobs = [(PROGRAM, PROBE, "ProbeSides/process_time", True), (PROGRAM, PROBE, "ProbeSum<Once>/process_time", False),
                (PROGRAM, PROBE, "ProbeSidesUnmarked/process_time", True)]
        counted, skipped, notes = bench_report.instruction_pass(jobs, workers=4, timeout=120, work_root=self.work.name)
        # Each benchmark that counts its sides in a process of its own.
        self.assertIn("in 3 processes", notes[0])
        candidate, reference = counted[(PROGRAM, "ProbeSides")]
        once = counted[(PROGRAM, "ProbeSum<Once>")]
        # The reference's dumps of an iteration add up to Once's loop; the work between the sides counts for
        # neither; the candidate's thread counts with it.
        self.assertAlmostEqual(reference / once, 1.0, delta=0.02)
        self.assertAlmostEqual(candidate / reference, 3.0, delta=0.06)
        self.assertIn("no work of one of its sides", skipped[(PROGRAM, "ProbeSidesUnmarked")])

    def test_SelfTimedCountersAreJudgedAndComparedOnTheirSides(self):
        Counter = bench_report.Counter
        goals = [Counter(PROGRAM, "ProbeSides", "cpu_ratio", "<=", 2.0, on="cpu", sides=True),
                 Counter(PROGRAM, "ProbeSidesUnmarked", "cpu_ratio", "<=", 2.0, on="cpu", sides=True)]
        results = {PROGRAM: {"ProbeSides": [{"cpu_ratio": 1.5}], "ProbeSidesUnmarked": [{"cpu_ratio": 1.5}]}}
        cases = [("both within the goal", (150, 100), True),
                 ("the counter within it, the instructions not", (300, 100), False)]
        for label, sides, holds in cases:
            rows = bench_report.judge(goals, results, False, {(PROGRAM, "ProbeSides"): sides},
                                      {(PROGRAM, "ProbeSidesUnmarked"): "no sides"})
            self.assertAlmostEqual(rows[0]["ratio_instructions"], sides[0] / sides[1], msg=label)
            self.assertEqual(rows[0]["holds"], holds, label)
            self.assertIsNone(rows[1]["ratio_instructions"], label)
            self.assertEqual(rows[1]["instructions_not_counted"], "no sides", label)
        # Two runs of the counted one compare on the instructions (the counter 1.5 against 3.0 differs, the
        # instructions agree); the uncounted one on its counter.
        rows = bench_report.judge(goals, results, False, {(PROGRAM, "ProbeSides"): (150, 100)}, {})
        other = [dict(rows[0], value=3.0, ratio_instructions=1.55), dict(rows[1], value=3.0)]
        path = os.path.join(self.work.name, "other.json")
        with open(path, "w") as f:
            bench_report.json.dump({"rows": other}, f)
        counts = bench_report.compare(rows, path)
        self.assertEqual(rows[0]["compared_on"], "ratio_instructions")
        self.assertTrue(rows[0]["agrees"])
        self.assertEqual(rows[1]["compared_on"], "value")
        self.assertEqual(counts["agree"], 1)
        self.assertEqual(counts["disagree"], 1)

    def test_CallgrindPassNamesWhatItCannotCount(self):
        cases = [("ProbeSumThreads/process_time/threads:2", "threads:2"),
                 ("ProbeSumNotThere", "did not run under callgrind")]
        counted, skipped, notes = run_pass([name for name, _ in cases], self.work.name)
        self.assertEqual(counted, {})
        for name, reason in cases:
            self.assertIn(reason, skipped[(PROGRAM, bench_report.normalise(name))], name)
        self.assertIn("0 benchmarks counted by callgrind, 2 not", notes[0])

    def test_WallJudgedBenchmarksRunAloneWithTheirPairs(self):
        Pair, Counter = bench_report.Pair, bench_report.Counter
        cases = [
            ("a wall pair takes a CPU pair's side along, and that pair's other side",
             [Pair("p", "A", "B", 2.0, on="wall"), Pair("p", "A", "C", 2.0), Pair("p", "D", "E", 2.0)],
             {"A", "B", "C"}),
            ("a wall counter takes its family's other arguments and their pairs",
             [Counter("p", "F/8", "latency_ms", "<=", 10), Pair("p", "F/16", "G/16", 1.5),
              Counter("p", "H", "bytes", "<=", 5, on="count")],
             {"F/8", "F/16", "G/16"}),
            ("the time a benchmark reports itself is a wall too",
             [Pair("p", "K", "L", 1.1, on="manual"), Pair("p", "M", "N", 1.1)], {"K", "L"}),
            ("a pair that needs cores of its own, with its family; not a pair without",
             [Pair("p", "P/threads:8", "Q/threads:8", 1.0, cores=8), Pair("p", "P/threads:1", "Q/threads:1", 1.0),
              Pair("p", "R", "S", 2.0)],
             {"P/threads:8", "Q/threads:8", "P/threads:1", "Q/threads:1"}),
            ("CPU time, counts and ratios measured inside run beside others",
             [Pair("p", "A", "B", 2.0), Counter("p", "C", "ratio", "<=", 2, on="cpu"),
              Counter("p", "D", "items", ">=", 1, on="count")],
             set()),
        ]
        for what, goals, alone in cases:
            self.assertEqual(bench_report.alone_names(goals), alone, what)
        live = [g for g in bench_report.GOALS if g.program == "live_chain_bench"]
        alone = bench_report.alone_names(live)
        self.assertIn("LiveChainTiles/48", alone)
        self.assertNotIn("LiveChainCpu", alone)
        self.assertNotIn("LiveChainReferenceCpu", alone)

    def test_GoalsNeedingMoreCoresThanTheRunHasAreShownNotJudged(self):
        Pair = bench_report.Pair
        goals = [Pair("p", "A/threads:8", "B/threads:8", 1.0, cores=8), Pair("p", "A/threads:1", "B/threads:1", 1.0)]
        reps = lambda cpu: [{"real_time": cpu, "cpu_time": cpu, "time_unit": "ns"}] * 3  # noqa: E731
        results = {"p": {"A/threads:8": reps(300), "B/threads:8": reps(100), "A/threads:1": reps(300),
                         "B/threads:1": reps(100)}}
        for cores, eight_threads in [(4, None), (8, False), (15, False)]:
            rows = bench_report.judge(goals, results, False, cores=cores)
            self.assertEqual(rows[0]["holds"], eight_threads, cores)
            self.assertAlmostEqual(rows[0]["ratio_cpu"], 3.0, msg=cores)
            self.assertEqual("not judged here" in rows[0]["note"], eight_threads is None, cores)
            # A goal that needs no cores of its own is judged on any run.
            self.assertIs(rows[1]["holds"], False, cores)

    def test_PairsWhoseThreadsWaitedForACoreAreShownNotJudged(self):
        Pair = bench_report.Pair
        goals = [Pair("p", "A/threads:8", "B/threads:8", 1.0, cores=8, busy=0.1)]

        def reps(cpu, waited):
            rep = {"real_time": cpu, "cpu_time": cpu, "time_unit": "ns"}
            if waited is not None:
                rep["runqueue_wait_share"] = waited
            return [rep] * 3

        # (candidate's CPU time, its threads' wait share, the reference's wait share, holds)
        cases = [(300, 0.02, 0.05, False), (50, 0.02, 0.05, True), (300, 0.02, 0.30, None), (300, 0.30, 0.02, None),
                 (50, 0.25, 0.25, None), (300, None, None, False)]
        for cpu, waited, reference_waited, held in cases:
            results = {"p": {"A/threads:8": reps(cpu, waited), "B/threads:8": reps(100, reference_waited)}}
            row = bench_report.judge(goals, results, False, cores=15)[0]
            what = (cpu, waited, reference_waited)
            self.assertIs(row["holds"], held, what)
            self.assertAlmostEqual(row["ratio_cpu"], cpu / 100, msg=what)
            self.assertEqual("not judged here" in row["note"], held is None, what)
            if held is None:
                self.assertIn("30%" if max(waited, reference_waited) == 0.30 else "25%", row["note"], what)

    def test_CountersMetWithLessWorkThanTheReferenceAreShownNotJudged(self):
        Counter = bench_report.Counter
        goals = [Counter("p", "A", "ratio", "<=", 1.05, on="cpu", cores=4,
                         work_done=("shown", ">=", 24, "a panel showed fewer pictures"))]
        # (the ratio, the work counter, holds): a ratio met while fewer pictures were shown is not judged, one
        # missed stays missed, and one without its work counter is not judged either.
        cases = [(0.11, 25, True), (0.11, 8.75, None), (1.26, 22, False), (1.26, 25, False), (0.97, None, None),
                 (0.97, -1, None)]
        for ratio, shown, held in cases:
            rep = {"real_time": 1, "cpu_time": 1, "time_unit": "ms", "ratio": ratio}
            if shown is not None:
                rep["shown"] = shown
            row = bench_report.judge(goals, {"p": {"A": [rep]}}, False, cores=4)[0]
            self.assertIs(row["holds"], held, (ratio, shown))
            self.assertEqual(row["value"], ratio)
            self.assertEqual("the work was not the reference's" in row["note"], held is None, (ratio, shown))

    def test_OnlyPairsWhoseCpuTimeIsNoisyAreCounted(self):
        Pair = bench_report.Pair
        goals = [Pair("p", "Steady", "SteadyRef", 2.0), Pair("p", "Noisy", "SteadyRef2", 2.0),
                 Pair("p", "Few", "FewRef", 2.0), Pair("p", "Kernel", "KernelRef", 2.0, uncounted="kernel work"),
                 Pair("p", "Wall", "WallRef", 2.0, on="wall")]
        reps = lambda *cpus: [{"real_time": c, "cpu_time": c, "time_unit": "ns"} for c in cpus]  # noqa: E731
        results = {"Steady": reps(100, 101, 102), "SteadyRef": reps(50, 50, 51), "Noisy": reps(100, 160, 120),
                   "SteadyRef2": reps(50, 51, 50), "Few": reps(100), "FewRef": reps(50, 50, 50),
                   "Kernel": reps(100, 300, 200), "KernelRef": reps(1, 1, 1), "Wall": reps(1, 9, 5),
                   "WallRef": reps(1, 1, 1)}
        wanted, steady = bench_report.counting_plan(goals, results)
        self.assertEqual(set(wanted), {"Noisy", "SteadyRef2", "Few", "FewRef"})
        self.assertIn("spread", wanted["Noisy"])
        self.assertIn("fewer than three", wanted["Few"])
        self.assertEqual(set(steady), {"Steady", "SteadyRef"})

    def test_PairsWhoseCpuFollowsTheLoadAreJudgedOnInstructions(self):
        Pair = bench_report.Pair
        follows = Pair("p", "A", "B", 2.0, cpu_follows_load="its caches")
        plain = Pair("p", "A", "B", 2.0)
        reps = lambda c: [{"real_time": c, "cpu_time": c, "time_unit": "ns"}] * 3  # noqa: E731
        # (what, goal, candidate's CPU time against the reference's 100, instructions or None, holds)
        cases = [("over on CPU, within on instructions", follows, 300, (150.0, 100.0), True),
                 ("within on CPU, over on instructions", follows, 100, (250.0, 100.0), False),
                 ("not counted: judged on CPU time", follows, 300, None, False),
                 ("not counted, within on CPU", follows, 150, None, True),
                 ("a plain pair needs both", plain, 300, (150.0, 100.0), False)]
        for what, goal, cpu, instructions, expected in cases:
            counted = {} if instructions is None else {("p", "A"): instructions[0], ("p", "B"): instructions[1]}
            uncounted = {("p", "A"): "timed out"} if instructions is None else {}
            rows = bench_report.judge([goal], {"p": {"A": reps(cpu), "B": reps(100)}}, False, counted, uncounted)
            self.assertIs(rows[0]["holds"], expected, what)
            self.assertAlmostEqual(rows[0]["ratio_cpu"], cpu / 100, msg=what)
            judged_on_instructions = goal is follows and instructions is not None
            self.assertEqual("CPU time not judged here (its caches)" in rows[0]["note"], judged_on_instructions, what)
            self.assertEqual(rows[0].get("cpu_not_judged") == "its caches", judged_on_instructions, what)
        # Counted however steady its CPU time was here, and before the doubtful ones.
        goals = [Pair("p", "Noisy", "NoisyRef", 2.0), Pair("p", "Follows", "FollowsRef", 2.0, cpu_follows_load="x")]
        steady = lambda c: [{"real_time": c, "cpu_time": c, "time_unit": "ns"}] * 3  # noqa: E731
        results = {"Noisy": reps(100) + [{"real_time": 190, "cpu_time": 190, "time_unit": "ns"}],
                   "NoisyRef": steady(100), "Follows": steady(150), "FollowsRef": steady(100)}
        wanted, steady_names = bench_report.counting_plan(goals, results)
        self.assertEqual(list(wanted)[:2], ["Follows", "FollowsRef"])
        self.assertEqual(set(wanted), {"Noisy", "NoisyRef", "Follows", "FollowsRef"})
        self.assertEqual(steady_names, {})
        # The table names a pair to be judged on instructions that the pass is told not to count.
        real_goals = bench_report.GOALS
        bench_report.GOALS = [Pair("timer_bench", "A", "B", 2.0, cpu_follows_load="x", uncounted="kernel")]
        try:
            self.assertTrue(any("judged on instructions" in p for p in bench_report.table_problems()))
        finally:
            bench_report.GOALS = real_goals

    def test_ProgramsKeepTheirCoresAndRepetitionsFollowTheirGoals(self):
        Pair, Counter, Program = bench_report.Pair, bench_report.Counter, bench_report.Program
        goals = [Counter("walls", "Tiles/8", "dropped", "==", 0), Pair("walls", "Cpu", "CpuRef", 1.05),
                 Pair("plain", "A", "B", 2.0), Pair("other", "C", "D", 2.0)]
        programs = [Program("walls", repetitions=5, alone_repetitions=3), Program("plain", repetitions=3),
                    Program("other")]
        shared = bench_report.Cores(2)
        calls, free_when_done = [], {}

        def fake_run(build, program, executable, names, use_instructions, label="", repetitions=None,
                     timings=None):
            calls.append((program.name, label.strip(), repetitions, shared.free))
            timings.append({"run": program.name + label, "wall_s": 1.0, "cpu_s": 2.0, "load": [0, 0]})
            reps = [{"real_time": 1, "cpu_time": 1, "time_unit": "ns", "dropped": 0}] * repetitions
            return {n: list(reps) for n in names}, []

        ran = {}
        real_run = bench_report.run_program
        bench_report.run_program = fake_run
        try:
            results, _ = bench_report.run_programs(
                "build", programs, goals, {p.name: p.name for p in programs}, False, [], 1, shared,
                program_done=lambda name, _: free_when_done.setdefault(name, shared.free),
                program_ran=lambda name, timings: ran.setdefault(name, []).extend(timings))
        finally:
            bench_report.run_program = real_run
        # (program, phase, repetitions, cores left to the instruction pass while it ran)
        self.assertEqual(calls, [("walls", "(alone)", 3, 0), ("walls", "(beside others)", 5, 1),
                                 ("plain", "(beside others)", 3, 1), ("other", "(beside others)", 5, 1)])
        # Between two programs beside others (their goals being judged) the core stays the programs'.
        self.assertEqual(free_when_done, {"walls": 1, "plain": 1, "other": 1})
        self.assertEqual(shared.free, 2)
        self.assertEqual(len(results["walls"]["Tiles/8"]), 3)
        self.assertEqual(len(results["walls"]["Cpu"]), 5)
        self.assertEqual([t["run"] for t in ran["walls"]], ["walls (alone)", "walls (beside others)"])
        live = next(p for p in bench_report.PROGRAMS if p.name == "live_chain_bench")
        self.assertEqual((live.alone_repetitions, live.repetitions), (3, 5))

    def test_WaitingProgramsRunBesideOthersOnNoCoreOfTheirOwn(self):
        import threading
        Pair, Counter, Program = bench_report.Pair, bench_report.Counter, bench_report.Program
        # A latency goal (wall) would have the machine to itself, but its program only waits.
        goals = [Counter("timers", "Late/50", "mean_late_us", "<=", 2000),
                 Counter("walls", "Tiles/8", "dropped", "==", 0), Pair("plain", "A", "B", 2.0)]
        programs = [Program("timers", repetitions=3, waits=True), Program("walls", alone_repetitions=2),
                    Program("plain", repetitions=4)]
        # One core, held by the program beside others: the waiting one needs none to run beside it.
        shared = bench_report.Cores(1)
        calls, met = [], {}
        started = {"timers": threading.Event(), "plain": threading.Event()}

        def fake_run(build, program, executable, names, use_instructions, label="", repetitions=None,
                     timings=None):
            calls.append((program.name, label.strip(), repetitions))
            if program.name in started:
                started[program.name].set()
                other = "plain" if program.name == "timers" else "timers"
                # Each waits for the other to have started: both run at once, or this records that they did not.
                met[program.name] = started[other].wait(60)
            reps = [{"real_time": 1, "cpu_time": 1, "time_unit": "ns", "dropped": 0, "mean_late_us": 5}] * repetitions
            return {n: list(reps) for n in names}, []

        real_run = bench_report.run_program
        bench_report.run_program = fake_run
        try:
            results, _ = bench_report.run_programs("build", programs, goals, {p.name: p.name for p in programs}, False,
                                                   [], 1, shared)
        finally:
            bench_report.run_program = real_run
        self.assertEqual(calls[0], ("walls", "(alone)", 2))
        self.assertEqual(set(calls[1:]), {("timers", "(beside others)", 3), ("plain", "(beside others)", 4)})
        self.assertEqual(met, {"timers": True, "plain": True})
        self.assertEqual(len(results["timers"]["Late/50"]), 3)
        self.assertEqual(shared.free, 1)
        timer = next(p for p in bench_report.PROGRAMS if p.name == "timer_bench")
        self.assertTrue(timer.waits)

    def test_ABenchmarkRunApartIsLeftOutOfTheRunOfItsFamily(self):
        import re
        runs = ["Search/5/process_time", "Search/50/iterations:1/process_time", "Load/50/process_time",
                "Load/8/process_time", "Other/process_time"]
        # (what, names of the run, families of which an argument runs apart, the runs it picks)
        cases = [("whole families", ["Search/5", "Load/50"], set(), runs[:4]),
                 ("the family with an argument apart: its names alone", ["Search/5", "Load/50"], {"Search"},
                  ["Search/5/process_time", "Load/50/process_time", "Load/8/process_time"])]
        for what, names, apart, picked in cases:
            pattern = re.compile(bench_report.names_filter(names, apart))
            self.assertEqual([r for r in runs if pattern.search(r)], picked, what)
        tree = next(p for p in bench_report.PROGRAMS if p.name == "tree_model_walk_bench")
        self.assertEqual(tree.alone, ["BM_DepthFirstSearchPerItem/50"])

    def test_APassAfterOneThatTookNoTimeSharesItsProcessEvenly(self):
        names = ["ProbeSum<Once>/process_time", "ProbeSum<Twice>/process_time"]
        # The last pass kept both at 0.0 s (its seconds are kept to a tenth): they share one process again.
        with open(os.path.join(self.work.name, "instruction-pass-seconds.json"), "w") as f:
            bench_report.json.dump({f"{PROGRAM} ProbeSum<Once>": 0.0, f"{PROGRAM} ProbeSum<Twice>": 0.0}, f)
        counted, skipped, notes = run_pass(names, self.work.name)
        self.assertEqual(skipped, {})
        self.assertIn((PROGRAM, "ProbeSum<Once>"), counted, notes)
        with open(os.path.join(self.work.name, "instruction-pass-seconds.json")) as f:
            taken = bench_report.json.load(f)
        self.assertEqual(taken[f"{PROGRAM} ProbeSum<Once>"], taken[f"{PROGRAM} ProbeSum<Twice>"])

    def test_ABenchmarkRunApartRunsInAsManyFreshProcessesAsItsProgramAsks(self):
        bench = os.path.join(self.work.name, "bench")
        os.mkdir(bench)
        os.symlink(os.path.abspath(PROBE), os.path.join(bench, PROGRAM))
        names = {"ProbeSumFixed/200000", "ProbeSum<Once>"}
        for processes in (1, 3):
            program = bench_report.Program("probe", repetitions=2, alone=["ProbeSumFixed/200000"],
                                           alone_processes=processes)
            timings = []
            results, notes = bench_report.run_program(self.work.name, program, PROGRAM, names, False,
                                                      timings=timings)
            # One sample of the first work of each fresh process; the rest once, with its own repetitions.
            self.assertEqual(len(results["ProbeSumFixed/200000"]), processes, notes)
            self.assertEqual(len(results["ProbeSum<Once>"]), 2, notes)
            self.assertEqual(len(timings), processes + 1)
        # Two benchmarks apart take turns, round by round, so that both sides of a pair see the same load.
        program = bench_report.Program("probe", repetitions=2, alone=["ProbeSumFixed/200000", "ProbeSum<Once>"],
                                       alone_processes=2)
        timings = []
        results, notes = bench_report.run_program(self.work.name, program, PROGRAM, names, False, timings=timings)
        self.assertEqual([t["run"] for t in timings],
                         ["probe ProbeSumFixed/200000 alone 1", "probe ProbeSum<Once> alone 1",
                          "probe ProbeSumFixed/200000 alone 2", "probe ProbeSum<Once> alone 2"])
        self.assertEqual(len(results["ProbeSum<Once>"]), 2, notes)

    def test_ProgramRunsGiveTheirOwnCpuSecondsAndEndAtTheirTimeout(self):
        busy = ("import time\nwhile time.process_time() < 0.3: pass\nprint('done')")
        # The CPU of a child of the program counts too.
        cases = [("itself", [sys.executable, "-c", busy]),
                 ("a child", ["sh", "-c", f'"{sys.executable}" -c "$0"; exit 3', busy])]
        for what, command in cases:
            done, cpu = bench_report.timed_run(command, 120, dict(os.environ))
            self.assertGreaterEqual(cpu, 0.3, what)
            self.assertEqual(done.stdout.strip(), "done", what)
        self.assertEqual(done.returncode, 3)
        done, cpu = bench_report.timed_run(["sh", "-c", "sleep 60 & wait"], 0.2, dict(os.environ))
        self.assertIsNone(done)

    def test_ReportWritesEachProgramsGoalsAsTheyAreJudged(self):
        Pair = bench_report.Pair
        goals = [Pair("p", "A", "B", 2.0), Pair("q", "C", "D", 2.0)]
        out = os.path.join(self.work.name, "report.json")
        report = bench_report.LiveReport(goals, False, out, {"cores": 4}, 4)
        reps = lambda c: [{"real_time": c, "cpu_time": c, "time_unit": "ns"}] * 3  # noqa: E731
        # The first program's goal is written while its instructions are still to be counted.
        report.program_done("p", {"A": reps(150), "B": reps(100)}, wanted={"A": "noisy", "B": "noisy"})
        with open(out) as f:
            first = bench_report.json.load(f)
        self.assertFalse(first["complete"])
        self.assertEqual([r["candidate"] for r in first["rows"]], ["A"])
        self.assertTrue(first["rows"][0]["instructions_pending"])
        # A stopped run keeps the first program's figures when the second is written.
        report.instructions_done([("p", "A"), ("p", "B")], {("p", "A"): 300.0, ("p", "B"): 100.0}, {})
        report.program_done("q", {"C": reps(100), "D": reps(100)})
        with open(out) as f:
            second = bench_report.json.load(f)
        rows = {r["candidate"]: r for r in second["rows"]}
        self.assertEqual(set(rows), {"A", "C"})
        self.assertAlmostEqual(rows["A"]["ratio_instructions"], 3.0)
        self.assertIs(rows["A"]["holds"], False)
        self.assertNotIn("instructions_pending", rows["A"])
        self.assertIs(rows["C"]["holds"], True)
        self.assertFalse(os.path.exists(out + ".part"))


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main()
