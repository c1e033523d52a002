/*
 * Checks how command-line arguments are split into named and positional ones, how typed values are
 * looked up, and how the build job and help options end a program. The parser is fed lists of
 * string views, while the options get argc and argv as a main would. The build job option reports
 * by throwing, so it is tested in place. Help ends the process, so its calls run in a child
 * process and are judged by exit code and output.
 */
#include "common/base/cmdline/cmdline_parser.h"
#include "common/base/process/build_info.h"

#include "tests/common/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace {

namespace cmd = vms_common::cmdline;

// argv as main receives it: the program path first.
struct Args {
    // The pointers refer to the strings held in texts, which has to be filled first and left
    // unchanged afterwards. A copy of an Args would still point into the one it was copied from.
    explicit Args(std::vector<std::string> a) : texts(std::move(a))
    {
        for (const std::string& t : texts) {
            pointers.push_back(t.c_str());
        }
        // argv[argc] is a null pointer, as for main, and argc() leaves it out of the count.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(texts.size()); }
    const char* const* argv() const { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

TEST(Cmdline_parser, ArgumentListSkipsTheProgramAndRejectsANegativeCount)
{
    Args args({"/opt/vexor/VexorClient", "a", "--b=c"});
    EXPECT_EQ(cmd::argumentList(args.argc(), args.argv()), (std::vector<std::string_view>{"a", "--b=c"}));
    EXPECT_TRUE(cmd::argumentList(1, args.argv()).empty());
    try {
        // An argc of 0 leaves 0 - 1 = -1 arguments after the program, which has to end in a
        // length_error and not in an empty list.
        cmd::argumentList(0, args.argv());
        FAIL() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "cannot create std::vector larger than max_size()");
    }
}

struct ParameterCase {
    const char* argument;
    bool isParameter;
    const char* name;
    bool hasValue;
    const char* value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. A failing case is then shown by its argument.
void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << c.argument;
}

class CmdlineParameter_parser : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(CmdlineParameter_parser, Parses)
{
    const ParameterCase& c = GetParam();
    const std::vector<std::string_view> arguments{c.argument};
    const std::vector<cmd::Parameter> parameters = cmd::parseParameters(arguments);
    ASSERT_EQ(parameters.size(), c.isParameter ? 1u : 0u);
    if (!c.isParameter) {
        return;
    }
    EXPECT_EQ(parameters[0].name, c.name);
    ASSERT_EQ(parameters[0].value.has_value(), c.hasValue);
    if (c.hasValue) {
        EXPECT_EQ(*parameters[0].value, c.value);
    }
}

// The rows fix the edges of the syntax. The first '=' splits, so --a=b=c gives b=c. Only a
// matching pair of quotes is removed, so a lone or mismatched quote stays in the value. An empty
// value has to be written with quotes, since --trailing= is no parameter. A leading digit in the
// name, a line feed or a carriage return rejects the argument, while a tab is kept.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CmdlineParameter_parser,
    ::testing::Values(
        ParameterCase{"--verbose", true, "verbose", false, ""}, ParameterCase{"--a=b=c", true, "a", true, "b=c"},
        ParameterCase{"--name='two words'", true, "name", true, "two words"},
        ParameterCase{"--name=\"two words\"", true, "name", true, "two words"},
        ParameterCase{"--empty=''", true, "empty", true, ""}, ParameterCase{"--empty=\"\"", true, "empty", true, ""},
        ParameterCase{"--mixed='x\"", true, "mixed", true, "'x\""},
        ParameterCase{"--x_y-z9=1", true, "x_y-z9", true, "1"}, ParameterCase{"--trailing=", false, "", false, ""},
        ParameterCase{"--9lives=1", false, "", false, ""}, ParameterCase{"-single=1", false, "", false, ""},
        ParameterCase{"--", false, "", false, ""}, ParameterCase{"plain", false, "", false, ""},
        ParameterCase{"--bad name", false, "", false, ""}, ParameterCase{"--line=a\nb", false, "", false, ""},
        ParameterCase{"--return=\r", false, "", false, ""}, ParameterCase{"--tab=\t", true, "tab", true, "\t"},
        ParameterCase{"--eq==", true, "eq", true, "="}, ParameterCase{"--quote='", true, "quote", true, "'"}));

TEST(Cmdline_parser, ValuesAreNeverTakenFromTheNextArgument)
{
    const std::vector<std::string_view> arguments{"--port", "8080", "--port=1", "-x", "-", "file.txt", "--trailing="};
    const std::vector<cmd::Parameter> parameters = cmd::parseParameters(arguments);
    // Only --port and --port=1 count: 8080 stays apart from the --port before it, and -x has a
    // single dash.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_FALSE(parameters[0].value.has_value());
    EXPECT_EQ(*parameters[1].value, "1");
    // Of two parameters with the same name the first is found, here the one without a value.
    const std::optional<cmd::Parameter> first = cmd::findParameter(parameters, "port");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->value.has_value());
    EXPECT_FALSE(cmd::findParameter(parameters, "Port").has_value());
    EXPECT_FALSE(cmd::findParameter(parameters, "por").has_value());
    // "-", and what does not start with a dash, are positional; "--trailing=" is neither.
    EXPECT_EQ(cmd::positionalArguments(arguments), (std::vector<std::string_view>{"8080", "-", "file.txt"}));
}

// Arguments may be of any length: 50,000 characters once overflowed the stack of the matcher.
TEST(Cmdline_parser, LongArgumentsAreScannedWhole)
{
    for (const std::size_t length : {std::size_t{50000}, std::size_t{1000000}}) {
        const std::string value(length, 'v');
        const std::string named = "--name=" + value;
        const std::string quoted = "--quoted='" + value + "'";
        const std::string longName = "--" + std::string(length, 'n');
        const std::string broken = named + "\r";
        const std::string positional(length, 'p');
        const std::vector<std::string_view> arguments{named, quoted, longName, broken, positional};
        const std::vector<cmd::Parameter> parameters = cmd::parseParameters(arguments);
        ASSERT_EQ(parameters.size(), 3u) << length;
        // An empty optional compares unequal to any view, so a missing value fails here without
        // being dereferenced.
        EXPECT_EQ(parameters[0].value, std::string_view(value));
        EXPECT_EQ(parameters[1].value, std::string_view(value));
        EXPECT_EQ(parameters[2].name.size(), length);
        EXPECT_FALSE(parameters[2].value.has_value());
        // A line break makes an argument no switch, as it always has.
        EXPECT_EQ(cmd::positionalArguments(arguments), (std::vector<std::string_view>{broken, positional}));
    }
}

TEST(Cmdline_parser_numbers, TypedLookupRaisesTheThreeFailures)
{
    const std::vector<std::string_view> arguments{"--count=12", "--flag", "--bad=1x", "--name=abc"};
    const std::vector<cmd::Parameter> parameters = cmd::parseParameters(arguments);
    EXPECT_EQ(cmd::parameterValue<int>(parameters, "count"), 12);
    EXPECT_EQ(cmd::parameterValue<std::string>(parameters, "name"), "abc");
    // The three failures are an unknown name, a name without a value, and a value that is not a
    // number as a whole: 1x fails despite its leading 1.
    const struct {
        const char* name;
        const char* message;
    } failures[] = {{"missing", "Parameter not found: --missing=..."},
                    {"flag", "No value for parameter: flag"},
                    {"bad", "Parameter: bad Value: 1x"}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            cmd::parameterValue<int>(parameters, f.name);
            ADD_FAILURE() << "no exception";
        } catch (const cmd::Exception& e) {
            EXPECT_STREQ(e.what(), f.message);
        }
    }
}

TEST(Cmdline, BuildJobOptionThrowsTheBuildIdentification)
{
    const std::string expected = std::string(vexor::buildJobName()) + "-" + vexor::buildNumber();
    // regex_match has to cover the whole text: a job name without line feeds, a dash, and then
    // nothing but digits.
    EXPECT_TRUE(std::regex_match(expected, std::regex("^[^\n]+-[0-9]+$"))) << expected;
    EXPECT_EQ(cmd::buildIdentification(), expected);
    Args args({"prog", "x", "--show-build-job"});
    try {
        cmd::handleBuildJobOption(args.argc(), args.argv());
        FAIL() << "no exception";
    } catch (const cmd::ExitGracefully& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
    // Near misses return normally: the option takes no value, needs both dashes, is case-sensitive
    // and allows no leading blank.
    for (const char* other : {"--show-build-job=1", "-show-build-job", "--SHOW-BUILD-JOB", " --show-build-job"}) {
        Args no({"prog", other});
        EXPECT_NO_THROW(cmd::handleBuildJobOption(no.argc(), no.argv())) << other;
    }
    Args only({"--show-build-job"});  // the program path is never an option
    EXPECT_NO_THROW(cmd::handleBuildJobOption(only.argc(), only.argv()));
}

// EXPECT_EXIT matches its pattern against stderr, so the child sends stdout there. std::_Exit need
// not flush stdio buffers, so fflush comes first; without it a wrongly printed usage could be
// lost.
TEST(Cmdline, HelpVariantsThatAreNotHelpReturn)
{
    // Run apart, since a wrong answer ends the process with 0: every call must come back without
    // printing the usage, and the child then ends with a code of its own.
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            for (const char* other : {"-help", "--HELP", "-h=1", "x-h", "-hh", "--help "}) {
                Args args({"prog", other});
                cmd::handleHelpOption(args.argc(), args.argv(), "usage %s\n");
            }
            Args onlyProgram({"-h"});  // the program path is never an option
            cmd::handleHelpOption(onlyProgram.argc(), onlyProgram.argv(), "usage %s\n");
            std::fflush(stdout);
            std::_Exit(42);
        },
        ::testing::ExitedWithCode(42), ::testing::Not(::testing::HasSubstr("usage")));
}

// Help prints the usage with the program path and ends the process with 0, also before the build job
// option would be seen. The child is a fresh run of this program (its exit must not run this process's
// clean-up), so it learns from the environment where to write.
struct HelpCase {
    std::vector<std::string> args;
    // A printf-style format whose %s takes the program path. Null stands for a program without a
    // usage text.
    const char* usage;
    const char* expected;  // null: the client's usage text
};

void PrintTo(const HelpCase& c, std::ostream* os)
{
    for (size_t i = 1; i < c.args.size(); ++i) {
        *os << (i > 1 ? " " : "") << c.args[i];
    }
}

class CmdlineHelpDeathTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CmdlineHelpDeathTest, PrintsUsageAndExitsWithZero)
{
    // In this style the child starts the test program again and runs this test from the top, so
    // the lines before the death statement run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vexor::test::TempDir dir;
    // The child makes a TempDir of its own. Overwriting the variable would send its output there,
    // where the parent does not look.
    setenv("VEXOR_TEST_HELP_OUTPUT", dir.file("stdout.txt").c_str(), 0);  // the child keeps the parent's
    const std::string out = std::getenv("VEXOR_TEST_HELP_OUTPUT");
    const HelpCase& c = GetParam();
    Args args(c.args);
    // Only a handler that exits by itself gives code 0: a failed freopen or a call that returns
    // ends in abort.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout))
                std::abort();
            cmd::handleHelpOption(args.argc(), args.argv(), c.usage);
            std::abort();  // not reached
        },
        ::testing::ExitedWithCode(0), "");
    // The next case needs its own path, and a variable still set would win over it, because setenv
    // does not overwrite.
    unsetenv("VEXOR_TEST_HELP_OUTPUT");
    const std::string printed = vexor::test::readFile(out);
    if (c.expected) {
        EXPECT_EQ(printed, c.expected);
        return;
    }
    EXPECT_EQ(printed.rfind("Usage: /opt/VexorClient [options]\n\nDescription:\n\nOptions:\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("     -m                   Allow multiple instances\n"), std::string::npos);
    const std::string tail = "     -host                Client start with this host filled in\n";
    // Guards the subtraction below: the sizes are unsigned, and a shorter output would wrap round
    // to a huge position.
    ASSERT_GE(printed.size(), tail.size());
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
}

// The first row puts -h ahead of --show-build-job, and help still has to win. The last one passes
// no usage text and expects a fallback line without a line break.
INSTANTIATE_TEST_SUITE_P(
    Variants, CmdlineHelpDeathTest,
    ::testing::Values(HelpCase{{"/opt/VexorClient", "host=a", "-h", "--show-build-job"}, cmd::clientUsageText, nullptr},
                      HelpCase{{"prog", "--help"}, "Usage: %s [options]\n", "Usage: prog [options]\n"},
                      HelpCase{{"prog", "-h"}, nullptr, "prog: no help available"}));

}  // namespace
