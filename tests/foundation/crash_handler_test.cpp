/*
 * Checks crash reporting on three levels: the mapping from signals to exception codes, the text
 * and files a handler produces inside the test process, and a helper program that crashes in a
 * child process. The in-process tests fill a CrashInfo by hand, format it, and split the text into
 * pieces that are compared by index, so the order of the label table is the order of the report.
 * The child tests pass the helper a temporary folder and judge it by its exit status and by what
 * it leaves there. They are skipped in sanitizer builds, which take over the fatal signals.
 */
#include "common/system/crash/crash_handler.h"

#include "common/platform/platform_crash.h"
#include "common/system/datetime/date_time.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/test_support.h"
#include "tests/foundation/time_zone_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

// Sanitizers install their own fatal-signal handlers; the crash tests run only without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VEXOR_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The feature test has an #if of its own because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check in the same expression.
#define VEXOR_SANITIZED_BUILD 1
#endif
#endif

using vexor::platform::CrashInfo;

namespace {

namespace fs = std::filesystem;

// Returns bare file names in sorted order, since a directory iterator promises no order and the
// tests index into the result. Everything in the folder is listed, so a count taken from it also
// notices stray files. A folder that does not exist makes the iterator throw.
std::vector<std::string> reportNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Never returns an empty vector: an empty text gives one empty piece, and a text without a line
// feed gives itself.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    // "a\nb\n" gives "a", "b" and "": a final empty piece shows that the last line was ended.
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find('\n', pos);
        // On the last round end is npos, and npos - pos is at least the length that remains, so
        // substr takes the rest of the text.
        out.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return out;
}

// Cuts the buffer to the length formatReport returns; otherwise the unused zero bytes would end up
// in the last piece and spoil the comparisons.
std::string report(const kova::CrashHandler& handler, const CrashInfo& info)
{
    std::string text(8192, '\0');
    text.resize(handler.formatReport(info, text.data(), text.size()));
    return text;
}

// The position in this table is the line index in the report: text[9] is the executable, text[10]
// the exception, text[12] the stack trace. The space after each colon belongs to the label.
const char* const kLabels[] = {
    "Major: ",        "Minor: ",    "Release: ",          "Build: ",      "Hash: ",      "Tag: ",
    "git_describe: ", "JOB_NAME: ", "JOB_BUILD_NUMBER: ", "Executable: ", "Exception: ", "ProcessAddress: ",
    "Stack_trace: "};

}  // namespace

// One row of the mapping table: the first three fields are the arguments, the last is the code
// they must give.
struct SignalCase {
    int signo;
    int code;
    bool stackGuard;
    uint32_t expected;
};

class CrashSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CrashSignals, MapToTheWindowsExceptionCodes)
{
    const SignalCase& c = GetParam();
    EXPECT_EQ(vexor::platform::exceptionCodeForSignal(c.signo, c.code, c.stackGuard), c.expected);
}

// The signal number alone does not decide the result. The four SIGFPE rows differ only in their
// code and give four different exceptions, while for SIGSEGV the row with the stack guard flag
// gives 0xC00000FD instead of 0xC0000005.
INSTANTIATE_TEST_SUITE_P(Table, CrashSignals,
                         ::testing::Values(SignalCase{SIGSEGV, SEGV_MAPERR, false, 0xC0000005u},
                                           SignalCase{SIGSEGV, SEGV_ACCERR, true, 0xC00000FDu},
                                           SignalCase{SIGBUS, BUS_ADRERR, false, 0xC0000006u},
                                           SignalCase{SIGILL, ILL_ILLOPN, false, 0xC000001Du},
                                           SignalCase{SIGTRAP, TRAP_BRKPT, false, 0x80000003u},
                                           SignalCase{SIGFPE, FPE_INTDIV, false, 0xC0000094u},
                                           SignalCase{SIGFPE, FPE_INTOVF, false, 0xC0000095u},
                                           SignalCase{SIGFPE, FPE_FLTDIV, false, 0xC000008Eu},
                                           SignalCase{SIGFPE, FPE_FLTINV, false, 0xC0000090u},
                                           SignalCase{SIGABRT, SI_TKILL, false, 0x40000015u}));

struct DescriptionCase {
    uint32_t code;
    // 0 yields "attempting to read from" and 1 "attempting to write to"; with -1 or 8 the clause
    // is left out. It also stays out for a stack overflow, whatever is set here.
    int accessKind;
    uintptr_t accessAddress;
    const char* expected;
};

class CrashReport_numbers : public ::testing::TestWithParam<DescriptionCase> {};

// Formats one hand-made crash and checks the whole report: the order of labels, the fixed values,
// and the shape of those that depend on the build or the process.
TEST_P(CrashReport_numbers, DescribesTheException)
{
    vexor::test::TempDir dir;
    const kova::CrashHandler handler(dir.path(), "/opt/vexor/VexorClient", "Client");
    // CrashInfo gets the frames as a pointer and a count, so this array has to outlive the call
    // that formats the report.
    const uintptr_t frames[] = {0x401a2b, 0x7f00c0de};
    CrashInfo info;
    info.exceptionCode = GetParam().code;
    info.exceptionAddress = 0x401a2b;
    info.accessKind = GetParam().accessKind;
    info.accessAddress = GetParam().accessAddress;
    info.frames = frames;
    info.frameCount = 2;
    const auto text = lines(report(handler, info));
    ASSERT_EQ(text.size(), 14u);  // 13 lines, each ended by a line feed
    EXPECT_EQ(text.back(), "");
    for (size_t i = 0; i < 13; ++i) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(text[i].rfind(kLabels[i], 0), 0u) << text[i];
    }
    EXPECT_EQ(text[10], std::string("Exception: ") + GetParam().expected);
    EXPECT_EQ(text[9], "Executable: VexorClient");
    // The first digit must not be zero, so neither a null address nor one padded with zeros
    // passes.
    EXPECT_TRUE(std::regex_match(text[11], std::regex("ProcessAddress: 0x[1-9a-f][0-9a-f]*"))) << text[11];
    // Every frame is followed by a space, the last one too.
    EXPECT_EQ(text[12], "Stack_trace: 0x401a2b 0x7f00c0de ");
    // Exactly 40 lowercase digits: an empty or shortened hash fails.
    EXPECT_TRUE(std::regex_match(text[4], std::regex("Hash: [0-9a-f]{40}"))) << text[4];
    EXPECT_TRUE(std::regex_match(text[0], std::regex("Major: [0-9]+"))) << text[0];
}

// Codes the report has no name for appear in decimal: 0xC0000006 as 3221225478 and 0x40000015 as
// 1073741845. The first row shows that access address 0 is printed as 0x0 and not treated as
// absent, and the last that an access kind other than 0 or 1 still leaves the exception name and
// address.
INSTANTIATE_TEST_SUITE_P(
    Codes, CrashReport_numbers,
    ::testing::Values(DescriptionCase{0xC0000005, 1, 0,
                                      "EXCEPTION_ACCESS_VIOLATION at address 0x401a2b, attempting to write to "
                                      "address 0x0"},
                      DescriptionCase{0xC0000005, 0, 0x10,
                                      "EXCEPTION_ACCESS_VIOLATION at address 0x401a2b, attempting to read "
                                      "from address 0x10"},
                      DescriptionCase{0xC0000006, 0, 0x7f0000001000,
                                      "3221225478 at address 0x401a2b, attempting to read from "
                                      "address 0x7f0000001000"},
                      DescriptionCase{0xC0000094, -1, 0, "EXCEPTION_INT_DIVIDE_BY_ZERO at address 0x401a2b"},
                      DescriptionCase{0xC00000FD, 1, 0x7ffc0000, "EXCEPTION_STACK_OVERFLOW at address 0x401a2b"},
                      DescriptionCase{0x80000003, -1, 0, "EXCEPTION_BREAKPOINT at address 0x401a2b"},
                      DescriptionCase{0x40000015, -1, 0, "1073741845 at address 0x401a2b"},
                      DescriptionCase{0xC0000005, 8, 0x10, "EXCEPTION_ACCESS_VIOLATION at address 0x401a2b"}));

// Both the backslash and the slash count as separators, whatever the platform, and a path with
// neither is used whole.
TEST(CrashReport, ExecutableIsTheTextAfterTheLastSeparator)
{
    vexor::test::TempDir dir;
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Vexor\\VexorClient.exe", "VexorClient.exe"},
        {"./VexorPlayer", "VexorPlayer"},
        {"VexorClient", "VexorClient"}};
    for (const auto& [path, name] : cases) {
        const kova::CrashHandler handler(dir.path(), path, "Client");
        EXPECT_EQ(lines(report(handler, CrashInfo{}))[9], std::string("Executable: ") + name);
    }
}

// The time in a file name counts whole seconds, so three quick reports usually want the same name.
// All three files must exist afterwards, each with its own exception address.
TEST(CrashReport, ReportsWithinOneSecondNeverReplaceEachOther)
{
    vexor::test::TempDir dir;
    const kova::CrashHandler handler(dir.path(), "VexorClient", "Client");
    const uintptr_t frames[] = {0x1234};
    for (uintptr_t i = 0; i < 3; ++i) {
        CrashInfo info;
        info.exceptionCode = 0xC0000005;
        info.exceptionAddress = 0x1000 + i;
        info.frames = frames;
        info.frameCount = 1;
        handler.writeReport(info);
    }
    const auto names = reportNamesIn(dir.path());
    ASSERT_EQ(names.size(), 3u);
    // The two-digit suffix is optional because the clock decides whether it is needed: a report
    // that falls into a new second gets a plain name.
    const std::regex name("CrashReportClient_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}(_[0-9]{2})?\\.rpt");
    std::vector<std::string> addresses;
    for (const auto& n : names) {
        EXPECT_TRUE(std::regex_match(n, name)) << n;
        // Using at() makes a report that is too short throw instead of reading past the end of the
        // vector.
        addresses.push_back(lines(vexor::test::readFile(dir.file(n))).at(10));
    }
    // Sorted so that the check does not depend on how suffixed and plain names are ordered.
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string>{"Exception: EXCEPTION_ACCESS_VIOLATION at address 0x1000",
                                                   "Exception: EXCEPTION_ACCESS_VIOLATION at address 0x1001",
                                                   "Exception: EXCEPTION_ACCESS_VIOLATION at address 0x1002"}));
    // A folder that does not exist receives nothing and is not created.
    const kova::CrashHandler nowhere(dir.file("missing"), "VexorClient", "Client");
    nowhere.writeReport(CrashInfo{});
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

// The filter is static and finds its handler through shared state: the one constructed last
// receives the crash, even while an older one is alive. The folders are declared outside the inner
// block so that they can be inspected after both handlers are gone.
TEST(CrashReport, OnlyTheCurrentHandlerWrites)
{
    vexor::test::TempDir first, second;
    {
        const kova::CrashHandler older(first.path(), "VexorClient", "Client");
        const kova::CrashHandler newer(second.path(), "VexorClient", "Player");
        // The result is 1 whether or not a handler exists, as the second call below shows, so it
        // does not tell whether a report was written.
        EXPECT_EQ(kova::CrashHandler::crashExceptionFilter(CrashInfo{}), 1);
    }
    EXPECT_TRUE(reportNamesIn(first.path()).empty());
    ASSERT_EQ(reportNamesIn(second.path()).size(), 1u);
    // The third constructor argument becomes part of the file name: "Player" gives the prefix
    // CrashReportPlayer_.
    EXPECT_EQ(reportNamesIn(second.path())[0].rfind("CrashReportPlayer_", 0), 0u);
    // No handler left: nothing is written.
    EXPECT_EQ(kova::CrashHandler::crashExceptionFilter(CrashInfo{}), 1);
    EXPECT_EQ(reportNamesIn(second.path()).size(), 1u);
}

// Keeps the zone object alive for the whole test body, so that the handler is constructed, and
// localtime_r called, while the zone is in place.
class CrashReportZone_numbers : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { zone_ = std::make_unique<vexor::test::ScopedTimeZone>(GetParam()); }
    void TearDown() override { zone_.reset(); }

private:
    std::unique_ptr<vexor::test::ScopedTimeZone> zone_;
};

// One handler, built at the start, must give the right local time for moments up to 700 days
// ahead. An offset from UTC taken once at construction would be wrong after the first clock
// change. The step of 25980 seconds gives 2328 stamps, and since it does not divide a day, the
// time of day keeps shifting.
TEST_P(CrashReportZone_numbers, TimeStampsAreLocalTimeAlsoAfterTheNextClockChanges)
{
    vexor::test::TempDir dir;
    const kova::CrashHandler handler(dir.path(), "VexorClient", "Client");
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Every 7 hours and 13 minutes over the next 700 days: crosses each change of the clocks.
    for (int64_t t = now; t < now + 700 * 86400; t += 7 * 3600 + 13 * 60) {
        // Exactly large enough: a stamp such as 2024-03-06_10-00-00 has 19 characters, and the
        // last byte holds the terminating zero.
        char stamp[20];
        handler.localTimeStamp(t, stamp);
        const time_t tt = static_cast<time_t>(t);
        std::tm fields{};
        ASSERT_TRUE(localtime_r(&tt, &fields));
        char expected[32];
        std::strftime(expected, sizeof expected, "%Y-%m-%d_%H-%M-%S", &fields);
        ASSERT_STREQ(stamp, expected) << t;
    }
}

// Berlin and Sydney change their clocks in opposite seasons, UTC never does, and St. John's has an
// offset that is not a whole number of hours.
INSTANTIATE_TEST_SUITE_P(Zones, CrashReportZone_numbers,
                         ::testing::Values("Europe/Berlin", "Australia/Sydney", "UTC", "America/St_Johns"));

// With 25 matching files the five lowest names go, so 2024-03-06 becomes the first one left. The
// Player file has an older date but does not match the pattern and must survive, which makes 21
// files in all.
TEST(CrashReport, PruningKeepsTheTwentyNewestByName)
{
    vexor::test::TempDir dir;
    const kova::CrashHandler handler(dir.path(), "VexorClient", "Client");
    // Counts down so that the highest name is written first. Pruning by file time would then tend
    // to keep the wrong files and be noticed.
    for (int i = 24; i >= 0; --i) {
        char name[64];
        std::snprintf(name, sizeof name, "CrashReportClient 2024-03-%02d.txt", i + 1);
        vexor::test::writeFile(dir.file(name), "x");
    }
    vexor::test::writeFile(dir.file("CrashReportPlayer 2024-01-01.txt"), "x");
    handler.pruneReports("CrashReportClient *.txt");
    const auto names = reportNamesIn(dir.path());
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names[0], "CrashReportClient 2024-03-06.txt");
    EXPECT_EQ(names[19], "CrashReportClient 2024-03-25.txt");
    EXPECT_EQ(names[20], "CrashReportPlayer 2024-01-01.txt");
}

namespace {

#ifdef VEXOR_SANITIZED_BUILD
// Has to be a macro: GTEST_SKIP returns from the function it is expanded in, which must be the
// test body itself.
#define SKIP_IN_SANITIZED_BUILD() GTEST_SKIP() << "the sanitizer handles fatal signals itself"
#else
// Expands to an empty expression so that the semicolon after the macro still ends a valid
// statement.
#define SKIP_IN_SANITIZED_BUILD() (void)0
#endif

// The environment variable wins. Without it the path is derived from the running test program:
// /b/tests/some_test leads to /b/bin/crash_helper. That relies on /proc, and read_symlink throws
// when the link cannot be read.
std::string helperPath()
{
    if (const char* bin = std::getenv("VEXOR_BINARY_DIR")) {
        return std::string(bin) + "/bin/crash_helper";
    }
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "crash_helper").string();
}

// The field how does double duty: it is the argument that tells the helper which crash to cause,
// and the source of the test's name.
struct CrashCase {
    const char* how;
    int signo;
    const char* exception;  // regex of the text after "Exception: "
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// CrashCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os)
{
    *os << c.how;
}

}  // namespace

// Runs the helper once per kind of crash, each time with an empty folder, so whatever is found
// there comes from that one run.
class CrashReportChild : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportChild, CrashLeavesOneReportWithItsFourteenLines)
{
    SKIP_IN_SANITIZED_BUILD();
    vexor::test::TempDir dir;
    const int status = kova::executeProcessAndWait(helperPath(), {dir.path(), GetParam().how});
    // A process ended by a signal is expected as 128 plus the signal number, so SIGSEGV, 11 on
    // Linux, gives 139. Writing the report must not change that status.
    ASSERT_EQ(status, 128 + GetParam().signo) << "helper " << helperPath();
    const auto names = reportNamesIn(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // No suffix is accepted here, since the first report in an empty folder has no name to avoid.
    EXPECT_TRUE(std::regex_match(
        names[0], std::regex("CrashReportClient_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.rpt")))
        << names[0];
    const auto text = lines(vexor::test::readFile(dir.file(names[0])));
    // 13 lines and the empty piece after the last line feed.
    ASSERT_EQ(text.size(), 14u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(text[i].rfind(kLabels[i], 0), 0u) << text[i];
    }
    EXPECT_EQ(text[9], "Executable: crash_helper");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text[10], m, std::regex(std::string("Exception: ") + GetParam().exception)))
        << text[10];
    EXPECT_TRUE(std::regex_match(text[11], std::regex("ProcessAddress: 0x[0-9a-f]+"))) << text[11];
    // At least two frames are required: a walk that stopped at the faulting function would fail.
    ASSERT_TRUE(std::regex_match(text[12], std::regex("Stack_trace: (0x[0-9a-f]+ ){2,}"))) << text[12];
    // The walk starts at the faulting instruction.
    const std::string at = text[10].substr(text[10].find(" at address ") + 12);
    // The label "Stack_trace: " is 13 characters long, so the first frame runs from there to the
    // next space. The address to compare follows the 12 characters of " at address " and ends at
    // the comma, or at the end of the line when there is no access clause.
    EXPECT_EQ(text[12].substr(13, text[12].find(' ', 13) - 13), at.substr(0, at.find(',')));
}

// Code addresses change with each build and load and are matched loosely, but the accessed
// addresses 0x0 and 0x10 are fixed by the helper's own accesses and must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReportChild,
    ::testing::Values(
        CrashCase{"write-null", SIGSEGV,
                  "EXCEPTION_ACCESS_VIOLATION at address 0x[0-9a-f]+, attempting to write to address 0x0"},
        CrashCase{"read-null", SIGSEGV,
                  "EXCEPTION_ACCESS_VIOLATION at address 0x[0-9a-f]+, attempting to read from address 0x10"},
        CrashCase{"div-zero", SIGFPE, "EXCEPTION_INT_DIVIDE_BY_ZERO at address 0x[0-9a-f]+"},
        CrashCase{"abort", SIGABRT, "1073741845 at address 0x[0-9a-f]+"},
        CrashCase{"trap", SIGILL, "EXCEPTION_ILLEGAL_INSTRUCTION at address 0x[0-9a-f]+"},
        CrashCase{"breakpoint", SIGTRAP, "EXCEPTION_BREAKPOINT at address 0x[0-9a-f]+"},
        CrashCase{"stack-overflow", SIGSEGV, "EXCEPTION_STACK_OVERFLOW at address 0x[0-9a-f]+"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) {
        std::string name = info.param.how;
        // Test names may not contain dashes, so "stack-overflow" becomes "stackoverflow".
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// Starts with 25 files, above the limit of 20, so that pruning would show as a lower count. The
// process must still die of its signal.
TEST(CrashReportChildOptions, NoCrashDumpWritesNothingAndPrunesNothing)
{
    SKIP_IN_SANITIZED_BUILD();
    vexor::test::TempDir dir;
    for (int i = 0; i < 25; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "CrashReportClient 2024-03-%02d.txt", i + 1);
        vexor::test::writeFile(dir.file(name), "x");
    }
    const int status = kova::executeProcessAndWait(helperPath(), {dir.path(), "write-null", "-nocrashdump"});
    EXPECT_EQ(status, 128 + SIGSEGV);
    const auto names = reportNamesIn(dir.path());
    EXPECT_EQ(names.size(), 25u);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".rpt") != std::string::npos; }),
              0);
}

// Each pattern has its own limit of 20. The groups start with different numbers of files, all
// above 20, so a limit applied to all of them together would give other counts.
TEST(CrashReportChildOptions, InstallPrunesOldReportsToTwentyPerPattern)
{
    SKIP_IN_SANITIZED_BUILD();
    vexor::test::TempDir dir;
    // The format must contain exactly one integer conversion; it receives 1 up to count.
    auto make = [&](const char* format, int count) {
        for (int i = 0; i < count; ++i) {
            char name[96];
            std::snprintf(name, sizeof name, format, i + 1);
            vexor::test::writeFile(dir.file(name), "x");
        }
    };
    make("CrashReportClient 2024-03-%02d.txt", 25);
    make("CrashReportClient 2024-03-%02d.dmp", 21);
    make("CrashReport 2024-03-%02d.txt", 22);
    make("CrashReportClient_2024-03-%02d_10-00-00.rpt", 23);
    make("CrashReportPlayer_2024-03-%02d_10-00-00.rpt", 24);
    // With "none" the helper ends normally, so the changes in the folder come from installing the
    // handler and not from a crash.
    ASSERT_EQ(kova::executeProcessAndWait(helperPath(), {dir.path(), "none"}), 0);
    const auto names = reportNamesIn(dir.path());
    auto count = [&](const std::regex& pattern) {
        return std::count_if(names.begin(), names.end(),
                             [&](const std::string& n) { return std::regex_match(n, pattern); });
    };
    EXPECT_EQ(count(std::regex("CrashReportClient .*\\.txt")), 20);
    EXPECT_EQ(count(std::regex("CrashReportClient .*\\.dmp")), 20);
    EXPECT_EQ(count(std::regex("CrashReport 2024.*\\.txt")), 20);
    EXPECT_EQ(count(std::regex("CrashReportClient_.*\\.rpt")), 20);
    // Another mode's reports are left alone.
    EXPECT_EQ(count(std::regex("CrashReportPlayer_.*\\.rpt")), 24);
    // The oldest went first.
    EXPECT_FALSE(fs::exists(dir.file("CrashReportClient_2024-03-03_10-00-00.rpt")));
    // Of 23 files the first three go, so 04 is the oldest left; of the 25 text files the first
    // five go, so 06 is.
    EXPECT_TRUE(fs::exists(dir.file("CrashReportClient_2024-03-04_10-00-00.rpt")));
    EXPECT_FALSE(fs::exists(dir.file("CrashReportClient 2024-03-05.txt")));
    EXPECT_TRUE(fs::exists(dir.file("CrashReportClient 2024-03-06.txt")));
}
