// The COM registration check with a source of our own: the flow, the exact texts and the verdict file.
#include "client/app/com_registration_check.h"

#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the COM registration check against an in-memory set of registry keys instead of the real
// registry. Each flow test fills a FakeRegistrations, passes it with a command line to comRun, and
// then compares the returned code, the recorded message box and any verdict file. The switch
// parser hijackWarningFile is also called directly with hand-built argument arrays, and the last
// test swaps the fake for UserComRegistrations.
class FakeRegistrations : public IComRegistrationSource {
public:
    std::optional<std::string> keyDefaultValue(const std::string& keyPath) const override
    {
        asked.push_back(keyPath);
        const auto it = keys.find(keyPath);
        if (it == keys.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    // An absent key yields nullopt, while a key mapped to "" yields an empty string; the check
    // must tell these apart, since a registration without a default value still counts as a
    // finding.
    std::map<std::string, std::string> keys;
    // Mutable because the lookup that records into it is const. Paths stay in call order, repeats
    // included.
    mutable std::vector<std::string> asked;
};

struct Shown {
    int count = 0;
    std::string title;
    std::string text;
};

// The returned callback holds a reference, so the Shown must outlive it. A second box would
// overwrite title and text, and only count would reveal it.
ComMessageBox recorder(Shown& shown)
{
    return [&shown](const std::string& title, const std::string& text) {
        ++shown.count;
        shown.title = title;
        shown.text = text;
    };
}

int comRun(const std::vector<std::string>& args, const IComRegistrationSource& source, Shown& shown)
{
    // These pointers borrow from args, which outlives the call. No null entry ends the array, so
    // the check has to rely on the count passed with it.
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return checkComRegistrations(static_cast<int>(argv.size()), argv.data(), source, recorder(shown));
}

// Spelled out literally rather than built with comHijackMessage, so that a change of wording in
// the program fails a test.
const std::string kHead = "The following registry keys should not exist.\nThis might be an attempt to hijack "
                          "'VexorClient'.\nThe program will be stopped.\n\nPress <CTRL><C> to copy this message\n\n";

TEST(ComRegistrationCheck, CleanWithoutSwitchGoesOn)
{
    FakeRegistrations source;
    Shown shown;
    EXPECT_EQ(comRun({"VexorClient"}, source, shown), kComCheckClean);
    EXPECT_EQ(shown.count, 0);
    // Every class is looked at, in table order, below the user's hive.
    ASSERT_EQ(source.asked.size(), 10u);
    EXPECT_EQ(source.asked[0], "SOFTWARE\\Classes\\CLSID\\{33d9a762-90c8-11d0-bd43-00a0c911ce86}\\InProcServer32");
    EXPECT_EQ(source.asked[9], "SOFTWARE\\Classes\\CLSID\\{1f486a52-3cb1-48fd-8f50-b8dc300d9f9d}\\InProcServer32");
}

TEST(ComRegistrationCheck, CleanWithSwitchWritesTheVerdictExactly)
{
    vexor::test::TempDir dir;
    FakeRegistrations source;
    Shown shown;
    // The spaces show that the value is taken up to the end of the argument, and the "-m" before
    // it that the switch need not come first.
    const std::string file = dir.file("verdict with space.txt");
    EXPECT_EQ(comRun({"VexorClient", "-m", "--log-hijack-warning=" + file}, source, shown), kComCheckLogged);
    EXPECT_EQ(vexor::test::readFile(file), "No COM HiJack attempt detected");
    EXPECT_EQ(shown.count, 0);
}

// Classes 4 and 9 registered, one of them without a default value.
TEST(ComRegistrationCheck, FindingsAreShownInClassOrder)
{
    FakeRegistrations source;
    // The map sorts "4590..." before "bcde...", yet the expected text lists "bcde..." first, so
    // the order must come from the check's own class table and not from the source.
    source.keys[comInProcServerKey("4590f811-1d3a-11d0-891f-00aa004b2e24")] = "";
    source.keys[comInProcServerKey("bcde0395-e52f-467c-8e3d-c4579291692e")] = "C:\\Users\\x\\evil.dll";
    Shown shown;
    EXPECT_EQ(comRun({"VexorClient"}, source, shown), kComCheckFound);
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.title, "Possible COM Hijack attack");
    EXPECT_EQ(shown.text,
              kHead + "- Computer\\HKEY_CURRENT_USER\\SOFTWARE\\Classes\\CLSID\\{bcde0395-e52f-467c-8e3d-c4579291692e}"
                      "\\InProcServer32 = C:\\Users\\x\\evil.dll\n"
                      "- Computer\\HKEY_CURRENT_USER\\SOFTWARE\\Classes\\CLSID\\{4590f811-1d3a-11d0-891f-00aa004b2e24}"
                      "\\InProcServer32 = \n");
}

TEST(ComRegistrationCheck, FindingsGoToTheFileInsteadOfTheBox)
{
    vexor::test::TempDir dir;
    FakeRegistrations source;
    source.keys[comInProcServerKey("bcde0395-e52f-467c-8e3d-c4579291692e")] = "x.dll";
    Shown shown;
    const std::string file = dir.file("hj.txt");
    // A finding keeps its own result code even when it is written to a file; kComCheckLogged is
    // returned for a clean run with a written verdict.
    EXPECT_EQ(comRun({"VexorClient", "--log-hijack-warning=" + file}, source, shown), kComCheckFound);
    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(vexor::test::readFile(file),
              comHijackMessage({"Computer\\HKEY_CURRENT_USER\\" +
                                comInProcServerKey("bcde0395-e52f-467c-8e3d-c4579291692e") + " = x.dll"}));
}

TEST(ComRegistrationCheck, OnlyTheFirstSwitchCounts)
{
    vexor::test::TempDir dir;
    FakeRegistrations source;
    Shown shown;
    EXPECT_EQ(comRun({"VexorClient", "--log-hijack-warning=" + dir.file("a"), "--log-hijack-warning=" + dir.file("b")},
                     source, shown),
              kComCheckLogged);
    EXPECT_EQ(vexor::test::readFile(dir.file("a")), "No COM HiJack attempt detected");
    EXPECT_EQ(vexor::test::readFile(dir.file("b")), "");
}

struct SwitchCase {
    std::vector<std::string> argv;
    // The value expected after the first "=", or nullopt when no argument matches. For example,
    // "--log-hijack-warning===" gives "==".
    std::optional<std::string> file;
};

TEST(ComRegistrationCheck, SwitchPattern)
{
    const std::vector<SwitchCase> cases = {
        {{"VexorClient", "--log-hijack-warning="}, std::nullopt},  // needs one character at least
        {{"VexorClient", "--log-hijack-warning=a b"}, std::string("a b")},
        {{"--log-hijack-warning=/in/program/path"}, std::nullopt},  // the program path is not looked at
        {{"VexorClient", "x--log-hijack-warning=f"}, std::nullopt},
        {{"VexorClient", "--LOG-HIJACK-WARNING=f"}, std::nullopt},
        {{"VexorClient", "--log-hijack-warning==="}, std::string("==")},
    };
    for (const SwitchCase& c : cases) {
        std::vector<const char*> argv;
        for (const std::string& a : c.argv) {
            argv.push_back(a.c_str());
        }
        EXPECT_EQ(hijackWarningFile(static_cast<int>(argv.size()), argv.data()), c.file) << c.argv.back();
    }
}

// Start arguments may be of any length: 50,000 characters once overflowed the stack of the matcher.
TEST(ComRegistrationCheck_parser, LongSwitchValuesAreTakenWhole)
{
    for (const std::size_t length : {std::size_t{50000}, std::size_t{1000000}}) {
        const std::string value(length, 'f');
        const std::string argument = "--log-hijack-warning=" + value;
        const std::string other = "--" + std::string(length, 'x');
        const char* argv[] = {"VexorClient", other.c_str(), argument.c_str()};
        EXPECT_EQ(hijackWarningFile(3, argv), value) << length;
        // A trailing newline makes the whole argument fail to match; it is neither trimmed nor
        // kept as part of the file name.
        const std::string broken = argument + "\n";
        const char* brokenArgv[] = {"VexorClient", broken.c_str()};
        EXPECT_EQ(hijackWarningFile(2, brokenArgv), std::nullopt) << length;
    }
}

TEST(ComRegistrationCheck, UnopenableVerdictFileFallsBackToTheBox)
{
    FakeRegistrations source;
    Shown shown;
    // With no verdict written, the clean result is kComCheckClean, as if no switch had been given.
    EXPECT_EQ(comRun({"VexorClient", "--log-hijack-warning=/no/such/folder/f"}, source, shown), kComCheckClean);
    source.keys[comInProcServerKey("33d9a762-90c8-11d0-bd43-00a0c911ce86")] = "v";
    EXPECT_EQ(comRun({"VexorClient", "--log-hijack-warning=/no/such/folder/f"}, source, shown), kComCheckFound);
    // Both runs share this Shown, so a box from the clean run as well would make the count 2.
    EXPECT_EQ(shown.count, 1);
}

TEST(ComRegistrationCheck, ThisSystemHasNoUserRegistrations)
{
    UserComRegistrations source;
    EXPECT_TRUE(comHijackFindings(source).empty());
}

}  // namespace
