// A layout's values that its section is written from: every change of a watched layout's value is counted,
// by a setter or set directly, a layout not watched counts none, and a layout that goes always counts.
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_value.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using layouts_test::WithApp;

class LayoutValueTest : public ::testing::Test, public WithApp {};

TEST_F(LayoutValueTest, EveryChangeOfAWatchedLayoutIsCountedAndNoneOfAnother)
{
    struct Change {
        const char* name;
        std::function<void(TLayout&)> apply;
    };
    const std::vector<Change> changes = {
        {"width", [](TLayout& l) { l.width = 1920; }},
        {"height", [](TLayout& l) { l.height = 1080; }},
        {"grid size by its setter", [](TLayout& l) { l.setGridSize(25); }},
        {"snapping by its setter", [](TLayout& l) { l.setSnapToGrid(true); }},
        {"fixed resolution", [](TLayout& l) { l.fixedResolution = true; }},
        {"target mode", [](TLayout& l) { l.hasTargetMode = false; }},
        {"version", [](TLayout& l) { l.version = 2; }},
        {"panels loaded", [](TLayout& l) { l.panelsLoaded = true; }},
        {"tag", [](TLayout& l) { l.tag.fill(3); }},
        {"id", [](TLayout& l) { l.id = "42"; }},
        {"name", [](TLayout& l) { l.sectionName = "Renamed"; }},
        {"ini", [](TLayout& l) { l.iniFile = std::make_shared<kova::TIniFile>(nullptr, false); }},
        {"read from an ini", [](TLayout& l) { l.loadFromIni(std::make_shared<kova::TIniFile>(nullptr, false)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        TLayout layout{TLayout::DeferWidgets()};
        layout.sectionName = "Lobby";
        uint64_t before = LayoutChangeMark::changes();
        change.apply(layout);
        EXPECT_EQ(LayoutChangeMark::changes(), before) << "a layout not watched counts no change";

        layout.changeMark.watch(true);
        before = LayoutChangeMark::changes();
        change.apply(layout);
        EXPECT_GT(LayoutChangeMark::changes(), before);
        layout.changeMark.watch(false);
    }
}

TEST_F(LayoutValueTest, TheSameIniAgainAndReadsCountNothingAndALayoutThatGoesCounts)
{
    auto layout = std::make_unique<TLayout>(TLayout::DeferWidgets());
    layout->changeMark.watch(true);
    const std::shared_ptr<kova::TIniFile> ini = layout->iniFile;
    uint64_t before = LayoutChangeMark::changes();
    layout->iniFile = ini;
    const int width = layout->width;
    const std::string name = layout->sectionName;
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(LayoutChangeMark::changes(), before);

    layout->changeMark.watch(false);
    before = LayoutChangeMark::changes();
    layout.reset();
    EXPECT_GT(LayoutChangeMark::changes(), before);
}

}  // namespace
