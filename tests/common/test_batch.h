// Runs many cases of a test program in one process, for CTest, which still lists and reports every case
// as a test of its own.
//
// A process start of a screen test program costs about as much CPU time as most of its cases (the dynamic
// loader binds tens of thousands of symbols of some 200 shared libraries before main), so the test
// registration (cmake/VexorTestDiscovery.cmake) gives each program one CTest test per group of cases of
// one label set, the batch, which starts
//   <program> --vexor_case_batch=LIST --vexor_case_results=FOLDER --vexor_batch_name=NAME
// and runs the cases of LIST in one process; each case's own CTest test runs after it and reports, through
// tests/common/test_case_report.cpp, the case's output and verdict from FOLDER, or runs the case alone
// when the batch did not run in this CTest run or ended before the case started.
//
// In the batch:
// - the cases run in an order shuffled by a fixed seed: VEXOR_TEST_SEED, else kDefaultOrderSeed; the seed
//   is printed, so an order that fails is repeated with VEXOR_TEST_SEED=<seed>;
// - each case writes to a file of its own (its output as if it had run alone); the environment, working
//   folder, umask and C locale are put back after it. The HOME, XDG and TMPDIR folders are the process's,
//   as for cases run one by one in a process: what a process makes once (a cache of encoded test streams, a
//   settings folder found at the first use) must stay where the next case finds it;
// - a case running longer than VEXOR_CASE_TIMEOUT seconds (600 by default) ends the process, and is
//   reported as such; the cases after it run alone;
// - under the leak checker, a case that leaked ends the batch after it, so that its leak is named once.
// The program's exit status is 0 when every case was run to its verdict, whatever the verdicts: a case's
// failure is reported by the case's test. Failures outside any case (a suite's set-up, the leak checker at
// the end, a crash after the last case) fail the batch's test.
#pragma once

#include <string>

namespace vexor::test::batch {

constexpr unsigned kDefaultOrderSeed = 142;

struct BatchOptions {
    std::string listFile;
    std::string resultsFolder;
    std::string name;

    bool enabled() const { return !listFile.empty() && !resultsFolder.empty(); }
};

// Takes --vexor_case_batch=, --vexor_case_results= and --vexor_batch_name= out of argv.
BatchOptions takeBatchFlags(int& argc, char** argv);

// Runs the batch (after InitGoogleMock). Returns the program's exit status.
int runBatch(const BatchOptions& options);

}  // namespace vexor::test::batch
