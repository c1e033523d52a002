// The built program as the player of a received bundle whose recording holds a named pipe or a link where a
// file belongs: it opens the bundle without waiting on the pipe, says what it refused, and SIGTERM ends it
// in order within 3 s, whether it comes as soon as the program watches for it or once the bundle is open.
#include "tests/app/player_bundle.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using vexor::test::ChildEnd;
using vexor::test::ChildProgram;

// Logged once the program watches SIGTERM and SIGINT, right before its event loop runs.
constexpr char kReceivedReadyLine[] = "SIGTERM and SIGINT now go through the exit request";
constexpr char kReceivedEndLine[] = "Exiting with error: -2, Query end session";

std::string receivedProgramBinary()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/VexorClient";
}

// What stands in the recording's place, and when SIGTERM comes.
struct ReceivedExportCase {
    const char* name;
    // "blocks.index" of the device's store, or the suffix of its block's files.
    const char* file;
    bool link;
    // At once when the program watches for it, else once it said what it refused.
    bool atOnce;
};

void PrintTo(const ReceivedExportCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlayerReceivedExport : public ::testing::TestWithParam<ReceivedExportCase> {
protected:
    PlayerReceivedExport()
    {
        for (const char* sub : {"/config", "/data", "/cache", "/run", "/tmp"}) {
            fs::create_directories(home_.path() + sub);
            ::chmod((home_.path() + sub).c_str(), 0700);
        }
        fs::create_directories(log());
    }

    std::vector<std::string> environment() const
    {
        const std::string h = home_.path();
        std::vector<std::string> env{"HOME=" + h,
                                     "XDG_CONFIG_HOME=" + h + "/config",
                                     "XDG_DATA_HOME=" + h + "/data",
                                     "XDG_CACHE_HOME=" + h + "/cache",
                                     "XDG_RUNTIME_DIR=" + h + "/run",
                                     "TMPDIR=" + h + "/tmp",
                                     "QT_QPA_PLATFORM=offscreen",
                                     "PATH=/usr/bin:/bin",
                                     "LANG=C.UTF-8"};
        for (const char* name : {"TSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                env.push_back(std::string(name) + "=" + value);
            }
        }
        return env;
    }
    std::string log() const { return home_.path() + "/config/vexor/vexorplayer/log"; }

    vexor::test::TempDir home_;
};

TEST_P(PlayerReceivedExport, APipeInTheRecordingsPlaceHoldsNothingAndSigtermEndsThePlayer)
{
    const ReceivedExportCase& c = GetParam();
    vexor::test::TempDir folder;
    player_test::PlayerBundle bundle(folder.path());
    // The bundle's player is the built program.
    fs::remove(bundle.program());
    fs::create_symlink(receivedProgramBinary(), bundle.program());
    const std::string data = bundle.addExport("Export_20260214_101500", "Gate", 25, "");
    const std::string store = data + "/Store/KovaStore_001/";
    std::string target = store + c.file;
    if (std::string(c.file) != "blocks.index") {
        for (const auto& entry : fs::recursive_directory_iterator(store)) {
            const std::string path = entry.path().string();
            if (path.size() > std::string(c.file).size() &&
                path.compare(path.size() - std::string(c.file).size(), std::string::npos, c.file) == 0) {
                target = path;
            }
        }
    }
    ASSERT_TRUE(fs::is_regular_file(target)) << target;
    fs::remove(target);
    const std::string pipe = c.link ? folder.file("pipe") : target;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    if (c.link) {
        fs::create_symlink(pipe, target);
    }

    ChildProgram player(bundle.program(), {bundle.program()}, environment(), home_.path());
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(vexor::test::waitForTextInFolder(log(), "DEBUG", kReceivedReadyLine, seconds(60), 1))
        << player.output();
    if (!c.atOnce) {
        EXPECT_TRUE(vexor::test::waitForTextInFolder(log(), "DEBUG", target + " is refused", seconds(30), 1))
            << vexor::test::readFilesInFolder(log(), "DEBUG");
    }
    const auto signalled = std::chrono::steady_clock::now();
    player.sendSignal(SIGTERM);
    const ChildEnd end = player.wait(seconds(3));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_TRUE(end.ended) << "still running 3 s after SIGTERM";
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0);
    std::cout << c.name << ": ended " << took << " s after SIGTERM\n";
    const std::string written = vexor::test::readFilesInFolder(log(), "vexorplayer");
    EXPECT_NE(written.find(kReceivedEndLine), std::string::npos) << written;
    if (!c.atOnce) {
        // Without its index the recording is found by its files; without a block that can be read the
        // player says that nothing of the device can be read.
        EXPECT_EQ(written.find("no recording of device 1 can be read") != std::string::npos,
                  std::string(c.file) != "blocks.index")
            << written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerReceivedExport,
    ::testing::Values(ReceivedExportCase{"PipeAsBlocksIndex", "blocks.index", false, false},
                      ReceivedExportCase{"LinkToAPipeAsBlocksIndex", "blocks.index", true, false},
                      ReceivedExportCase{"PipeAsTheBlocksIndex", ".Video.index", false, false},
                      ReceivedExportCase{"LinkToAPipeAsTheBlocksData", ".Video.data", true, false},
                      ReceivedExportCase{"PipeAsBlocksIndexSigtermAtOnce", "blocks.index", false, true}),
    [](const ::testing::TestParamInfo<ReceivedExportCase>& info) { return std::string(info.param.name); });

}  // namespace
