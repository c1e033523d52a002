#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/base/strings/macro_variables.h"

namespace {

using vms_common::kova_core::substituteMacroVariables;

TEST(MacroVariables, FillsPlaceholders)
{
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::string text;
        std::map<std::string, std::string> values;
        std::string expected;
    };
    const Case cases[] = {
        {"missing name is empty", {"A", "B"}, "x%A%y%B%%A%", {{"A", "1"}}, "x1y1"},
        {"placeholder absent", {"A"}, "plain text", {{"A", "1"}}, "plain text"},
        {"value holding its own placeholder", {"A"}, "%A%-%A%", {{"A", "%A%"}}, "%A%-%A%"},
        {"later name fills an earlier value", {"A", "B"}, "%A%", {{"A", "<%B%>"}, {"B", "2"}}, "<2>"},
        {"name not listed stays", {"A"}, "%A%%C%", {{"A", "1"}, {"C", "3"}}, "1%C%"},
        {"case matters", {"a"}, "%A%", {{"a", "1"}}, "%A%"},
        {"lone percent signs", {"A"}, "100% %A", {{"A", "1"}}, "100% %A"},
        {"longer value", {"cam"}, "%cam%/%cam%", {{"cam", "Entrance gate"}}, "Entrance gate/Entrance gate"},
    };
    for (Case c : cases) {
        EXPECT_EQ(substituteMacroVariables(c.names, c.text, c.values), c.expected) << c.name;
    }
}

TEST(MacroVariables, MissingNamesAreAddedEmpty)
{
    std::map<std::string, std::string> values{{"A", "1"}};
    substituteMacroVariables({"A", "B"}, "x%A%y%B%%A%", values);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"A", "1"}, {"B", ""}}));
}

}  // namespace
