// The ids the site gives its layouts and multi-layouts: a record without one gets its name made into an id,
// unique among the others; a record's own id and every other line stay as they are, so that a renamed record
// is still known by its id.
#include "tests/peers/demo_site/demo_site_setup_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::demo::DemoSetupData;

struct SetupIdsCase {
    const char* name;
    std::string text;
    std::set<std::string> taken;
    std::string expected;
};

class DemoSetupIds : public ::testing::TestWithParam<SetupIdsCase> {};

TEST_P(DemoSetupIds, ARecordWithoutAnIdGetsOneNoOtherHolds)
{
    EXPECT_EQ(DemoSetupData::withIds(GetParam().text, GetParam().taken), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DemoSetupIds,
    ::testing::Values(
        SetupIdsCase{"named", "[Demo 2x2]\nPanelCount=1\n", {}, "[Demo 2x2]\nid=demo-2x2\nPanelCount=1\n"},
        SetupIdsCase{"own",
                     "[Demo 2x2 north]\nPanelCount=1\nid=demo-2x2\n",
                     {"demo-2x2"},
                     "[Demo 2x2 north]\nPanelCount=1\nid=demo-2x2\n"},
        SetupIdsCase{"taken", "[Demo 2x2]\n", {"demo-2x2", "demo-2x2-2"}, "[Demo 2x2]\nid=demo-2x2-3\n"},
        SetupIdsCase{"alike", "[Gate A]\n[Gate-a]\n", {}, "[Gate A]\nid=gate-a\n[Gate-a]\nid=gate-a-2\n"},
        SetupIdsCase{"another's id", "[Gate]\n[Yard]\nid=gate\n", {}, "[Gate]\nid=gate-2\n[Yard]\nid=gate\n"},
        SetupIdsCase{"crlf", "[Gate]\r\nWidth=8\r\n", {}, "[Gate]\r\nid=gate\r\nWidth=8\r\n"},
        SetupIdsCase{"no end of line", "[Gate]", {}, "[Gate]\nid=gate\n"},
        SetupIdsCase{"no name in letters", "[+++]\n", {}, "[+++]\nid=record\n"},
        SetupIdsCase{"no section", "AAECAwQ=", {}, "AAECAwQ="}),
    [](const auto& info) {
        std::string name;
        for (const char c : std::string(info.param.name)) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// A record renamed by the client keeps the id it was given, so its entry names it anew.
TEST(DemoSetupIdsRenamed, ARenamedRecordIsListedByItsIdUnderItsNewName)
{
    const std::string given = DemoSetupData::withIds("[Demo 2x2]\nWidth=1\n[Demo map]\n", {});
    EXPECT_EQ(DemoSetupData::idsOf(given), (std::set<std::string>{"demo-2x2", "demo-map"}));
    const std::string renamed = "[Demo 2x2 north]\nid=demo-2x2\nWidth=1\n[Demo map]\nid=demo-map\n";
    EXPECT_EQ(DemoSetupData::withIds(renamed, DemoSetupData::idsOf(given)), renamed);
    EXPECT_EQ(DemoSetupData::sectionsOf(renamed), (std::vector<std::pair<std::string, std::string>>{
                                                      {"demo-2x2", "Demo 2x2 north"}, {"demo-map", "Demo map"}}));
}

}  // namespace
