#include "common/system/datetime/date_time.h"
#include "common/system/logfiles/log_thread.h"
#include "common/system/logfiles/log_thread_sink.h"
#include "common/system/logfiles/log_thread_wrapper.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using vms_common::logger::LogChannelHandle;
using vms_common::logger::Logger;
using vms_common::logger::LogThread;

namespace {

namespace fs = std::filesystem;

const std::string kSeparator(80, '=');
const std::regex kStamp("^[0-9]{8} - [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} ");
// Every line the log files may hold: a message, a repetition line or a separator, after the stamp.
const std::regex kWellFormedLine(
    "^[0-9]{8} - [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} "
    "(\\([0-9a-f]{4,}\\) \\((DEBUG|INFO|WARNING|ERROR|CRITICAL)\\) .*|last message repeated [0-9]+ times|={80})$");

std::vector<std::string> sortedFiles(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix + " ", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a file without their "\r\n" ends; fails the test on a line that does not end so.
std::vector<std::string> fileLines(const std::string& path)
{
    const std::string content = vexor::test::readFile(path);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << path << ": unterminated last line: " << content.substr(pos);
            break;
        }
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// A line without its time stamp (checked); "" for a separator; the rest of the text otherwise.
std::string body(const std::string& line)
{
    std::smatch m;
    if (!std::regex_search(line, m, kStamp)) {
        ADD_FAILURE() << "no time stamp: " << line;
        return line;
    }
    return line.substr(m.length(0));
}

// "(LEVEL) message" of a message line (thread id dropped), the separator as "====", repetition lines as
// they are. Lines of the writer thread's own lifecycle are left out: they arrive whenever it starts.
std::vector<std::string> bodies(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string b = body(line);
        if (b == kSeparator) {
            out.push_back("====");
            continue;
        }
        const size_t close = b.find(") ");
        if (b.rfind("(", 0) == 0 && close != std::string::npos) {
            b = b.substr(close + 2);
        }
        if (b.find("Thread created: 'LogThread'") != std::string::npos) {
            continue;
        }
        out.push_back(b);
    }
    return out;
}

std::vector<std::string> channelBodies(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> all;
    for (const std::string& name : sortedFiles(folder, prefix)) {
        const auto b = bodies(fileLines(folder + "/" + name));
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

using Texts = std::vector<std::string>;

struct LogFilesTest : ::testing::Test {
    vexor::test::TempDir dir;
    Logger& logger = Logger::instance();

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
};

}  // namespace

TEST_F(LogFilesTest, FirstStartWritesSeparatorStartupAndRoutesEachKindToItsFiles)
{
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "vexorclient", "");
        logger.debugf("detail %d", 1);
        logger.infof("action %s", "done");
        logger.userf("%s;StopExport;Operator;Live", "admin");
        logger.critical("caught");
        logger.warning("skipped");
        logger.error("failed");
        logger.normalDebug("migrating");
    }
    const std::regex fileName("^vexorclient(-DEBUG|-USER)? [0-9]{8}-[0-9]{6}\\.txt$");
    std::set<std::string> prefixes;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::regex_match(name, fileName)) << name;
        prefixes.insert(name.substr(0, name.find(' ')));
    }
    EXPECT_EQ(prefixes, (std::set<std::string>{"vexorclient", "vexorclient-DEBUG", "vexorclient-USER"}));

    EXPECT_EQ(channelBodies(dir.path(), "vexorclient-DEBUG"),
              (Texts{"====", "(INFO)  startup", "(DEBUG) detail 1", "(INFO) action done",
                     "(INFO) admin;StopExport;Operator;Live", "(CRITICAL) caught", "(WARNING) skipped",
                     "(ERROR) failed", "(DEBUG) migrating", "===="}));
    EXPECT_EQ(channelBodies(dir.path(), "vexorclient"),
              (Texts{"====", "(INFO)  startup", "(INFO) action done", "(CRITICAL) caught", "(WARNING) skipped",
                     "(ERROR) failed", "(DEBUG) migrating", "===="}));
    EXPECT_EQ(channelBodies(dir.path(), "vexorclient-USER"),
              (Texts{"====", "(INFO)  startup", "(INFO) admin;StopExport;Operator;Live", "===="}));

    // The thread id of a message line is the logging thread's, in at least four hex digits.
    char thread[16];
    std::snprintf(thread, sizeof thread, "(%04x)", kova::currentThreadId());
    const auto normal = fileLines(path(sortedFiles(dir.path(), "vexorclient").at(0)));
    EXPECT_EQ(body(normal.at(2)), std::string(thread) + " (INFO) action done");
}

// A value from outside that holds a line break and a forged line does not become a line of its own in the
// main or the debug file: every line of both stays well formed, and the forged text is inside its warning.
TEST_F(LogFilesTest, AForgedLineInAValueStaysInsideItsOwnLine)
{
    const std::string user = "x\r\n20240101 - 00:00:00:000 (0001) (INFO) user admin logged in";
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "vexorclient", "");
        logger.warningf("API: authentication 1 of '%s' from host '%s' failed", user.c_str(), "10.0.0.9");
    }
    for (const std::string prefix : {"vexorclient", "vexorclient-DEBUG"}) {
        size_t forged = 0;
        for (const std::string& name : sortedFiles(dir.path(), prefix)) {
            for (const std::string& line : fileLines(path(name))) {
                EXPECT_TRUE(std::regex_match(line, kWellFormedLine)) << line;
                if (line.find("user admin logged in") != std::string::npos) {
                    ++forged;
                    EXPECT_NE(line.find("(WARNING) API: authentication 1 of 'x\\r\\n20240101"), std::string::npos)
                        << line;
                }
            }
        }
        EXPECT_EQ(forged, 1u) << prefix;
    }
}

TEST_F(LogFilesTest, RestartContinuesTheNewestFileAndWritesTheHeaderOnlyIntoNewFiles)
{
    vexor::test::writeFile(path("app 20200101-000000.txt"), "older\r\n");
    vexor::test::writeFile(path("app 20200102-000000.txt"), "newest\r\n");
    for (int run = 0; run < 2; ++run) {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "Vexor 1.0");
        logger.infof("run %d", run);
    }
    EXPECT_EQ(sortedFiles(dir.path(), "app"), (Texts{"app 20200101-000000.txt", "app 20200102-000000.txt"}));
    EXPECT_EQ(vexor::test::readFile(path("app 20200101-000000.txt")), "older\r\n");
    auto lines = fileLines(path("app 20200102-000000.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "newest");
    lines.erase(lines.begin());
    EXPECT_EQ(bodies(lines), (Texts{"====", "(INFO) Vexor 1.0 startup", "(INFO) run 0",
                                    "====", "====", "(INFO) Vexor 1.0 startup", "(INFO) run 1", "===="}));
    // A channel without files gets a new one, which starts with the header.
    const auto user = fileLines(path(sortedFiles(dir.path(), "app-USER").at(0)));
    ASSERT_GE(user.size(), 2u);
    EXPECT_EQ(body(user[0]), "Vexor 1.0");
    EXPECT_EQ(body(user[1]), kSeparator);
}

TEST_F(LogFilesTest, RepeatedTextsAreFoldedPerChannel)
{
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "");
        for (int i = 0; i < 102; ++i) {
            logger.info("same");
        }
        logger.info("different");
        for (int i = 0; i < 3; ++i) {
            logger.warning("again");
        }
        // The same text from another thread carries another thread id: not a repetition.
        std::thread other([&] { logger.warning("again"); });
        other.join();
        logger.error("last");
    }
    EXPECT_EQ(channelBodies(dir.path(), "app"),
              (Texts{"====", "(INFO)  startup", "(INFO) same", "last message repeated 100 times",
                     "last message repeated 1 times", "(INFO) different", "(WARNING) again",
                     "last message repeated 2 times", "(WARNING) again", "(ERROR) last", "===="}));
}

TEST_F(LogFilesTest, RotationKeepsTheNewFileAndNineOlderOnes)
{
    // Twelve older files; the newest is already over the limit, so the first line rotates.
    for (int i = 0; i < 12; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "app 20200101-0000%02d.txt", i);
        vexor::test::writeFile(path(name), std::string(i == 11 ? 3000 : 10, 'x'));
    }
    vexor::test::writeFile(path("app-x 20200101-000000.txt"), "another series\r\n");
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "", 2000);
    }
    const auto files = sortedFiles(dir.path(), "app");
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front(), "app 20200101-000003.txt");
    EXPECT_EQ(files[8], "app 20200101-000011.txt");
    EXPECT_TRUE(fs::exists(path("app-x 20200101-000000.txt")));
    EXPECT_EQ(bodies(fileLines(path(files.back()))), (Texts{"====", "(INFO)  startup", "===="}));
}

TEST_F(LogFilesTest, AFileAtExactlyTheLimitTakesOneMoreLineAndSameSecondRotationsKeepEveryFile)
{
    const std::string stampAndSeparator = "20230704 - 09:05:03:007 " + kSeparator + "\r\n";
    const std::string padding(100, '.');
    vms_common::logger::LogChannelTag tag;
    {
        LogThread writer;
        writer.setDirectory(dir.path());
        // The separator line alone fills the first file to the limit.
        writer.setMaxFileSize(static_cast<int64_t>(stampAndSeparator.size()));
        writer.addChannel(&tag, "chan", "", true);
        writer.enqueue("first", &tag);
        // Each of these is longer than the limit, so each starts a new file: several files are created
        // within the same second.
        for (int i = 0; i < 6; ++i) {
            writer.enqueue("line " + std::to_string(i) + padding, &tag);
        }
        writer.waitUntilWritten();
        writer.removeChannel(&tag);
    }
    const auto files = sortedFiles(dir.path(), "chan");
    ASSERT_EQ(files.size(), 7u);
    const std::regex name("^chan [0-9]{8}-[0-9]{6}(_[0-9]{2})?\\.txt$");
    for (const auto& f : files) {
        EXPECT_TRUE(std::regex_match(f, name)) << f;
    }
    EXPECT_EQ(bodies(fileLines(path(files[0]))), (Texts{"====", "first"}));
    for (int i = 0; i < 6; ++i) {
        const std::string line = "line " + std::to_string(i) + padding;
        const Texts expected = i == 5 ? Texts{line, "===="} : Texts{line};
        EXPECT_EQ(bodies(fileLines(path(files[i + 1]))), expected) << files[i + 1];
    }
}

TEST_F(LogFilesTest, ManyRotationsWithinASecondKeepTheNewestFiles)
{
    const std::string padding(100, '.');
    vms_common::logger::LogChannelTag tag;
    {
        LogThread writer;
        writer.setDirectory(dir.path());
        writer.setMaxFileSize(10);
        writer.addChannel(&tag, "chan", "", true);
        // Every line overfills its file, so each of the 25 lines starts a new one (mostly in one second).
        for (int i = 0; i < 25; ++i) {
            writer.enqueue("line " + std::to_string(i) + padding, &tag);
        }
        writer.waitUntilWritten();
        writer.removeChannel(&tag);
    }
    const auto files = sortedFiles(dir.path(), "chan");
    ASSERT_EQ(files.size(), 10u);
    // The ten newest lines, one per file, in the order of the file names.
    Texts lines;
    for (const std::string& file : files) {
        for (const std::string& text : bodies(fileLines(path(file)))) {
            lines.push_back(text);
        }
    }
    Texts expected;
    for (int i = 15; i < 25; ++i) {
        expected.push_back("line " + std::to_string(i) + padding);
    }
    expected.push_back("====");
    EXPECT_EQ(lines, expected);
}

TEST_F(LogFilesTest, ARepetitionOpenAtShutdownIsWrittenBeforeTheSeparator)
{
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "");
        for (int i = 0; i < 4; ++i) {
            logger.warning("disk almost full");
        }
    }
    EXPECT_EQ(channelBodies(dir.path(), "app"), (Texts{"====", "(INFO)  startup", "(WARNING) disk almost full",
                                                       "last message repeated 3 times", "===="}));
}

TEST_F(LogFilesTest, UnwritableFolderDropsLinesQuietly)
{
    {
        ryx::LogThreadWrapper writer;
        writer.start(path("missing/folder"), "app", "");
        logger.info("nowhere to go");
        logger.flush();
    }
    EXPECT_FALSE(fs::exists(path("missing")));
}

TEST_F(LogFilesTest, LinesQueuedJustBeforeShutdownAreWritten)
{
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "");
        for (int i = 0; i < 5000; ++i) {
            logger.infof("queued %d", i);
        }
    }
    const auto lines = channelBodies(dir.path(), "app");
    ASSERT_EQ(lines.size(), 5003u);
    EXPECT_EQ(lines[2], "(INFO) queued 0");
    EXPECT_EQ(lines[5001], "(INFO) queued 4999");
    EXPECT_EQ(lines.back(), "====");
}

TEST_F(LogFilesTest, FlushWaitsUntilEveryQueuedLineIsInTheFile)
{
    ryx::LogThreadWrapper writer;
    writer.start(dir.path(), "app", "");
    for (int i = 0; i < 2000; ++i) {
        logger.userf("audit %d", i);
    }
    logger.flush();
    const auto lines = channelBodies(dir.path(), "app-USER");
    ASSERT_EQ(lines.size(), 2002u);
    EXPECT_EQ(lines.back(), "(INFO) audit 1999");
}

TEST_F(LogFilesTest, StampIsTheLocalTimeOfTheWriteToTheMillisecond)
{
    // A zone with a quarter-hour offset, so that UTC or a whole-hour mix-up shows.
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    ::setenv("TZ", "Asia/Kathmandu", 1);
    ::tzset();
    std::string before;
    std::string after;
    std::vector<std::string> lines;
    {
        ryx::LogThreadWrapper writer;
        writer.start(dir.path(), "app", "");
        logger.flush();
        before = kova::TDateTime::now().format("yyyymmdd - hh:nn:ss:zzz");
        for (int i = 0; i < 3; ++i) {
            logger.userf("stamped %d", i);
            logger.flush();
        }
        after = kova::TDateTime::now().format("yyyymmdd - hh:nn:ss:zzz");
        lines = fileLines(path(sortedFiles(dir.path(), "app-USER").at(0)));
    }
    if (oldZone) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::string stamp = lines[i].substr(0, before.size());
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(lines[i].substr(before.size(), 2), " (");
    }
}

TEST(LogFilesStress, ThreadsWritingTensOfThousandsOfLinesLoseNone)
{
    vexor::test::TempDir dir;
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 10000;
    {
        ryx::LogThreadWrapper writer;
        // Small files, so that every channel rotates several times, yet all fit in the 10 kept files.
        writer.start(dir.path(), "vexorclient", "", 300000);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                Logger& logger = Logger::instance();
                for (int i = 0; i < kLinesPerThread; ++i) {
                    switch (i % 3) {
                    case 0:
                        logger.infof("thread %d line %d", t, i);
                        break;
                    case 1:
                        logger.debugf("thread %d line %d", t, i);
                        break;
                    default:
                        logger.userf("thread %d line %d", t, i);
                        break;
                    }
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
    }
    std::map<std::string, std::map<std::string, int>> seen;  // prefix -> "t i" -> count
    const std::regex messageLine("^\\(([0-9a-f]{4,})\\) \\((INFO|DEBUG)\\) thread ([0-9]) line ([0-9]+)$");
    for (const std::string prefix : {"vexorclient-DEBUG", "vexorclient", "vexorclient-USER"}) {
        const auto files = sortedFiles(dir.path(), prefix);
        EXPECT_GE(files.size(), prefix == "vexorclient-DEBUG" ? 3u : 2u) << prefix;
        EXPECT_LE(files.size(), 10u) << prefix;
        for (const auto& name : files) {
            const auto lines = fileLines(dir.path() + "/" + name);
            for (const auto& line : lines) {
                EXPECT_TRUE(std::regex_match(line, kWellFormedLine)) << name << ": " << line;
                std::smatch m;
                const std::string b = body(line);
                if (std::regex_match(b, m, messageLine)) {
                    ++seen[prefix][m[3].str() + " " + m[4].str()];
                }
            }
            // Each file but the newest was closed by a rotation.
            if (name == files.back()) {
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(body(lines.back()), kSeparator) << name;
            }
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesPerThread; ++i) {
            const std::string key = std::to_string(t) + " " + std::to_string(i);
            ASSERT_EQ(seen["vexorclient-DEBUG"][key], 1) << key;
            ASSERT_EQ(seen["vexorclient"][key], i % 3 == 0 ? 1 : 0) << key;
            ASSERT_EQ(seen["vexorclient-USER"][key], i % 3 == 2 ? 1 : 0) << key;
        }
    }
    EXPECT_EQ(seen["vexorclient-DEBUG"].size(), static_cast<size_t>(kThreads * kLinesPerThread));
}

namespace {

// Records what the sink asks of its writer.
class RecordingWriter : public vms_common::logger::ILogThread {
public:
    void setDirectory(const std::string& folder) override { calls.push_back("dir " + folder); }
    void addChannel(LogChannelHandle handle, const std::string& name, const std::string& header,
                    bool isDefault) override
    {
        names[handle] = name;
        calls.push_back("add " + name + " [" + header + "]" + (isDefault ? " default" : ""));
    }
    void removeChannel(LogChannelHandle handle) override { calls.push_back("remove " + names[handle]); }
    void enqueueDefault(const std::string& text) override { calls.push_back("default " + text); }
    void enqueue(const std::string& text, LogChannelHandle handle) override
    {
        calls.push_back(names[handle] + " " + text);
    }
    void log(const std::string& level, const std::string& text) override
    {
        calls.push_back("log " + level + " " + text);
    }
    void logTo(const std::string& level, const std::string& text, LogChannelHandle handle) override
    {
        calls.push_back(names[handle] + " " + level + " " + text);
    }
    void waitUntilWritten() override { calls.push_back("wait"); }

    std::map<LogChannelHandle, std::string> names;
    std::vector<std::string> calls;
};

}  // namespace

TEST(LogThreadSink, MapsKindsToLevelsAndChannelsInOrder)
{
    RecordingWriter writer;
    {
        vms_common::logger::LogThreadSink sink(writer);
        sink.configure("/logs", "vexorplayer", "hdr");
        sink.setUpChannels();
        sink.debug("d");
        sink.normalDebug("nd");
        sink.info("i");
        sink.warning("w");
        sink.error("e");
        sink.critical("c");
        sink.user("u");
        sink.writeDebugChannel("TRACE", "t");
        sink.write("INFO", "x", "OTHER");
        sink.flush();
    }
    EXPECT_EQ(writer.calls, (Texts{"dir /logs",
                                   "add vexorplayer-DEBUG [hdr] default",
                                   "add vexorplayer [hdr] default",
                                   "add vexorplayer-USER [hdr] default",
                                   "vexorplayer-DEBUG INFO hdr startup",
                                   "vexorplayer INFO hdr startup",
                                   "vexorplayer-USER INFO hdr startup",
                                   "vexorplayer-DEBUG DEBUG d",
                                   "vexorplayer DEBUG nd",
                                   "vexorplayer-DEBUG DEBUG nd",
                                   "vexorplayer INFO i",
                                   "vexorplayer-DEBUG INFO i",
                                   "vexorplayer WARNING w",
                                   "vexorplayer-DEBUG WARNING w",
                                   "vexorplayer ERROR e",
                                   "vexorplayer-DEBUG ERROR e",
                                   "vexorplayer CRITICAL c",
                                   "vexorplayer-DEBUG CRITICAL c",
                                   "vexorplayer-USER INFO u",
                                   "vexorplayer-DEBUG INFO u",
                                   "vexorplayer-DEBUG TRACE t",
                                   "log INFO x",
                                   "wait",
                                   "remove vexorplayer-DEBUG",
                                   "remove vexorplayer",
                                   "remove vexorplayer-USER"}));
}
