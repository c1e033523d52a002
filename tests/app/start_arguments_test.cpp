// The client's command line as start-up reads it: a table of command lines and what each gives.
#include "client/app/start_arguments.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One command line and the result expected for it. Rows are filled by position, and neighbouring
// fields share a type (three ports, three strings, three flags), so a swapped pair compiles and
// shows up only as a failing case.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> argv;  // argv[0] first
    int commandPort;
    int listenPort;
    int httpPort;
    std::string configDir;
    std::string host;
    std::string decoder;
    bool crashReports;
    bool multiple;
    bool player;
    // Only the number of warnings. Their wording is checked in the separate tests further down.
    size_t warnings;
};

// The folders that exist as far as these tests are concerned. The scan asks a predicate, so no
// real file system is touched, and the match is on the exact text: "/tmp/" would not be found.
const std::set<std::string> kArgumentFolders = {"/srv/cfg", "/tmp"};

// Turns a list of strings into the count and pointer array that main() receives and scans it with
// the folder set above.
StartArguments argumentsScan(const std::vector<std::string>& argv)
{
    // The pointers borrow the strings' own buffers, so argv has to live until the scan returns. No
    // null entry is added after the last one, which means the count alone marks the end.
    std::vector<const char*> pointers;
    for (const std::string& a : argv) {
        pointers.push_back(a.c_str());
    }
    return scanStartArguments(static_cast<int>(pointers.size()), pointers.data(),
                              [](const std::string& f) { return kArgumentFolders.count(f) > 0; });
}

// Empty because it only ties the parameter type to the suite. TEST_P and the instantiation below
// must both use this exact name, or the cases would not be run.
class StartArgumentsTable_parser_numbers : public ::testing::TestWithParam<ArgumentCase> {};

// Uses EXPECT throughout, so one run reports every field that differs in a case and not just the
// first.
TEST_P(StartArgumentsTable_parser_numbers, Scan)
{
    const ArgumentCase& c = GetParam();
    const StartArguments a = argumentsScan(c.argv);
    EXPECT_EQ(a.commandPort, c.commandPort);
    EXPECT_EQ(a.listenPort, c.listenPort);
    EXPECT_EQ(a.httpPort, c.httpPort);
    EXPECT_EQ(a.configDir, c.configDir);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.videoDecoderType, c.decoder);
    EXPECT_EQ(a.crashReports, c.crashReports);
    EXPECT_EQ(a.multipleInstances, c.multiple);
    EXPECT_EQ(a.playerMode, c.player);
    EXPECT_EQ(a.warnings.size(), c.warnings);
}

// The usual argv[0]. It contains neither "vexormode=player" nor "host=", which matters because the
// scan finds those words anywhere in an argument, the program path included for the player word.
const std::string kArgumentsProgram = "/opt/vexor/VexorClient";

// A port value may be hexadecimal (0x1F90 = 4096 + 3840 + 144 = 8080), and blanks before it and
// text after it are passed over ("  8081xyz" gives 8081). A value option consumes the next
// argument whatever it looks like: "-commandPort -m" keeps 51410, adds one warning and leaves the
// switch off. As the last argument it is ignored without a warning. A missing configuration folder
// adds no warning either. The lambda names each test after its row, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartArgumentsTable_parser_numbers,
    ::testing::Values(
        ArgumentCase{"Defaults", {kArgumentsProgram}, 51410, 51413, 51400, "", "", "", true, false, false, 0},
        ArgumentCase{"AllValues",
                     {kArgumentsProgram, "-commandPort", "1000", "-listenPort", "2000", "-httpPort", "3000",
                      "-configdir", "/srv/cfg", "-videodecodertype", "vaapi", "-nocrashdump", "-m", "host=10.0.0.5"},
                     1000,
                     2000,
                     3000,
                     "/srv/cfg",
                     "10.0.0.5",
                     "vaapi",
                     false,
                     true,
                     false,
                     0},
        ArgumentCase{"ValueOptionLastIsIgnored",
                     {kArgumentsProgram, "-commandPort"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"LettersKeepTheDefault",
                     {kArgumentsProgram, "-commandPort", "abc"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     1},
        ArgumentCase{"HexadecimalPort",
                     {kArgumentsProgram, "-listenPort", "0x1F90"},
                     51410,
                     8080,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"BlanksAndTrailingText",
                     {kArgumentsProgram, "-httpPort", "  8081xyz"},
                     51410,
                     51413,
                     8081,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"PortValueIsNotAnOption",
                     {kArgumentsProgram, "-commandPort", "-m"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     1},
        // The decoder value is taken and skipped: "-m" after it is its value, not the switch.
        ArgumentCase{"DecoderValueIsNotAnOption",
                     {kArgumentsProgram, "-videodecodertype", "-m"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "-m",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"DecoderLastIsIgnored",
                     {kArgumentsProgram, "-videodecodertype"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"ConfigValueIsNotExamined",
                     {kArgumentsProgram, "-configdir", "/tmp", "-m"},
                     51410,
                     51413,
                     51400,
                     "/tmp",
                     "",
                     "",
                     true,
                     true,
                     false,
                     0},
        ArgumentCase{"MissingFolderIsDropped",
                     {kArgumentsProgram, "-configdir", "/no/such"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"LaterFolderWins",
                     {kArgumentsProgram, "-configdir", "/tmp", "-configdir", "/srv/cfg"},
                     51410,
                     51413,
                     51400,
                     "/srv/cfg",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"PlayerWordAnywhere",
                     {kArgumentsProgram, "--vexormode=player--"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     true,
                     0},
        ArgumentCase{"PlayerWordInTheProgramPath",
                     {"/x/vexormode=player/VexorClient"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     true,
                     0},
        ArgumentCase{"HostAnywhereTakesTheTextAfterIt",
                     {kArgumentsProgram, "xhost=cam.local"},
                     51410,
                     51413,
                     51400,
                     "",
                     "cam.local",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"LaterHostWins",
                     {kArgumentsProgram, "host=a", "host=b"},
                     51410,
                     51413,
                     51400,
                     "",
                     "b",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"MatchingIsCaseSensitive",
                     {kArgumentsProgram, "-M", "-NoCrashDump", "VEXORMODE=PLAYER", "HOST=x"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0},
        ArgumentCase{"WholeArgumentsOnly",
                     {kArgumentsProgram, "-mx", "-nocrashdumps", "-commandPort=5"},
                     51410,
                     51413,
                     51400,
                     "",
                     "",
                     "",
                     true,
                     false,
                     false,
                     0}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// Missing configuration folders are collected in a list of their own, in the order given, and not
// among the warnings.
TEST(StartArguments_parser, EachMissingFolderIsReported)
{
    const StartArguments a =
        argumentsScan({kArgumentsProgram, "-configdir", "/no/one", "-configdir", "/tmp", "-configdir", "/no/two"});
    // "/tmp" was accepted in the middle, but the missing folder after it wins and leaves the value
    // empty. A later bad folder does not fall back to an earlier good one.
    EXPECT_EQ(a.configDir, "");
    EXPECT_EQ(a.missingConfigDirs, (std::vector<std::string>{"/no/one", "/no/two"}));
}

// The table only counts this warning; here its content matters: the option, the rejected text and
// the port that stays in force.
TEST(StartArguments_parser, BadPortIsReportedWithItsValue)
{
    const StartArguments a = argumentsScan({kArgumentsProgram, "-listenPort", "port"});
    // Has to be an ASSERT, since the lines below index the first warning and would read past an
    // empty list.
    ASSERT_EQ(a.warnings.size(), 1u);
    // Searches for fragments only, so the rest of the sentence can be reworded without breaking
    // the test.
    EXPECT_NE(a.warnings[0].find("-listenPort 'port'"), std::string::npos) << a.warnings[0];
    EXPECT_NE(a.warnings[0].find("51413"), std::string::npos) << a.warnings[0];
}

// The data folder of all users: a folder is taken (a later one wins), one that is not is reported with its
// value and leaves the machine's.
TEST(StartArguments_parser, DataFolderIsTakenOnlyWhenItIsAFolder)
{
    EXPECT_EQ(argumentsScan({kArgumentsProgram, "-datadir", "/srv/cfg"}).dataDir, "/srv/cfg");
    EXPECT_EQ(argumentsScan({kArgumentsProgram, "-datadir", "/srv/cfg", "-datadir", "/tmp"}).dataDir, "/tmp");
    // The good folder comes first and the missing one second, to show that the second clears the
    // first, as with "-configdir".
    const StartArguments missing = argumentsScan({kArgumentsProgram, "-datadir", "/srv/cfg", "-datadir", "/no/one"});
    // Empty stands for no folder taken from the command line.
    EXPECT_EQ(missing.dataDir, "");
    // Unlike a missing configuration folder, a missing data folder does add a warning.
    ASSERT_EQ(missing.warnings.size(), 1u);
    EXPECT_NE(missing.warnings[0].find("-datadir '/no/one'"), std::string::npos) << missing.warnings[0];
    // As another option's value it is that value.
    const StartArguments asValue = argumentsScan({kArgumentsProgram, "-videodecodertype", "-datadir", "/tmp"});
    // The decoder option consumes "-datadir" as its value, so "/tmp" is left as a stray argument
    // that sets nothing.
    EXPECT_EQ(asValue.videoDecoderType, "-datadir");
    EXPECT_EQ(asValue.dataDir, "");
}

// Calls the scan directly, because argumentsScan() builds its pointers with c_str() and so can
// never pass a null one.
TEST(StartArguments_parser, NullArgumentsAreSkipped)
{
    // The null stands in the middle and "-m" after it, so the test also fails if the scan stops at
    // the null instead of stepping over it.
    const char* argv[] = {"VexorClient", nullptr, "-m"};
    // The count of 3 includes the null entry. The folder predicate may be empty here because no
    // folder option asks for it.
    const StartArguments a = scanStartArguments(3, argv, nullptr);
    EXPECT_TRUE(a.multipleInstances);
}

}  // namespace

namespace {

// "-demo" as the run script passes it, alone and among the others; only the whole argument counts, and as the
// value of a value option it is that option's value.
TEST(StartArguments_parser, DemoIsAWholeArgumentOfItsOwn)
{
    // The port is checked next to the flag for two reasons: 40123 shows that options after "-demo"
    // are still read, and 51410 in the last row shows that "-demo" taken as a port value leaves
    // the default.
    const struct {
        std::vector<std::string> argv;
        bool demo;
        int commandPort;
    } cases[] = {
        {{kArgumentsProgram}, false, 51410},
        {{kArgumentsProgram, "-demo"}, true, 51410},
        {{kArgumentsProgram, "-demo", "-m", "host=127.0.0.1", "-commandPort", "40123", "-configdir", "/tmp"},
         true,
         40123},
        {{kArgumentsProgram, "-Demo", "-demos", "--demo", "-demo=1"}, false, 51410},
        {{kArgumentsProgram, "-configdir", "-demo"}, false, 51410},
        {{kArgumentsProgram, "-commandPort", "-demo"}, false, 51410},
    };
    // The array's element type has no name, so auto is the only way to refer to a row.
    for (const auto& c : cases) {
        const StartArguments a = argumentsScan(c.argv);
        std::string line;
        // Joins the arguments into one line for the failure message, since these rows have no
        // names of their own.
        for (const std::string& argument : c.argv) {
            line += argument + " ";
        }
        EXPECT_EQ(a.demo, c.demo) << line;
        EXPECT_EQ(a.commandPort, c.commandPort) << line;
    }
    // Checked apart from the table, whose rows have no field for the host.
    EXPECT_EQ(argumentsScan({kArgumentsProgram, "-demo", "-m", "host=127.0.0.1"}).host, "127.0.0.1");
}

}  // namespace
