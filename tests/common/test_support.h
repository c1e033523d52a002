// Helpers shared by every test executable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::test {

// True when the tests run under CI (CI=true): a missing tool or peer then fails instead of skipping.
bool runningInCi();

// The folder of checked-in fixtures: VEXOR_TEST_DATA, else the source tree's "tests/data" as it was at
// build time.
std::string dataDir();

// Full path of a program on the PATH, or "" when it is not there.
std::string findProgram(const std::string& name);

// A fresh folder that is removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

// Whole content of a file ("" when it cannot be read) and a plain writer for fixtures.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// CPU seconds the calling thread has used: a time bound that a loaded machine does not break.
double threadCpuSeconds();

// How far the process's peak resident size rises over a stretch of code: made before it (the kernel's peak
// is reset to the present resident size through /proc/self/clear_refs), read after it. Other threads of the
// process count too.
class PeakResidentGrowth {
public:
    PeakResidentGrowth();

    // False when the peak could not be reset or the sizes not read.
    bool valid() const { return startKib_ > 0; }
    // KiB of the peak above the resident size at construction.
    long kib() const;

private:
    long startKib_ = -1;
};

// A file size limit for the test's own process (writes beyond it fail with EFBIG, as writes to a full disk
// fail with ENOSPC; SIGXFSZ ignored) for the life of the object. Child programs started meanwhile inherit it.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    uint64_t previousSoft_ = 0;
    uint64_t previousHard_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

// The processors of the calling thread's affinity mask, in number order; none when it cannot be read.
std::vector<int> allowedProcessors();

}  // namespace vexor::test

// Skips the test when the program is missing, or fails it under CI. Gives the program's full path.
#define VEXOR_REQUIRE_PROGRAM(var, name)                                                                               \
    std::string var = ::vexor::test::findProgram(name);                                                                \
    if (var.empty()) {                                                                                                 \
        if (::vexor::test::runningInCi()) {                                                                            \
            FAIL() << "required program missing: " << (name);                                                          \
        }                                                                                                              \
        GTEST_SKIP() << "program not installed: " << (name);                                                           \
    }
