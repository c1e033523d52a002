// The macro editor's look at "MacroExecute" chains: which chain of the page's macros brings a macro's
// actions back to the macro itself (the engine runs such a macro only once in its chain).
#include "client/macros/models/macro_models.h"
#include "client/macros/pages/macro_page_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

MacroModel executionLoopMacro(const std::string& name, const std::vector<std::string>& executes)
{
    MacroModel macro;
    macro.name = name;
    MacroActionModel layout;
    layout.name = "SwitchLayout";
    layout.setParameter("value", name, "string");
    macro.actionsModel.items.push_back(layout);
    for (const std::string& target : executes) {
        MacroActionModel execute;
        execute.name = "MacroExecute";
        execute.setParameter("value", target, "string");
        macro.actionsModel.items.push_back(execute);
    }
    return macro;
}

TEST(MacroExecutionLoop, TheChainBackToTheEditedMacroIsNamed)
{
    struct LoopCase {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> page;
        std::vector<std::string> edited;  // what the edited macro "A" executes
        std::vector<std::string> loop;
    };
    const LoopCase cases[] = {
        {"itself", {}, {"A"}, {"A", "A"}},
        {"itself in other case", {}, {"a"}, {"A", "A"}},
        {"through another", {{"B", {"A"}}}, {"B"}, {"A", "B", "A"}},
        {"through two", {{"B", {"C"}}, {"C", {"a"}}}, {"B"}, {"A", "B", "C", "A"}},
        {"none", {{"B", {}}}, {"B"}, {}},
        {"a loop of others that never comes back", {{"B", {"C"}}, {"C", {"B"}}}, {"B"}, {}},
        {"an unknown macro", {}, {"Nobody"}, {}},
        {"the second branch", {{"B", {}}, {"C", {"A"}}}, {"B", "C"}, {"A", "C", "A"}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MacroModel> rows;
        for (const auto& [name, executes] : c.page) {
            rows.push_back(executionLoopMacro(name, executes));
        }
        EXPECT_EQ(macro_page_rows::executionLoop(rows, executionLoopMacro("A", c.edited)), c.loop);
    }
}

// The edited macro's own row on the page holds its actions before the edit: the edit counts, under its
// new name too.
TEST(MacroExecutionLoop, TheEditedMacrosStoredRowIsNotFollowed)
{
    MacroModel stored = executionLoopMacro("A", {"A"});
    MacroModel edited = stored;
    edited.actionsModel.items.resize(1);
    EXPECT_TRUE(macro_page_rows::executionLoop({stored}, edited).empty());
    MacroModel renamed = executionLoopMacro("Gate", {"B"});
    renamed.uid = stored.uid;
    EXPECT_EQ(macro_page_rows::executionLoop({stored, executionLoopMacro("B", {"Gate"})}, renamed),
              (std::vector<std::string>{"Gate", "B", "Gate"}));
}

}  // namespace
