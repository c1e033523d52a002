#include "tests/common/test_batch.h"

#include "tests/common/test_batch_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXOR_TEST_BATCH_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VEXOR_TEST_BATCH_LEAK_CHECKS)
#define VEXOR_TEST_BATCH_LEAK_CHECKS 1
#endif
#ifdef VEXOR_TEST_BATCH_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace vexor::test::batch {

namespace {

namespace fs = std::filesystem;

// What the alarm handler writes before the process ends: made before the case starts (no allocation in a
// signal handler).
char batchTimeoutMessage[256];
size_t batchTimeoutMessageLength = 0;

extern "C" void batchCaseTimedOut(int)
{
    if (batchTimeoutMessageLength > 0) {
        const ssize_t written = write(STDERR_FILENO, batchTimeoutMessage, batchTimeoutMessageLength);
        (void)written;
    }
    _exit(124);
}

bool batchTakeFlag(const char* arg, const char* name, std::string& value)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') {
        return false;
    }
    value = arg + length + 1;
    return true;
}

unsigned batchOrderSeed()
{
    const char* text = std::getenv("VEXOR_TEST_SEED");
    if (text && *text) {
        char* end = nullptr;
        const unsigned long seed = std::strtoul(text, &end, 10);
        // GoogleTest takes seeds from 1 to 99999; 0 would mean "from the clock".
        if (end && *end == '\0' && seed >= 1 && seed <= 99999) {
            return static_cast<unsigned>(seed);
        }
        std::fprintf(stderr, "VEXOR_TEST_SEED=%s is not a seed from 1 to 99999; using %u\n", text, kDefaultOrderSeed);
    }
    return kDefaultOrderSeed;
}

int batchCaseTimeoutSeconds()
{
    const char* text = std::getenv("VEXOR_CASE_TIMEOUT");
    if (text && *text) {
        char* end = nullptr;
        const long seconds = std::strtol(text, &end, 10);
        if (end && *end == '\0' && seconds > 0 && seconds < 86400) {
            return static_cast<int>(seconds);
        }
    }
    return 600;
}

// Writes a file whole under a temporary name first, so that a reader never sees half of it.
bool batchWriteFileWhole(const std::string& path, const std::string& content)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

void batchRemoveTree(const std::string& path)
{
    std::error_code ec;
    // Tests may have made parts read-only; give write access back before removing.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec)) {
            chmod(it->path().c_str(), 0700);
        }
    }
    fs::remove_all(path, ec);
}

std::map<std::string, std::string> batchEnvironment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals) {
            variables.emplace(std::string(*entry, static_cast<size_t>(equals - *entry)), std::string(equals + 1));
        }
    }
    return variables;
}

long long batchCpuMilliseconds();

// What a case may change for the process and a fresh process would not show the next one: put back after
// every case.
class BatchProcessState {
public:
    BatchProcessState() : environment_(batchEnvironment()), umask_(::umask(0))
    {
        ::umask(umask_);
        std::error_code ec;
        folder_ = fs::current_path(ec).string();
        const char* locale = std::setlocale(LC_ALL, nullptr);
        locale_ = locale ? locale : "C";
    }

    void restore() const
    {
        const std::map<std::string, std::string> now = batchEnvironment();
        bool zoneChanged = false;
        for (const auto& [name, value] : now) {
            if (environment_.find(name) == environment_.end()) {
                unsetenv(name.c_str());
                zoneChanged = zoneChanged || name == "TZ";
            }
        }
        for (const auto& [name, value] : environment_) {
            const auto present = now.find(name);
            if (present == now.end() || present->second != value) {
                setenv(name.c_str(), value.c_str(), 1);
                zoneChanged = zoneChanged || name == "TZ";
            }
        }
        if (zoneChanged) {
            tzset();
        }
        ::umask(umask_);
        if (!folder_.empty() && chdir(folder_.c_str()) != 0) {
            std::fprintf(stderr, "cannot return to %s: %s\n", folder_.c_str(), std::strerror(errno));
        }
        std::setlocale(LC_ALL, locale_.c_str());
    }

private:
    std::map<std::string, std::string> environment_;
    mode_t umask_;
    std::string folder_;
    std::string locale_;
};

// Gives each case its own output file and folders, and leaves its verdict in the results folder.
class BatchCaseRecorder : public ::testing::EmptyTestEventListener {
public:
    BatchCaseRecorder(const BatchOptions& options, std::unordered_map<std::string, int> indexOf, unsigned seed)
        : options_(options), indexOf_(std::move(indexOf)), seed_(seed), timeoutSeconds_(batchCaseTimeoutSeconds()),
          savedOut_(dup(STDOUT_FILENO)), savedErr_(dup(STDERR_FILENO))
    {
    }

    ~BatchCaseRecorder() override
    {
        if (savedOut_ >= 0) {
            close(savedOut_);
        }
        if (savedErr_ >= 0) {
            close(savedErr_);
        }
    }

    // Cases that reached their verdict.
    size_t finished() const { return finished_; }

    void OnTestStart(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        const auto found = indexOf_.find(name);
        index_ = found == indexOf_.end() ? 0 : found->second;
        if (index_ == 0) {
            return;
        }
        ++started_;
        flushAll();
        const std::string outputPath = caseOutputFile(options_.resultsFolder, index_);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (output < 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", outputPath.c_str(), std::strerror(errno));
            index_ = 0;
            return;
        }
        const std::string header = "[ batch    ] case " + std::to_string(started_) + " of " +
                                   std::to_string(indexOf_.size()) + " of " + options_.name + ", order seed " +
                                   std::to_string(seed_) + " (VEXOR_TEST_SEED=" + std::to_string(seed_) +
                                   " ctest -R '" + options_.name + "' repeats the order)\n";
        const ssize_t written = write(output, header.data(), header.size());
        (void)written;
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close(output);

        start_ = std::chrono::steady_clock::now();
        startCpu_ = batchCpuMilliseconds();
        const int length = std::snprintf(batchTimeoutMessage, sizeof batchTimeoutMessage,
                                         "\n[ batch    ] %s ran longer than %d s (VEXOR_CASE_TIMEOUT): the batch's "
                                         "process ends here\n",
                                         name.size() < 150 ? name.c_str() : "the case", timeoutSeconds_);
        batchTimeoutMessageLength =
            length > 0 ? std::min(static_cast<size_t>(length), sizeof batchTimeoutMessage - 1) : 0;
        std::signal(SIGALRM, batchCaseTimedOut);
        alarm(static_cast<unsigned>(timeoutSeconds_));
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (index_ == 0) {
            return;
        }
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
        batchTimeoutMessageLength = 0;
        bool leaked = false;
#ifdef VEXOR_TEST_BATCH_LEAK_CHECKS
        leaked = __lsan_do_recoverable_leak_check() != 0;
        if (leaked) {
            std::fprintf(stderr, "[ batch    ] the case leaked (above); the batch's process ends after it\n");
        }
#endif
        flushAll();
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);

        const ::testing::TestResult& result = *info.result();
        const char* verdict = leaked || result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed";
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (!batchWriteFileWhole(caseVerdictFile(options_.resultsFolder, index_), std::string(verdict) + "\n")) {
            std::fprintf(stderr, "cannot write the verdict of %s\n", name.c_str());
        } else {
            ++finished_;
        }
        state_.restore();
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        // The CPU time beside the wall time tells a case that computes from one that waits.
        std::printf("[ batch    ] %s %s (%lld ms, %lld ms CPU)\n", name.c_str(), verdict,
                    static_cast<long long>(elapsed.count()), batchCpuMilliseconds() - startCpu_);
        std::fflush(stdout);
        index_ = 0;
        if (leaked) {
            _exit(1);
        }
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
    }

    const BatchOptions& options_;
    const std::unordered_map<std::string, int> indexOf_;
    const unsigned seed_;
    const int timeoutSeconds_;
    const int savedOut_;
    const int savedErr_;
    const BatchProcessState state_;
    int index_ = 0;
    size_t started_ = 0;
    size_t finished_ = 0;
    std::chrono::steady_clock::time_point start_;
    long long startCpu_ = 0;
};

// CPU time of this process and of its children that ended, in milliseconds.
long long batchCpuMilliseconds()
{
    long long total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        if (getrusage(who, &usage) == 0) {
            total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        }
    }
    return total;
}

bool batchFailedOutsideCases()
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (unit.ad_hoc_test_result().Failed()) {
        return true;
    }
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (unit.GetTestSuite(i)->ad_hoc_test_result().Failed()) {
            return true;
        }
    }
    return false;
}

}  // namespace

BatchOptions takeBatchFlags(int& argc, char** argv)
{
    BatchOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (batchTakeFlag(argv[i], "--vexor_case_batch", options.listFile) ||
            batchTakeFlag(argv[i], "--vexor_case_results", options.resultsFolder) ||
            batchTakeFlag(argv[i], "--vexor_batch_name", options.name)) {
            continue;
        }
        argv[kept++] = argv[i];
    }
    if (argc > 0) {
        argv[kept] = nullptr;
        argc = kept;
    }
    if (options.name.empty()) {
        options.name = options.listFile;
    }
    return options;
}

int runBatch(const BatchOptions& options)
{
    std::ifstream list(options.listFile);
    if (!list) {
        std::fprintf(stderr, "cannot read the batch's list %s\n", options.listFile.c_str());
        return 1;
    }
    std::unordered_map<std::string, int> indexOf;
    std::string filter;
    std::string line;
    int index = 0;
    while (std::getline(list, line)) {
        ++index;
        if (line.empty()) {
            continue;
        }
        indexOf.emplace(line, index);
        filter += filter.empty() ? line : ":" + line;
    }
    if (indexOf.empty()) {
        std::fprintf(stderr, "the batch's list %s names no case\n", options.listFile.c_str());
        return 1;
    }

    // The folder holds this run's results only: a case's test must never report an earlier run's.
    batchRemoveTree(options.resultsFolder);
    std::error_code ec;
    fs::create_directories(options.resultsFolder, ec);
    const std::string run = parentRunIdentity();
    if (ec || run.empty() || !batchWriteFileWhole(runFile(options.resultsFolder), run + "\n")) {
        std::fprintf(stderr, "cannot prepare the results folder %s\n", options.resultsFolder.c_str());
        return 1;
    }

    const unsigned seed = batchOrderSeed();
    GTEST_FLAG_SET(filter, filter);
    GTEST_FLAG_SET(shuffle, true);
    GTEST_FLAG_SET(random_seed, static_cast<int32_t>(seed));
    std::printf("[ batch    ] %s: %zu cases in one process, order seed %u (VEXOR_TEST_SEED=%u repeats the "
                "order)\n",
                options.name.c_str(), indexOf.size(), seed, seed);
    std::fflush(stdout);

    // The recorder comes before GoogleTest's printer, so that the printer's lines of a case go to the
    // case's file.
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    const size_t cases = indexOf.size();
    auto* recorder = new BatchCaseRecorder(options, std::move(indexOf), seed);
    listeners.Append(recorder);
    if (printer) {
        listeners.Append(printer);
    }
    // The cases' verdicts reach CTest through the recorder's files; the batch's own status only tells
    // whether every case reached one.
    const int verdicts = RUN_ALL_TESTS();
    static_cast<void>(verdicts);
    const size_t finished = recorder->finished();
    if (finished != cases) {
        std::fprintf(stderr, "[ batch    ] %zu of the %zu listed cases reached a verdict\n", finished, cases);
        return 1;
    }
    if (batchFailedOutsideCases()) {
        std::fprintf(stderr, "[ batch    ] a failure outside the cases (above)\n");
        return 1;
    }
    return 0;
}

}  // namespace vexor::test::batch
