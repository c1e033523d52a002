// Export compression: the archiver's exact arguments (recorded by a script standing in for it), the real
// 7zz for whole-folder and per-entry archives with a password, and every way a run can go wrong (error
// status, failed test, full disk, killed archiver, stop): the source must stay whole and no archive may
// be left under its final name.
#include "common/recorded_video/export/export_compress_task.h"

#include "common/platform/platform_process.h"

#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kc = vms_common::kova_core_client;
namespace fs = std::filesystem;
using vexor::test::readFile;
using vexor::test::writeFile;

namespace {

struct ArchiverCall {
    std::vector<std::string> arguments;
    std::string input;
};

std::vector<ArchiverCall> readCalls(const std::string& log)
{
    std::vector<ArchiverCall> calls;
    std::istringstream in(readFile(log));
    std::string line;
    bool inInput = false;
    while (std::getline(in, line)) {
        if (line == "--call") {
            calls.emplace_back();
            inInput = false;
        } else if (line == "--stdin") {
            inInput = true;
        } else if (line == "--end") {
            inInput = false;
        } else if (!calls.empty()) {
            if (inInput) {
                calls.back().input += line + "\n";
            } else {
                calls.back().arguments.push_back(line);
            }
        }
    }
    return calls;
}

std::string makeScript(const std::string& path, const std::string& text)
{
    writeFile(path, text);
    chmod(path.c_str(), 0755);
    return path;
}

// Every file below a folder with its content, to show a folder is whole after a failed run.
std::map<std::string, std::string> folderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            contents[fs::relative(entry.path(), folder).string()] = readFile(entry.path().string());
        }
    }
    return contents;
}

// Names in the folder (not below it) that end with the suffix.
std::vector<std::string> namesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

class ExportCompress : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools_ = temp_.file("tools");
        fs::create_directories(tools_);
        exports_ = temp_.file("E");
        folder_ = exports_ + "/Export_1/";
        fs::create_directories(folder_ + "Store/KovaStore_001");
        writeFile(folder_ + "export.avi", std::string(3000, 'v'));
        writeFile(folder_ + "Store/KovaStore_001/blocks.index", "index");
        writeFile(folder_ + "notes.txt", "with blanks in it");
        task_.folder = folder_;
        task_.compressionFinished = [this] { ++finished_; };
        task_.compressionFailed = [this](int code) { failures_.push_back(code); };
    }

    int32_t runTask()
    {
        task_.pending = true;
        return task_.run();
    }

    // The archiver stand-in and where it writes its calls.
    // tests/data/client/recording_archiver.sh says what it records and how a test steers it.
    std::string recordingArchiver()
    {
        return makeScript(tools_ + "/7zz", readFile(vexor::test::dataDir() + "/client/recording_archiver.sh"));
    }
    std::string callLog() const { return tools_ + "/calls.log"; }

    // The source is whole and nothing named like an archive of it exists.
    void expectSourceKeptAndNoArchive(const std::map<std::string, std::string>& before)
    {
        EXPECT_EQ(folderContents(folder_), before);
        EXPECT_FALSE(fs::exists(exports_ + "/Export_1.zip"));
        EXPECT_TRUE(namesEndingWith(exports_, ".part").empty());
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(exports_)) {
            beside.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(beside, std::vector<std::string>{"Export_1"});
        EXPECT_EQ(finished_, 0);
        EXPECT_FALSE(task_.pending);
    }

    vexor::test::TempDir temp_;
    std::string tools_;
    std::string exports_;
    std::string folder_;
    kc::ExportCompressTask task_;
    int finished_ = 0;
    std::vector<int> failures_;
};

struct CompressArgumentCase {
    const char* name;
    std::string password;
    std::vector<std::string> flags;  // what stands between "a" and "-r"
    std::string input;
};

}  // namespace

TEST_F(ExportCompress, WholeFolderArgumentsAndPasswordOnStandardInput)
{
    const CompressArgumentCase cases[] = {
        {"no password", "", {}, ""},
        {"password with a blank and a quote", "a b\"c", {"-p"}, "a b\"c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove(callLog());
        finished_ = 0;
        failures_.clear();
        task_.archiverPath = recordingArchiver();
        task_.password = c.password;
        vexor::test::ScopedLogCapture log;

        EXPECT_EQ(runTask(), 0);

        const auto calls = readCalls(callLog());
        ASSERT_EQ(calls.size(), 2u);
        const auto& pack = calls[0].arguments;
        ASSERT_EQ(pack.size(), 5u + c.flags.size());
        EXPECT_EQ(pack[0], "a");
        for (std::size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(pack[1 + i], c.flags[i]);
        }
        const std::size_t k = 1 + c.flags.size();
        EXPECT_EQ(pack[k], "-r");
        EXPECT_EQ(pack[k + 1], "-tzip");
        // Written under a temporary name beside the final archive, then tested and renamed.
        const std::string partial = pack[k + 2];
        EXPECT_EQ(partial.rfind(exports_ + "/Export_1.zip.", 0), 0u) << partial;
        EXPECT_EQ(partial.substr(partial.size() - 5), ".part");
        EXPECT_EQ(pack[k + 3], folder_ + "*");
        EXPECT_EQ(calls[0].input, c.input);
        EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"t", "-spd", partial}));
        EXPECT_EQ(calls[1].input, c.input);

        EXPECT_TRUE(fs::exists(exports_ + "/Export_1.zip"));
        EXPECT_FALSE(fs::exists(partial));
        EXPECT_FALSE(fs::exists(folder_));
        EXPECT_EQ(finished_, 1);
        EXPECT_TRUE(failures_.empty());
        // Idle once the run ended: a stop afterwards (the export run's end checks for a running one) finds
        // nothing to stop, instead of logging a failed stop of an archiver long gone.
        EXPECT_EQ(task_.state, kc::ExportCompressTask::stateIdle);
        EXPECT_TRUE(log->contains("info", "ExportCompressFolder started command '" + task_.archiverPath + " r -tzip " +
                                              exports_ + "/Export_1.zip " + folder_ + "*'"));
        if (!c.password.empty()) {
            EXPECT_FALSE(log->contains(c.password));
        }
    }
}

TEST_F(ExportCompress, NotPendingDoesNothing)
{
    task_.archiverPath = recordingArchiver();
    EXPECT_EQ(task_.run(), 0);
    EXPECT_FALSE(fs::exists(callLog()));
    EXPECT_TRUE(fs::exists(folder_));
    EXPECT_EQ(finished_, 0);
}

// Each way the archiver can fail keeps the export and reports its code; the run never reports success.
TEST_F(ExportCompress, FailuresKeepTheSourceAndRemoveThePartialArchive)
{
    struct FailureCase {
        const char* name;
        std::map<std::string, std::string> archiverFiles;
        bool archiverMissing;
        bool archiverNotExecutable;
        int code;
        const char* logged;
    };
    const FailureCase cases[] = {
        {"archiver missing", {}, true, false, 1, "compress program does not exist at: "},
        {"archiver cannot start", {}, false, true, 2, "failed to start child process '"},
        {"archiver exits with an error", {{"exit-a", "2"}}, false, false, 3, "ended with exit status 2"},
        {"archiver warns", {{"exit-a", "1"}}, false, false, 3, "ended with exit status 1"},
        {"archive fails its test", {{"exit-t", "2"}}, false, false, 3, "failed with exit status 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        failures_.clear();
        finished_ = 0;
        const auto before = folderContents(folder_);
        fs::remove_all(tools_);
        fs::create_directories(tools_);
        task_.archiverPath = c.archiverMissing ? tools_ + "/7zz" : recordingArchiver();
        if (c.archiverNotExecutable) {
            chmod(task_.archiverPath.c_str(), 0644);
        }
        for (const auto& [name, content] : c.archiverFiles) {
            writeFile(tools_ + "/" + name, content);
        }
        vexor::test::ScopedLogCapture log;

        EXPECT_EQ(runTask(), -1);

        EXPECT_EQ(failures_, std::vector<int>{c.code});
        EXPECT_TRUE(task_.failed);
        EXPECT_EQ(task_.state, kc::ExportCompressTask::stateIdle);
        EXPECT_TRUE(log->contains("error", c.logged));
        expectSourceKeptAndNoArchive(before);
    }
}

// Per-entry mode packs the regular files it found before starting, each beside itself, and never an
// archive of its own run; folders stay.
TEST_F(ExportCompress, PerEntryPacksEachFileOnce)
{
    task_.archiverPath = recordingArchiver();
    task_.mode = 1;
    EXPECT_EQ(runTask(), 0);

    const auto calls = readCalls(callLog());
    std::vector<std::string> packed;
    for (const auto& call : calls) {
        if (call.arguments.at(0) == "a") {
            ASSERT_EQ(call.arguments.size(), 5u);
            EXPECT_EQ(call.arguments[1], "-tzip");
            EXPECT_EQ(call.arguments[2], "-spd");
            EXPECT_EQ(call.arguments[3].rfind(call.arguments[4] + ".zip.", 0), 0u);
            packed.push_back(call.arguments[4]);
        }
    }
    std::sort(packed.begin(), packed.end());
    EXPECT_EQ(packed, (std::vector<std::string>{folder_ + "export.avi", folder_ + "notes.txt"}));
    EXPECT_EQ(calls.size(), 4u);  // a and t for each file
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Store", "export.avi.zip", "notes.txt.zip"}));
    EXPECT_EQ(finished_, 1);
}

// A stop while the archiver runs: the archiver ends, its partial archive goes, the export stays, and the
// run reports the stop instead of success.
TEST_F(ExportCompress, StopKeepsTheSource)
{
    struct StopCase {
        const char* name;
        bool byStop;  // else the archiver is killed from outside
        int code;
        const char* logged;
    };
    const StopCase cases[] = {
        {"cancelCompression", true, 4, "succesfully stopped compress process"},
        {"kill -9 of the archiver", false, 3, "ended with exit status 137"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        failures_.clear();
        finished_ = 0;
        const auto before = folderContents(folder_);
        task_.archiverPath = recordingArchiver();
        const std::string fifo = tools_ + "/fifo";
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        vexor::test::ScopedLogCapture log;

        // Held open for reading and writing, so neither side blocks on opening it; the runner also writes
        // "ended" when the run is over, so a run that never starts the archiver cannot hang the test.
        const int fifoFd = open(fifo.c_str(), O_RDWR);
        ASSERT_GE(fifoFd, 0);
        int32_t result = 0;
        std::thread runner([&] {
            result = runTask();
            const char ended[] = "ended\n";
            EXPECT_EQ(write(fifoFd, ended, sizeof(ended) - 1), static_cast<ssize_t>(sizeof(ended) - 1));
        });
        std::string word;
        char ch = 0;
        while (read(fifoFd, &ch, 1) == 1 && ch != '\n') {
            word += ch;
        }
        if (word != "started") {
            runner.join();
            close(fifoFd);
            FAIL() << "the archiver did not start: " << word;
        }
        // The archiver can announce itself before the task has stored its process number (the spawn
        // returns after the child's exec): wait for the number, bounded, before stopping it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (task_.processId.load() <= 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        if (task_.processId.load() <= 0) {
            task_.cancelCompression();
            runner.join();
            close(fifoFd);
            FAIL() << "the archiver ran without a stored process number";
        }
        if (c.byStop) {
            task_.cancelCompression();
        } else {
            EXPECT_EQ(vexor::platform::killProcess(task_.processId), 0);
        }
        runner.join();
        close(fifoFd);

        EXPECT_EQ(result, -1);
        EXPECT_EQ(failures_, std::vector<int>{c.code});
        EXPECT_TRUE(log->contains("error", c.logged));
        EXPECT_EQ(task_.processId, 0);
        EXPECT_EQ(readCalls(callLog()).size(), 1u);  // nothing was tested or started after the stop
        expectSourceKeptAndNoArchive(before);
        fs::remove(fifo);
        fs::remove(callLog());
    }
}

// A folder text that names no folder, or the root, is never packed nor removed, in either mode.
TEST_F(ExportCompress, FolderThatIsNoFolderIsRefused)
{
    task_.archiverPath = recordingArchiver();
    for (const std::string& folder : {std::string(), std::string("/"), std::string("//"), temp_.file("missing/")}) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(folder + " mode " + std::to_string(mode));
            failures_.clear();
            task_.folder = folder;
            task_.mode = mode;
            vexor::test::ScopedLogCapture log;
            EXPECT_EQ(runTask(), -1);
            EXPECT_EQ(failures_, std::vector<int>{3});
            EXPECT_TRUE(log->contains("error", "compress folder does not exist: '" + folder + "'"));
        }
    }
    EXPECT_FALSE(fs::exists(callLog()));
    EXPECT_EQ(finished_, 0);
    EXPECT_TRUE(fs::exists(folder_ + "notes.txt"));
}

TEST_F(ExportCompress, StopWithoutArchiverRunningIsLogged)
{
    vexor::test::ScopedLogCapture log;
    task_.cancelCompression();
    EXPECT_TRUE(log->contains("error", "failed to stop compress process 3"));
    EXPECT_EQ(task_.state, kc::ExportCompressTask::stateIdle);
}

// ---- With Debian's 7zz

TEST_F(ExportCompress, RealArchiverWholeFolderWithPassword)
{
    VEXOR_REQUIRE_PROGRAM(sevenZip, "7zz");
    task_.archiverPath = sevenZip;
    task_.password = "pass word";
    EXPECT_EQ(runTask(), 0);
    EXPECT_EQ(finished_, 1);
    EXPECT_FALSE(fs::exists(folder_));
    const std::string zip = exports_ + "/Export_1.zip";
    ASSERT_TRUE(fs::exists(zip));
    EXPECT_TRUE(namesEndingWith(exports_, ".part").empty());

    int error = 0;
    const int good = vexor::platform::spawnProcessWithInput(sevenZip, {"t", zip}, "pass word\n", &error);
    EXPECT_EQ(vexor::platform::waitForProcess(good), 0);
    const int wrong = vexor::platform::spawnProcessWithInput(sevenZip, {"t", zip}, "password\n", &error);
    EXPECT_NE(vexor::platform::waitForProcess(wrong), 0);

    // The contents, unpacked: the folder's files with their paths below it.
    const std::string out = temp_.file("out");
    const int unpack =
        vexor::platform::spawnProcessWithInput(sevenZip, {"x", "-y", "-o" + out, zip}, "pass word\n", &error);
    EXPECT_EQ(vexor::platform::waitForProcess(unpack), 0);
    EXPECT_EQ(readFile(out + "/export.avi"), std::string(3000, 'v'));
    EXPECT_EQ(readFile(out + "/notes.txt"), "with blanks in it");
    EXPECT_EQ(readFile(out + "/Store/KovaStore_001/blocks.index"), "index");
}

TEST_F(ExportCompress, RealArchiverPerEntry)
{
    VEXOR_REQUIRE_PROGRAM(sevenZip, "7zz");
    writeFile(folder_ + "third file.jpg", "jpeg");
    task_.archiverPath = sevenZip;
    task_.mode = 1;
    EXPECT_EQ(runTask(), 0);
    EXPECT_EQ(finished_, 1);
    for (const char* name : {"export.avi", "notes.txt", "third file.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fs::exists(folder_ + name));
        const std::string zip = folder_ + name + ".zip";
        ASSERT_TRUE(fs::exists(zip));
        const std::string out = temp_.file(std::string("out-") + name);
        int error = 0;
        const int unpack = vexor::platform::spawnProcess(sevenZip, {"x", "-y", "-o" + out, zip}, &error);
        EXPECT_EQ(vexor::platform::waitForProcess(unpack), 0);
        EXPECT_TRUE(fs::exists(out + "/" + name));
    }
    EXPECT_EQ(namesEndingWith(folder_, ".zip").size(), 3u);
    EXPECT_TRUE(namesEndingWith(folder_, ".part").empty());
}

// A file name holding the archiver's wildcards is packed alone: "a*.txt" must not take "ab.txt" and
// "a1.txt" into its archive, and each of those gets its own.
TEST_F(ExportCompress, RealArchiverPerEntryTakesWildcardNamesLiterally)
{
    VEXOR_REQUIRE_PROGRAM(sevenZip, "7zz");
    const std::vector<std::string> names = {"a*.txt", "a?.txt", "ab.txt", "a1.txt"};
    for (const std::string& name : names) {
        writeFile(folder_ + name, name);
    }
    task_.archiverPath = sevenZip;
    task_.mode = 1;
    EXPECT_EQ(runTask(), 0);
    EXPECT_EQ(finished_, 1);
    for (size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        SCOPED_TRACE(name);
        const std::string out = temp_.file("wild-" + std::to_string(index));
        int error = 0;
        const int unpack =
            vexor::platform::spawnProcess(sevenZip, {"x", "-y", "-spd", "-o" + out, folder_ + name + ".zip"}, &error);
        ASSERT_EQ(vexor::platform::waitForProcess(unpack), 0);
        std::vector<std::string> unpacked;
        for (const auto& entry : fs::directory_iterator(out)) {
            unpacked.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(unpacked, std::vector<std::string>{name});
    }
}

// The archiver reads the password as one line from standard input: "first\nsecond" would lock the archive
// with "first" alone and report success, so any line break (and NUL, which it cannot take either) is
// refused before the archiver starts, and nothing is packed or removed.
TEST_F(ExportCompress, RealArchiverPasswordWithALineBreakIsRefused)
{
    VEXOR_REQUIRE_PROGRAM(sevenZip, "7zz");
    const auto before = folderContents(folder_);
    task_.archiverPath = sevenZip;
    for (const std::string& password :
         {std::string("first\nsecond"), std::string("trailing\n"), std::string("\nleading"),
          std::string("windows\r\nline"), std::string("carriage\rreturn"), std::string("nul\0byte", 8)}) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(password.size()) + " bytes, mode " + std::to_string(mode));
            failures_.clear();
            task_.password = password;
            task_.mode = mode;
            vexor::test::ScopedLogCapture log;
            EXPECT_EQ(runTask(), -1);
            EXPECT_EQ(failures_, std::vector<int>{3});
            EXPECT_TRUE(log->contains("error", "compress password refused: it holds a line break or NUL character, "
                                               "which the archiver cannot read"));
            expectSourceKeptAndNoArchive(before);
            EXPECT_TRUE(namesEndingWith(folder_, ".zip").empty());
        }
    }

    // The same folder with the password's first line alone packs: the refusal is the password's.
    failures_.clear();
    task_.password = "first";
    task_.mode = 0;
    EXPECT_EQ(runTask(), 0);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(fs::exists(exports_ + "/Export_1.zip"));
}

// A disk that fills while the archive is written (a file-size limit on the archiver): the partial archive
// goes and the export stays.
TEST_F(ExportCompress, RealArchiverFullDiskKeepsTheSource)
{
    VEXOR_REQUIRE_PROGRAM(sevenZip, "7zz");
    VEXOR_REQUIRE_PROGRAM(prlimit, "prlimit");
    std::mt19937 random(7);
    std::string noise(400000, '\0');
    for (char& ch : noise) {
        ch = static_cast<char>(random());
    }
    writeFile(folder_ + "export.avi", noise);
    const auto before = folderContents(folder_);
    task_.archiverPath = makeScript(tools_ + "/7zz-small-disk",
                                    "#!/bin/sh\nexec " + prlimit + " --fsize=65536 " + sevenZip + " \"$@\"\n");
    vexor::test::ScopedLogCapture log;

    EXPECT_EQ(runTask(), -1);
    EXPECT_EQ(failures_, std::vector<int>{3});
    expectSourceKeptAndNoArchive(before);
}
