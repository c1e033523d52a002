// Two programs started on one configuration folder write one log folder: each continues the newest file of a
// channel and rotates when its own count says the file is full, while the other still appends to it. Every
// line of both writers must be in the files, each whole and once.
#include "common/system/logfiles/log_thread_wrapper.h"
#include "common/system/logger/logger.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTwoWritersLines = 60000;

// The child's whole life: a writer on the folder (its first line written, so that the second writer
// continues the first one's file), ready told, then on the go its lines as fast as they come, and the
// writer's end.
[[noreturn]] void twoWritersChild(const std::string& folder, int writer, int readyPipe, int goPipe)
{
    {
        ryx::LogThreadWrapper log;
        // Files large enough that none is pruned, small enough that both writers rotate.
        log.start(folder, "vexorclient", "", 2000000);
        vms_common::logger::Logger& logger = vms_common::logger::Logger::instance();
        logger.infof("writer %d starts", writer);
        log.writer().waitUntilWritten();
        char go = 0;
        if (::write(readyPipe, "r", 1) != 1 || ::read(goPipe, &go, 1) != 1) {
            ::_exit(3);
        }
        for (int i = 0; i < kTwoWritersLines; ++i) {
            logger.infof("writer %d line %d", writer, i);
        }
    }
    ::_exit(0);
}

TEST(LogTwoWriters, TwoProgramsOnOneFolderLoseNoLineOfEither)
{
    vexor::test::TempDir dir;
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            twoWritersChild(dir.path(), writer, ready[1], go[0]);
        }
        children.push_back(child);
        char told = 0;
        ASSERT_EQ(::read(ready[0], &told, 1), 1) << "writer " << writer << " did not start";
    }
    // Both write at once.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (const int end : {ready[0], ready[1], go[0], go[1]}) {
        ::close(end);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::map<std::string, int> seen;
    const std::regex line("^[0-9]{8} - [0-9:]{12} \\([0-9a-f]+\\) \\(INFO\\) (writer [01] line [0-9]+)\r$");
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("vexorclient ", 0) != 0) {
            continue;
        }
        ++files;
        const std::string content = vexor::test::readFile(entry.path().string());
        size_t pos = 0;
        while (pos < content.size()) {
            const size_t end = std::min(content.find('\n', pos), content.size());
            std::smatch m;
            const std::string text = content.substr(pos, end - pos);
            if (std::regex_match(text, m, line)) {
                ++seen[m[1].str()];
            }
            pos = end + 1;
        }
    }
    EXPECT_LE(files, 10u);
    int missing = 0;
    int doubled = 0;
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kTwoWritersLines; ++i) {
            const auto found = seen.find("writer " + std::to_string(writer) + " line " + std::to_string(i));
            missing += found == seen.end() ? 1 : 0;
            doubled += found != seen.end() && found->second > 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(missing, 0) << "of " << 2 * kTwoWritersLines << " lines, in " << files << " files";
    EXPECT_EQ(doubled, 0);
}

// A disk that fills (a file size limit, which fails writes as a full disk does): the failure handler is told
// once, with the file and the error, while the writer goes on taking lines; lines written before stay whole,
// and once there is room again the lines reach the file again.
TEST(LogWriteFailure, AFullDiskIsToldOnceAndTheWriterGoesOn)
{
    vexor::test::TempDir dir;
    std::mutex mutex;
    std::condition_variable told;
    std::vector<std::pair<std::string, int>> failures;
    {
        ryx::LogThreadWrapper log;
        log.writer().setWriteFailureHandler([&](const std::string& path, int error) {
            std::lock_guard<std::mutex> lock(mutex);
            failures.emplace_back(path, error);
            told.notify_all();
        });
        log.start(dir.path(), "vexorclient", "");
        vms_common::logger::Logger& logger = vms_common::logger::Logger::instance();
        logger.info("before the disk fills");
        log.writer().waitUntilWritten();
        {
            const vexor::test::ScopedFileSizeLimit full(4096);
            for (int i = 0; i < 2000; ++i) {
                logger.infof("while the disk is full, line %d", i);
            }
            log.writer().waitUntilWritten();
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(told.wait_for(lock, std::chrono::seconds(30), [&] { return !failures.empty(); }));
        }
        logger.info("after the disk has room again");
        log.writer().waitUntilWritten();
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].second, EFBIG);
    // A file of one of the channels ("vexorclient ...", "vexorclient-DEBUG ...").
    EXPECT_EQ(failures[0].first.rfind(dir.path() + "/vexorclient", 0), 0u) << failures[0].first;
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("vexorclient ", 0) == 0) {
            all += vexor::test::readFile(entry.path().string());
        }
    }
    EXPECT_NE(all.find("(INFO) before the disk fills\r\n"), std::string::npos);
    EXPECT_NE(all.find("(INFO) after the disk has room again\r\n"), std::string::npos);
    // Whatever of the full disk's lines got in is whole.
    const std::regex fullLine("while the disk is full, line [0-9]+\r$");
    size_t pos = 0;
    while ((pos = all.find("while the disk is full", pos)) != std::string::npos) {
        const size_t end = all.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(all.substr(pos, end - pos), fullLine)) << all.substr(pos, end - pos);
        pos = end;
    }
}

}  // namespace
