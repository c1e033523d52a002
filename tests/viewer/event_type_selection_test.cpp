// Stored event type names turned into the enabled flags of the event list panel's category list.
#include "client/viewer/event_type_selection.h"

#include "common/base/strings/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The panel's list: every category but 26 ("viewer"), all off.
std::vector<EventTypeFlag> panelFlags()
{
    std::vector<EventTypeFlag> flags;
    for (uint32_t id = 0; id <= 28; ++id) {
        if (id != 26) {
            flags.emplace_back(id, false);
        }
    }
    return flags;
}

std::vector<uint32_t> enabledIds(const std::vector<EventTypeFlag>& flags)
{
    std::vector<uint32_t> ids;
    for (const EventTypeFlag& flag : flags) {
        if (flag.second) {
            ids.push_back(flag.first);
        }
    }
    return ids;
}

struct SelectionCase {
    const char* name;
    std::vector<std::string> names;
    std::vector<uint32_t> enabled;
};

class EventTypeSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(EventTypeSelection, NamesEnableTheirCategories)
{
    std::vector<EventTypeFlag> flags = panelFlags();
    enableEventTypesByName(kova::StringList(GetParam().names), flags);
    EXPECT_EQ(enabledIds(flags), GetParam().enabled);
    EXPECT_EQ(flags.size(), 28u);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EventTypeSelection,
    ::testing::Values(SelectionCase{"Empty", {}, {}}, SelectionCase{"OneName", {"Motion"}, {1}},
                      SelectionCase{"SeveralCategoriesInAnyOrder", {"VideoLost", "Motion", "AlarmInput2"}, {0, 1, 2}},
                      SelectionCase{"RepeatedNameCountsOnce", {"Motion", "Motion"}, {1}},
                      SelectionCase{"UnknownNameIgnored", {"NoSuchEvent", "Motion"}, {1}},
                      SelectionCase{"LetterCaseMatters", {"motion", "MOTION"}, {}},
                      SelectionCase{"WholeNameOnly", {"Motio", "Motion "}, {}},
                      // A point-of-sale signal as the servers name it is of its table type's category.
                      SelectionCase{"PointOfSaleSignalName", {"POS.FillingStarted"}, {14}},
                      SelectionCase{"PointOfSaleNameWithoutKind", {"POS.", "POS.NoSuchKind", "pos.FillingStarted"}, {}},
                      // The viewer's own events belong to category 26, which has no entry in the list.
                      SelectionCase{"CategoryWithoutEntryChangesNothing", {"UserButtonClick"}, {}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

TEST(EventTypeSelection, FlagsAreOnlyEverSet)
{
    std::vector<EventTypeFlag> flags = panelFlags();
    flags[5].second = true;
    enableEventTypesByName(kova::StringList(std::vector<std::string>{"Motion"}), flags);
    EXPECT_EQ(enabledIds(flags), (std::vector<uint32_t>{1, 5}));
}

TEST(EventTypeSelection, OnlyTheFirstPairOfAnIdIsSet)
{
    std::vector<EventTypeFlag> flags{{1, false}, {1, false}};
    enableEventTypesByName(kova::StringList(std::vector<std::string>{"Motion"}), flags);
    EXPECT_TRUE(flags[0].second);
    EXPECT_FALSE(flags[1].second);
}

}  // namespace
