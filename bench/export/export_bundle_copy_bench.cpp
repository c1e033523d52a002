// The player bundle's copy (step 3 of a native export): 400 files of about 300 MB together, copied one by one
// into the bundle's program folder with their modes. Reference: `cp -r` of the same folder on the same file
// system, a child process. Both report their CPU seconds as the benchmark's time (the calling thread's for
// the candidate, the child's user and system time for the reference), so the ratio holds on a busy
// machine; registered with MeasureProcessCPUTime too.
#include "client/export/controller/export_controller.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kBundleBenchFiles = 400;
constexpr size_t kBundleBenchFileBytes = 750 * 1024;  // 400 of them: about 300 MB

// The source folder, made once below the temp folder, and the folder both copies go to.
struct BundleBenchTree {
    std::string root;
    std::string source;
    std::string target;
    std::vector<std::string> sources;
    std::vector<std::string> targets;
};

const BundleBenchTree& bundleBenchTree()
{
    static const BundleBenchTree tree = [] {
        BundleBenchTree t;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/vexor-bundle-bench-XXXXXX";
        t.root = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        static std::string made;
        made = t.root;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        t.source = t.root + "/source/";
        t.target = t.root + "/target/";
        fs::create_directories(t.source);
        std::string bytes(kBundleBenchFileBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        for (int i = 0; i < kBundleBenchFiles; ++i) {
            const std::string name = "lib" + std::to_string(i) + ".so";
            std::ofstream(t.source + name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            t.sources.push_back(t.source + name);
            t.targets.push_back(name);
        }
        return t;
    }();
    return tree;
}

double bundleBenchThreadCpu()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double bundleBenchChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_BundleCopy(benchmark::State& state)
{
    const BundleBenchTree& tree = bundleBenchTree();
    for (auto _ : state) {
        fs::remove_all(tree.target);
        fs::create_directories(tree.target);
        const double before = bundleBenchThreadCpu();
        const bool copied = CtrlExport::copyBundleFiles(tree.sources, tree.targets, tree.target, nullptr);
        state.SetIterationTime(bundleBenchThreadCpu() - before);
        if (!copied) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBundleBenchFiles * static_cast<int64_t>(kBundleBenchFileBytes));
}

void BM_CpRecursive(benchmark::State& state)
{
    const BundleBenchTree& tree = bundleBenchTree();
    const std::string from = tree.source + ".";
    for (auto _ : state) {
        fs::remove_all(tree.target);
        fs::create_directories(tree.target);
        const double before = bundleBenchChildrenCpu();
        std::vector<char*> argv = {const_cast<char*>("cp"), const_cast<char*>("-r"), const_cast<char*>(from.c_str()),
                                   const_cast<char*>(tree.target.c_str()), nullptr};
        pid_t child = 0;
        int status = -1;
        if (posix_spawnp(&child, "cp", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        state.SetIterationTime(bundleBenchChildrenCpu() - before);
    }
    state.SetBytesProcessed(state.iterations() * kBundleBenchFiles * static_cast<int64_t>(kBundleBenchFileBytes));
}

BENCHMARK(BM_BundleCopy)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CpRecursive)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
