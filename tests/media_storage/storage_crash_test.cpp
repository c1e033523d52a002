// A recording store survives its writer being killed at any moment and a disk that fills up: a helper
// program records deterministic frames (with roll-overs and deletions of old blocks) and is killed with
// SIGKILL again and again, runs under a file size limit or on a small file system. After each run the
// store is opened as the client opens it and checked: every listed block has its files, every index entry
// points at a complete record whose header matches, every frame read equals the one written. A bundle
// played with fewer rights plays and stays as it was.
#include "tests/common/test_support.h"
#include "tests/media_storage/storage_test_support.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vexor::test::PeerProcess;

std::string crashHelperPath()
{
    if (const char* bin = std::getenv("VEXOR_BINARY_DIR")) {
        return std::string(bin) + "/bin/storage_writer_helper";
    }
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "storage_writer_helper").string();
}

// One "frame <k> <code> <index error> <data error> <block id>" line of the helper; only whole lines count.
struct CrashFrameLine {
    long long frame = -1;
    int code = 0;
    int indexError = 0;
    int dataError = 0;
    unsigned long long block = 0;
};

std::vector<CrashFrameLine> crashFrameLines(const std::string& output)
{
    std::vector<CrashFrameLine> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) {
            // No line break: the read before the kill ended inside this line, whose rest was never read.
            break;
        }
        if (line.rfind("frame ", 0) != 0) {
            continue;
        }
        CrashFrameLine f;
        std::istringstream fields(line.substr(6));
        fields >> f.frame >> f.code >> f.indexError >> f.dataError >> f.block;
        lines.push_back(f);
    }
    return lines;
}

// The problems the helper's check prints, and the frames it found.
struct CrashCheck {
    std::vector<std::string> problems;
    long long frames = -1;
};

CrashCheck crashParseCheck(const std::string& output)
{
    CrashCheck check;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("problem: ", 0) == 0) {
            check.problems.push_back(line.substr(9));
        } else if (line.rfind("checked ", 0) == 0) {
            check.frames = std::atoll(line.c_str() + 8);
        }
    }
    return check;
}

std::string crashJoin(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// A folder directly below /tmp that every user may read and enter; removed with its content at the end.
struct CrashPublicDir {
    CrashPublicDir()
    {
        std::string name = "/tmp/vexor-bundle-XXXXXX";
        if (mkdtemp(name.data()) != nullptr && chmod(name.c_str(), 0755) == 0) {
            path = name;
        }
    }
    ~CrashPublicDir()
    {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
    CrashPublicDir(const CrashPublicDir&) = delete;
    CrashPublicDir& operator=(const CrashPublicDir&) = delete;
    std::string path;
};

class StorageCrash_slow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(helper_)) << helper_; }

    CrashCheck check(const std::string& store)
    {
        PeerProcess checker(helper_, {"check", store});
        EXPECT_TRUE(checker.started());
        EXPECT_NE(checker.waitForLine("checked ", 120s), "") << checker.output();
        return crashParseCheck(checker.output());
    }

    const std::string helper_ = crashHelperPath();
    vexor::test::TempDir dir_;
    const std::string store_ = dir_.path() + "/store";
    std::mt19937 random_{2023};
};

TEST_F(StorageCrash_slow, AWriterKilledAtAnyMomentLeavesAConsistentStore)
{
    long long lastChecked = 0;
    int deletions = 0;
    for (int round = 0; round < 40; ++round) {
        // Small blocks (a new one every 36 frames or so) of which only four are kept, so that kills land in
        // roll-overs and deletions too; every fourth run buffers its video as a recorder does.
        const std::string buffer = round % 4 == 3 ? "1" : "0";
        PeerProcess writer(helper_, {"record", store_, buffer, "300000", "4", "0"});
        ASSERT_TRUE(writer.started());
        const int frames = 1 + static_cast<int>(random_() % 300);
        for (int i = 0; i < frames; ++i) {
            ASSERT_NE(writer.waitForLine("frame ", 60s), "") << "the writer ended early in round " << round << "\n"
                                                             << writer.output();
        }
        ::kill(writer.pid(), SIGKILL);
        writer.stop();
        // A run goes on after the last frame the store holds; frames before the next key frame have no
        // block yet. From its first saved frame on, every write succeeds.
        bool recording = false;
        for (const CrashFrameLine& line : crashFrameLines(writer.output())) {
            recording = recording || line.code > 0;
            if (recording) {
                ASSERT_GT(line.code, 0) << "frame " << line.frame << " of round " << round;
            } else {
                ASSERT_EQ(line.code, -4) << "frame " << line.frame << " of round " << round;
            }
        }
        deletions += static_cast<int>(writer.output().find("deleted") != std::string::npos);

        const CrashCheck result = check(store_);
        ASSERT_TRUE(result.problems.empty()) << "after kill " << round << ":\n" << crashJoin(result.problems);
        ASSERT_GE(result.frames, 0);
        lastChecked = result.frames;
    }
    EXPECT_GT(lastChecked, 0);
    EXPECT_GT(deletions, 0) << "no run reached the deletion of old blocks";
}

// The one moment a kill -9 could leave a stream half made: after the first of its two files was created
// and before the second. The preloaded shim kills the writer exactly there, at the first audio stream of
// its recording; the store must still be whole (an index without entries is an empty stream), and the
// recording goes on in the next run.
TEST_F(StorageCrash_slow, AKillBetweenAStreamsTwoFilesLeavesAnEmptyStream)
{
    ASSERT_TRUE(fs::exists(VEXOR_KILL_SHIM)) << VEXOR_KILL_SHIM;
    {
        PeerProcess writer(helper_, {"record", store_, "0", "300000", "4", "300"},
                           {std::string("LD_PRELOAD=") + VEXOR_KILL_SHIM, "VEXOR_KILL_AT_SECOND_FILE=Audio"});
        ASSERT_TRUE(writer.started());
        // Never printed: the helper ends, killed at the audio stream's second file, before it is done.
        EXPECT_EQ(writer.waitForLine("done", 60s), "") << writer.output();
    }
    // The window was hit: one file of an audio pair lies there without the other.
    int lone = 0;
    for (const auto& entry : fs::recursive_directory_iterator(store_)) {
        const std::string path = entry.path().string();
        for (const auto& [own, other] : {std::pair<std::string, std::string>{".Audio.index", ".Audio.data"},
                                         std::pair<std::string, std::string>{".Audio.data", ".Audio.index"}}) {
            if (path.size() > own.size() && path.compare(path.size() - own.size(), own.size(), own) == 0 &&
                !fs::exists(path.substr(0, path.size() - own.size()) + other)) {
                ++lone;
            }
        }
    }
    EXPECT_EQ(lone, 1);
    const CrashCheck first = check(store_);
    EXPECT_TRUE(first.problems.empty()) << crashJoin(first.problems);
    EXPECT_GT(first.frames, 0);

    PeerProcess again(helper_, {"record", store_, "0", "300000", "4", "100"});
    ASSERT_TRUE(again.started());
    ASSERT_NE(again.waitForLine("done", 60s), "") << again.output();
    again.stop();
    const CrashCheck second = check(store_);
    EXPECT_TRUE(second.problems.empty()) << crashJoin(second.problems);
    EXPECT_GT(second.frames, first.frames);
}

TEST_F(StorageCrash_slow, AFileSizeLimitFailsWritesWithEfbigAndRecordingGoesOnInANewBlock)
{
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    // Each video data file would grow past 64 KiB before its block ends; the limit stops it at 40,000
    // bytes, again in every block.
    PeerProcess writer(prlimit, {"--fsize=40000", helper_, "record", store_, "0", "300000", "1000", "600"});
    ASSERT_TRUE(writer.started());
    ASSERT_NE(writer.waitForLine("done", 120s), "") << writer.output();
    const std::vector<CrashFrameLine> lines = crashFrameLines(writer.output());
    ASSERT_EQ(lines.size(), 600u);
    int failures = 0;
    unsigned long long block = 0;
    long long failedAt = -1;
    for (const CrashFrameLine& line : lines) {
        if (line.code == -1) {
            EXPECT_TRUE(line.dataError == EFBIG || line.indexError == EFBIG) << "frame " << line.frame;
            EXPECT_EQ(line.block, 0u) << "a failed write ends the block";
            EXPECT_EQ(failedAt, -1) << "frame " << line.frame << " failed again before a new block";
            failedAt = line.frame;
            ++failures;
        } else if (line.code > 0) {
            if (failedAt >= 0) {
                EXPECT_GT(line.block, block) << "frame " << line.frame << " after a failure is not in a new block";
                EXPECT_EQ(line.frame % 10, 0) << "the new block starts at a key frame";
                EXPECT_LE(line.frame - failedAt, 10);
            }
            EXPECT_NE(line.block, 0u);
            block = line.block;
            failedAt = -1;
        } else {
            EXPECT_EQ(line.code, -4) << "frame " << line.frame;
            EXPECT_GE(failedAt, 0) << "frame " << line.frame << " refused without a failure";
        }
    }
    EXPECT_GE(failures, 10);

    const CrashCheck result = check(store_);
    EXPECT_TRUE(result.problems.empty()) << crashJoin(result.problems);
    EXPECT_GT(result.frames, 300);
}

TEST_F(StorageCrash_slow, AFullFileSystemFailsWritesWithEnospcAndRecordingResumesWhenRoomReturns)
{
    VEXOR_REQUIRE_PROGRAM(unshare, "unshare");
    // A 1 MiB file system of its own, most of it taken by a filler file that the helper deletes after the
    // third failed write; the check runs in the same namespace, where the mount is seen.
    const std::string mountPoint = dir_.path() + "/small";
    fs::create_directory(mountPoint);
    const std::string script = "mount -t tmpfs -o size=1m tmpfs \"$1\" || exit 3\n"
                               "head -c 800000 /dev/zero > \"$1/filler\" || exit 3\n"
                               "\"$2\" fulldisk \"$1/store\" \"$1/filler\" 200\n"
                               "\"$2\" check \"$1/store\"\n";
    PeerProcess run(unshare, {"-rm", "/bin/sh", "-c", script, "sh", mountPoint, helper_});
    ASSERT_TRUE(run.started());
    ASSERT_NE(run.waitForLine("checked ", 120s), "") << run.output();
    const std::string output = run.output();
    const size_t room = output.find("\nroom\n");
    ASSERT_NE(room, std::string::npos) << output;

    const std::vector<CrashFrameLine> before = crashFrameLines(output.substr(0, room));
    const std::vector<CrashFrameLine> after = crashFrameLines(output.substr(room));
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), 200u);
    int noSpace = 0;
    unsigned long long lastBlock = 0;
    for (const CrashFrameLine& line : before) {
        if (line.code == -1) {
            EXPECT_TRUE(line.dataError == ENOSPC || line.indexError == ENOSPC) << "frame " << line.frame;
            ++noSpace;
        } else if (line.code > 0) {
            lastBlock = line.block;
        } else {
            // A new block whose record no longer fits, and the frames without a block after it.
            EXPECT_TRUE(line.code == -8 || line.code == -4) << "frame " << line.frame << " code " << line.code;
        }
    }
    EXPECT_GE(noSpace, 1) << output.substr(0, room);
    int saved = 0;
    for (const CrashFrameLine& line : after) {
        if (line.code > 0) {
            EXPECT_GT(line.block, lastBlock) << "frame " << line.frame << " is not in a new block";
            ++saved;
        } else {
            EXPECT_EQ(line.code, -4) << "frame " << line.frame;
            EXPECT_EQ(saved, 0) << "frame " << line.frame << " refused after recording resumed";
        }
    }
    EXPECT_GE(saved, 190) << "at most the frames up to the next key frame are refused";

    const CrashCheck result = crashParseCheck(output.substr(room));
    EXPECT_TRUE(result.problems.empty()) << crashJoin(result.problems);
    EXPECT_GE(result.frames, saved);
}

TEST_F(StorageCrash_slow, ABundlePlayedWithoutWriteRightsPlaysAndStaysUnchanged)
{
    VEXOR_REQUIRE_PROGRAM(setpriv, "setpriv");
    // The test's own temporary folder is private; the bundle goes where an unprivileged user reaches it.
    CrashPublicDir bundle;
    ASSERT_FALSE(bundle.path.empty());
    const std::string store = bundle.path + "/store";
    {
        PeerProcess writer(helper_, {"record", store, "0", "300000", "1000", "250"});
        ASSERT_TRUE(writer.started());
        ASSERT_NE(writer.waitForLine("done", 60s), "") << writer.output();
    }
    const CrashCheck written = check(store);
    ASSERT_TRUE(written.problems.empty()) << crashJoin(written.problems);
    ASSERT_EQ(written.frames, 250);
    const auto files = vexor::test::storage::treeContents(store);
    ASSERT_GT(files.size(), 8u);

    // The player runs as nobody in a folder it may not write to either.
    const std::string script =
        "cd \"$1\" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$2\" play \"$3\"";
    PeerProcess player("/bin/sh", {"-c", script, "sh", bundle.path, helper_, store});
    ASSERT_TRUE(player.started());
    EXPECT_NE(player.waitForLine("played 250", 60s), "") << player.output();

    EXPECT_EQ(vexor::test::storage::treeContents(store), files);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bundle.path)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"store"}) << "the player made an image store";
}

}  // namespace
