// The layout model (one summary record per layout section) and the multi-layout model (named sets of
// layouts, one per monitor, published as configuration records).
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/layouts/multi_layout_model.h"
#include "common/base/ini/ini_file.h"
#include "tests/fakes/model_config_ctrl.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using vexor::fakes::ConfigRegistryScope;
using vexor::fakes::ModelConfigCtrl;

// Counts the full refreshes a model asks for.
class LayoutModelsCountingView : public GenericView {
public:
    void update(const GenericModel* /*model*/) override { ++updates; }
    int updates = 0;
};

std::shared_ptr<kova::TIniFile> layoutsIni(const std::string& text)
{
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText(text);
    return ini;
}

std::vector<std::string> layoutNames(LayoutModel& model)
{
    return model.names().lines;
}

LayoutInfo namedLayout(const std::string& name)
{
    LayoutInfo layout;
    layout.name = name;
    return layout;
}

class LayoutModelTest : public ::testing::Test {
protected:
    LayoutModelTest()
    {
        model.resolutions.items = {{1280, 720}, {1920, 1080}};
        model.addView(&view);
    }
    ~LayoutModelTest() override { model.removeView(&view); }

    LayoutModel model;
    LayoutModelsCountingView view;
};

TEST_F(LayoutModelTest, ReadsOneRecordPerSectionWithTheSummarysOwnDefaults)
{
    model.selectedIndex = 2;
    model.loadFromIni(layoutsIni("[Lobby]\r\nid=abc\r\nWidth=1920\r\nHeight=1080\r\nGridSize=10\r\nSnapToGrid=1\r\n"
                                 "HasTargetMode=1\r\nFixedResolution=0\r\n\r\n"
                                 "[Bare]\r\nPanelCount=0\r\n\r\n"
                                 "[Car park]\r\nWidth=1280\r\nHeight=720\r\nFixedResolution=true\r\n"));
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(model.selectedIndex, -1);
    model.sortByName();
    EXPECT_EQ(layoutNames(model), (std::vector<std::string>{"Bare", "Car park", "Lobby"}));

    const LayoutInfo* lobby = model.findByName("Lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->id, "abc");
    EXPECT_EQ(lobby->width, 1920);
    EXPECT_EQ(lobby->height, 1080);
    EXPECT_EQ(lobby->gridSize, 10);
    EXPECT_TRUE(lobby->snapToGrid);
    EXPECT_TRUE(lobby->hasTargetMode);
    EXPECT_FALSE(lobby->fixedResolution);
    EXPECT_EQ(lobby->resolutionIndex, 1);

    // A section without "Width" and "Height": 0 x 0, not offered; the summary's defaults, not a layout's.
    const LayoutInfo* bare = model.findByName("Bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->width, 0);
    EXPECT_EQ(bare->height, 0);
    EXPECT_EQ(bare->resolutionIndex, -1);
    EXPECT_EQ(bare->gridSize, 0);
    EXPECT_FALSE(bare->hasTargetMode);
    EXPECT_FALSE(bare->snapToGrid);
    EXPECT_TRUE(bare->id.empty());

    EXPECT_TRUE(model.findByName("Car park")->fixedResolution);
    EXPECT_EQ(model.findByName("Car park")->resolutionIndex, 0);
    EXPECT_EQ(model.findByName("lobby"), nullptr) << "exact names";
    EXPECT_EQ(model.indexOfName("LOBBY"), -1);
}

TEST_F(LayoutModelTest, SortsByLowerCasedNameWithAPrefixFirst)
{
    for (const char* name : {"b", "A", "a1", "B2"}) {
        model.layouts.push_back(namedLayout(name));
    }
    model.sortByName();
    EXPECT_EQ(layoutNames(model), (std::vector<std::string>{"A", "a1", "b", "B2"}));
    EXPECT_EQ(view.updates, 0) << "sorting does not notify";
}

TEST_F(LayoutModelTest, RemovalSelectsTheNeighbour)
{
    model.addLayout(namedLayout("Only"));
    model.removeLayout("Only");
    EXPECT_EQ(model.selectedIndex, -1);

    for (const char* name : {"A", "B", "C"}) {
        model.addLayout(namedLayout(name));
    }
    model.removeLayout("A");
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.getSelectedLayout()->name, "B");
    model.addLayout(namedLayout("A"));
    model.removeLayout("C");
    EXPECT_EQ(model.selectedIndex, 1);
    EXPECT_EQ(model.getSelectedLayout()->name, "B");

    const int updates = view.updates;
    model.removeLayout("none");
    EXPECT_EQ(view.updates, updates) << "nothing to remove, nobody told";
}

TEST_F(LayoutModelTest, AddingASecondRecordOfANameKeepsBothAndSelectsTheFirst)
{
    LayoutInfo first = namedLayout("Same");
    first.width = 1;
    LayoutInfo second = namedLayout("Same");
    second.width = 2;
    model.addLayout(namedLayout("Zed"));
    model.addLayout(first);
    model.addLayout(second);
    EXPECT_EQ(model.layouts.size(), 3u);
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(view.updates, 3);
}

TEST_F(LayoutModelTest, LookupsOutOfRangeGiveNull)
{
    model.addLayout(namedLayout("A"));
    EXPECT_EQ(model.getLayout(-1), nullptr);
    EXPECT_EQ(model.getLayout(1), nullptr);
    EXPECT_NE(model.getLayout(0), nullptr);
    EXPECT_EQ(model.getResolution(-1), nullptr);
    EXPECT_EQ(model.getResolution(2), nullptr);
    EXPECT_EQ(*model.getResolution(1), (Resolution{1920, 1080}));
    EXPECT_EQ(model.indexOfResolution(1920, 1080), 1);
    EXPECT_EQ(model.indexOfResolution(1080, 1920), -1);
}

TEST_F(LayoutModelTest, ClearKeepsTheSelectedIndexButNothingIsSelected)
{
    model.addLayout(namedLayout("A"));
    model.addLayout(namedLayout("B"));
    model.selectByName("B");
    EXPECT_EQ(model.selectedIndex, 1);
    model.clear();
    EXPECT_EQ(model.selectedIndex, 1);
    EXPECT_EQ(model.getSelectedLayout(), nullptr);
    model.refresh();
    EXPECT_EQ(view.updates, 5);
}

TEST_F(LayoutModelTest, ANullIniGivesNoRecords)
{
    model.addLayout(namedLayout("A"));
    model.loadFromIni(nullptr);
    EXPECT_TRUE(model.layouts.empty());
}

// ---- Multi-layouts

class MultiLayoutModelTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    MultiLayoutModelTest() : multiLayouts(0, "multilayout"), registry({{8, &multiLayouts}}) { model.addView(&view); }
    ~MultiLayoutModelTest() override { model.removeView(&view); }

    std::vector<std::string> viewNames(const std::string& name)
    {
        std::vector<std::string> names;
        const MultiLayout* found = model.findByName(name);
        if (found != nullptr) {
            for (const LayoutInfo& layout : found->views) {
                names.push_back(layout.name);
            }
        }
        return names;
    }

    kova::TIniFile ini{nullptr, false};
    ModelConfigCtrl multiLayouts;
    ConfigRegistryScope registry;
    MultiLayoutModel model;
    LayoutModelsCountingView view;
};

TEST_F(MultiLayoutModelTest, ViewsFollowTheNaturalOrderOfTheirKeys)
{
    ini.setText("[Office]\r\nid=office-id\r\nview.10.LayoutName=Ten\r\nview.1.LayoutName=One\r\n"
                "view.3.LayoutName=Three\r\nview.3x.LayoutName=Not\r\nname=Office\r\n");
    model.loadFromIni(ini);
    EXPECT_EQ(viewNames("Office"), (std::vector<std::string>{"One", "Three", "Ten"}));
    const MultiLayout* office = model.findByName("Office");
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(office->id, "office-id");
    EXPECT_EQ(office->views[0].width, 0);
    EXPECT_EQ(office->views[0].resolutionIndex, -1);
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(view.updates, 0) << "a load does not notify";
}

TEST_F(MultiLayoutModelTest, OnlyTheExactKeyFormIsAView)
{
    ini.setText("[A]\r\nid=a\r\nView.1.LayoutName=x\r\n\r\n[B]\r\nid=b\r\nview.1.layoutname=y\r\n\r\n"
                "[C]\r\nid=c\r\nview.1.LayoutName2=z\r\nview..LayoutName=w\r\nview.-1.LayoutName=v\r\n"
                "xview.1.LayoutName=u\r\nview.1.LayoutName.x=t\r\n");
    model.loadFromIni(ini);
    ASSERT_EQ(model.multiLayouts.size(), 3u);
    for (const MultiLayout& multiLayout : model.multiLayouts) {
        EXPECT_TRUE(multiLayout.views.empty()) << multiLayout.name;
    }
}

TEST_F(MultiLayoutModelTest, GapsCloseAndDuplicateNumbersStay)
{
    ini.setText("[Wall]\r\nid=w\r\nview.7.LayoutName=Seven\r\nview.007.LayoutName=Also seven\r\n"
                "view.2.LayoutName=Two\r\n");
    model.loadFromIni(ini);
    const std::vector<std::string> names = viewNames("Wall");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Two");
}

TEST_F(MultiLayoutModelTest, AMissingIdIsMadeOnceAndWrittenIntoTheIni)
{
    ini.setText("[Office]\r\nview.1.LayoutName=One\r\n");
    model.loadFromIni(ini);
    const std::string id = model.findByName("Office")->id;
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(ini.readString("Office", "id", ""), id);
    model.loadFromIni(ini);
    EXPECT_EQ(model.findByName("Office")->id, id) << "the record keeps its uid across loads";
    EXPECT_EQ(multiLayouts.data(QString::fromStdString(id), "Name", false), QVariant(QStringLiteral("Office")));
}

TEST_F(MultiLayoutModelTest, EveryLoadPublishesTheRecordsToTheMultiLayoutController)
{
    multiLayouts.append("stale", "Stale");
    ini.setText("[Office]\r\nid=o\r\n\r\n[Hall]\r\nid=h\r\n");
    model.loadFromIni(ini);
    EXPECT_EQ(multiLayouts.setConfigsCalls, 1);
    ASSERT_EQ(multiLayouts.model.rowCount(), 2);
    EXPECT_EQ(multiLayouts.rowOf(QStringLiteral("stale")), -1);
    EXPECT_EQ(multiLayouts.data(QStringLiteral("o"), "Name", false), QVariant(QStringLiteral("Office")));
    EXPECT_EQ(multiLayouts.data(QStringLiteral("h"), "Name", false), QVariant(QStringLiteral("Hall")));
    EXPECT_EQ(multiLayouts.data(QStringLiteral("h"), "Layouts", false), QVariant(QString()));
    EXPECT_EQ(multiLayouts.model.typeName(), QStringLiteral("multilayout"));
}

TEST_F(MultiLayoutModelTest, AnIniWithoutSectionsLeavesTheSelectionAsTheCallerSetIt)
{
    model.selectedIndex = -1;
    model.loadFromIni(ini);
    EXPECT_TRUE(model.multiLayouts.empty());
    EXPECT_EQ(model.selectedIndex, -1);
    EXPECT_EQ(multiLayouts.model.rowCount(), 0);
}

TEST_F(MultiLayoutModelTest, RemovalKeepsTheIndexOrTakesTheNewLast)
{
    for (const char* name : {"A", "B", "C"}) {
        model.addMultiLayout(name, name);
    }
    const MultiLayout last = *model.findByName("C");
    model.removeMultiLayout(last);
    EXPECT_EQ(model.selectedIndex, 1);
    EXPECT_EQ(model.getSelectedMultiLayout()->name, "B");
    model.addMultiLayout("C", "C");
    // The record passed may be the model's own.
    model.removeMultiLayout(*model.getMultiLayout(0));
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.getSelectedMultiLayout()->name, "B");
    model.removeMultiLayout(*model.findByName("B"));
    model.removeMultiLayout(*model.findByName("C"));
    EXPECT_EQ(model.selectedIndex, -1);
    EXPECT_EQ(model.getSelectedMultiLayout(), nullptr);
}

TEST_F(MultiLayoutModelTest, NameLookupsDifferInCase)
{
    model.addMultiLayout("Office", "o");
    model.addMultiLayout("hall", "h");
    EXPECT_EQ(model.indexOfName("OFFICE"), 1);
    EXPECT_EQ(model.findByName("OFFICE"), nullptr);
    EXPECT_NE(model.findByName("Office"), nullptr);
    model.selectByName("HALL");
    EXPECT_EQ(model.selectedIndex, 0);
    model.selectByName("none");
    EXPECT_EQ(model.selectedIndex, -1);
    EXPECT_EQ(model.findById(QStringLiteral("o"))->name, "Office");
    EXPECT_EQ(model.findById(QStringLiteral("O")), nullptr);
    model.activeName = "hall";
    EXPECT_EQ(model.findActive()->name, "hall");
    model.activeName = "Hall";
    EXPECT_EQ(model.findActive(), nullptr);
    EXPECT_EQ(model.names().lines, (std::vector<std::string>{"hall", "Office"}));
    EXPECT_EQ(model.getMultiLayout(2), nullptr);
}

TEST_F(MultiLayoutModelTest, AddingSelectsTheNewNameIgnoringCase)
{
    model.addMultiLayout("b", "1");
    model.addMultiLayout("A", "2");
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(view.updates, 2);
    model.clear();
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.getSelectedMultiLayout(), nullptr);
    EXPECT_EQ(view.updates, 3);
}

TEST_F(MultiLayoutModelTest, SavingWritesTheIdAndTheViewsFromOne)
{
    ini.setText("[Office]\r\nid=o\r\nview.2.LayoutName=Two\r\nview.10.LayoutName=Ten\r\n");
    model.loadFromIni(ini);
    kova::TIniFile saved(nullptr, false);
    model.saveToIni(saved);
    EXPECT_EQ(saved.getText(), "[Office]\r\nid=o\r\nview.1.LayoutName=Two\r\nview.2.LayoutName=Ten\r\n\r\n");
}

TEST_F(MultiLayoutModelTest, AServerTextIsReadWithinItsBounds)
{
    std::string text;
    for (int i = 0; i < 1100; ++i) {
        text += "[M" + std::to_string(i) + "]\r\nid=" + std::to_string(i) + "\r\n";
    }
    text += "[Huge]\r\nid=huge\r\n";
    for (int i = 1; i <= 1500; ++i) {
        text += "view." + std::to_string(i) + ".LayoutName=L" + std::to_string(i) + "\r\n";
    }
    ini.setText(text);
    model.loadFromIni(ini);
    EXPECT_EQ(model.multiLayouts.size(), 1024u);
    EXPECT_EQ(multiLayouts.model.rowCount(), 1024);
    for (const MultiLayout& multiLayout : model.multiLayouts) {
        EXPECT_LE(multiLayout.views.size(), 1024u);
    }
    kova::TIniFile huge(nullptr, false);
    huge.setText(text.substr(text.find("[Huge]")));
    model.loadFromIni(huge);
    ASSERT_EQ(model.multiLayouts.size(), 1u);
    ASSERT_EQ(model.multiLayouts[0].views.size(), 1024u);
    EXPECT_EQ(model.multiLayouts[0].views.back().name, "L1024");
}

TEST(MultiLayoutModelWithoutRegistryTest, LoadsWithoutPublishing)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText("[Office]\r\nid=o\r\nview.1.LayoutName=One\r\n");
    MultiLayoutModel model;
    model.loadFromIni(ini);
    ASSERT_EQ(model.multiLayouts.size(), 1u);
    EXPECT_EQ(model.multiLayouts[0].views.size(), 1u);
}

}  // namespace
