// Applying a layouts text: the layouts of the text get their widgets only when first shown (or given
// panels), with the geometry and grid settings that the text gave them, also after the text changed; and the
// configuration records of the four kinds come from the same read as the layouts, tags written by the
// layouts included; a save keeps the sections of layouts never shown as they were read, building no panel.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_grid.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/viewer/layouts_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using layouts_test::WithApp;
using RecordingMonitor = controller_test::ControllerTestMonitor;

struct TextApplyLayoutCase {
    const char* name;
    std::string section;  // The keys of one layout, without its section line.
};

const std::vector<TextApplyLayoutCase>& textApplyLayoutCases()
{
    static const std::vector<TextApplyLayoutCase> cases = {
        {"Wide", "Version=2\r\nWidth=1920\r\nHeight=1080\r\nFixedResolution=1\r\nGridSize=16\r\nSnapToGrid=1\r\n"},
        {"Usable", "Version=2\r\nWidth=1280\r\nHeight=800\r\nFixedResolution=0\r\nGridSize=5\r\nSnapToGrid=0\r\n"},
        // Version 1: the background keeps the size it was made with.
        {"Old", "Version=1\r\nWidth=640\r\nHeight=480\r\nGridSize=40\r\nSnapToGrid=1\r\n"},
        {"Panels", "Version=2\r\nWidth=1280\r\nHeight=720\r\nFixedResolution=1\r\nGridSize=10\r\nPanelCount=2\r\n"
                   "Panel.1.Type=15\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=640\r\nPanel.1.Height=360\r\n"
                   "Panel.2.Type=15\r\nPanel.2.Left=640\r\nPanel.2.Top=0\r\nPanel.2.Width=640\r\n"
                   "Panel.2.Height=360\r\n"},
    };
    return cases;
}

std::string textApplyText(const std::vector<TextApplyLayoutCase>& cases)
{
    std::string text;
    for (const TextApplyLayoutCase& c : cases) {
        text += "[" + std::string(c.name) + "]\r\n" + c.section + "\r\n";
    }
    return text;
}

// What a layout made with its widgets at once shows for the same section: the reference of every case.
struct TextApplyEager {
    explicit TextApplyEager(const std::string& text, const std::string& name)
    {
        ini->setText(text);
        layout.sectionName = name;
        layout.loadFromIni(ini);
    }
    std::shared_ptr<kova::TIniFile> ini = std::make_shared<kova::TIniFile>(nullptr, false);
    TLayout layout;
};

class LayoutsTextApplyTest : public ::testing::Test, public WithApp {
protected:
    LayoutsTextApplyTest()
    {
        controller.hooks().monitors.push_back(&screen);
        screen.selected = true;
    }
    ~LayoutsTextApplyTest() override
    {
        controller.hooks().monitors.clear();
        controller_test::releaseMonitorLayouts(all);
        controller.clearLayouts();
    }

    // Shows the layout on the screen; its background is then in the screen's layout area.
    TLayout* show(const std::string& name)
    {
        TLayout* layout = controller.hooks().layouts.findByName(name);
        if (layout != nullptr) {
            controller.placement().showLayout(layout, &screen, false, true);
        }
        return layout;
    }

    // The shown layout's widgets as a layout made with them at once has them for the same text.
    void expectAsEager(const std::string& text, const std::string& name)
    {
        SCOPED_TRACE(name);
        TLayout* layout = controller.hooks().layouts.findByName(name);
        ASSERT_NE(layout, nullptr);
        ASSERT_NE(layout->background, nullptr);
        // A live layout's grid waits for edit mode; built, it has the settings the text gave.
        EXPECT_EQ(layout->grid, nullptr);
        TextApplyEager eager(text, name);
        LayoutGrid& grid = layout->ensureGrid();
        LayoutGrid& eagerGrid = eager.layout.ensureGrid();
        EXPECT_EQ(grid.gridSize(), eagerGrid.gridSize());
        EXPECT_EQ(grid.showGrid(), eagerGrid.showGrid());
        EXPECT_EQ(grid.editMode(), eagerGrid.editMode());
        EXPECT_EQ(layout->background->objectName(), eager.layout.background->objectName());
        EXPECT_EQ(layout->background->styleSheet(), eager.layout.background->styleSheet());
        EXPECT_EQ(grid.parentWidget(), layout->background);
        EXPECT_EQ(layout->panels.Count(), layout->background->findChildren<TfoViewerPanel*>().size());
    }

    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout controller{playbacks};
    std::vector<RecordingMonitor*> all;
    RecordingMonitor screen{all, "M1", ILayoutMonitorView::kLocalScreen, true};
};

TEST_F(LayoutsTextApplyTest, ALayoutGetsItsWidgetsWhenFirstShownAsTheTextGaveThem)
{
    const std::string text = textApplyText(textApplyLayoutCases());
    controller.layoutsStore().setText(text);
    ASSERT_EQ(controller.hooks().layouts.Count(), static_cast<int>(textApplyLayoutCases().size()));
    for (TLayout* layout : controller.hooks().layouts) {
        EXPECT_EQ(layout->background, nullptr) << layout->sectionName << " was never shown";
        EXPECT_EQ(layout->grid, nullptr) << layout->sectionName;
    }
    for (const TextApplyLayoutCase& c : textApplyLayoutCases()) {
        TLayout* layout = show(c.name);
        ASSERT_NE(layout, nullptr) << c.name;
        ASSERT_EQ(screen.layout(), layout) << c.name;
        expectAsEager(text, c.name);
        EXPECT_EQ(layout->background->parentWidget(), screen.layoutContainer()) << c.name;
        EXPECT_FALSE(layout->background->isHidden()) << c.name;
    }
    // Shown once, a layout keeps its widgets when another takes the screen; its background is hidden.
    TLayout* first = controller.hooks().layouts.findByName("Wide");
    EXPECT_TRUE(first->background->isHidden());
    EXPECT_EQ(screen.layout()->sectionName, "Panels");
    EXPECT_EQ(screen.layout()->panels.Count(), 2);
}

TEST_F(LayoutsTextApplyTest, ALayoutFirstShownAfterATextChangeShowsTheNewText)
{
    controller.layoutsStore().setText(textApplyText(textApplyLayoutCases()));
    ASSERT_NE(show("Wide"), nullptr);
    ASSERT_NE(controller.hooks().layouts.findByName("Wide")->background, nullptr);

    // The same names with other values: the grids, sizes and panels of the new text.
    std::vector<TextApplyLayoutCase> changed = textApplyLayoutCases();
    changed[0].section = "Version=2\r\nWidth=800\r\nHeight=600\r\nFixedResolution=1\r\nGridSize=25\r\nSnapToGrid=0\r\n";
    changed[3].section =
        "Version=2\r\nWidth=1280\r\nHeight=720\r\nFixedResolution=1\r\nGridSize=10\r\nPanelCount=3\r\n";
    for (int p = 1; p <= 3; ++p) {
        const std::string key = "Panel." + std::to_string(p) + ".";
        changed[3].section += key + "Type=15\r\n" + key + "Left=" + std::to_string((p - 1) % 2 * 640) + "\r\n" + key +
                              "Top=" + std::to_string((p - 1) / 2 * 360) + "\r\n" + key + "Width=640\r\n" + key +
                              "Height=360\r\n";
    }
    const std::string text = textApplyText(changed);
    controller.layoutsStore().setText(text);
    EXPECT_EQ(screen.layout(), nullptr) << "the screen lets go of the old layout";
    for (TLayout* layout : controller.hooks().layouts) {
        EXPECT_EQ(layout->background, nullptr) << layout->sectionName;
    }
    for (const char* name : {"Panels", "Wide", "Old"}) {
        ASSERT_NE(show(name), nullptr) << name;
        expectAsEager(text, name);
        if (std::string(name) == "Panels") {
            EXPECT_EQ(screen.layout()->panels.Count(), 3) << "the panels of the new text";
        }
    }
    const TLayout* wide = controller.hooks().layouts.findByName("Wide");
    EXPECT_EQ(wide->grid->gridSize(), 25);
    EXPECT_FALSE(wide->snapToGrid);

    // Saving writes every layout, shown or not, as the text gave it.
    std::string saved;
    controller.layoutsText(saved);
    kova::TIniFile written(nullptr, false);
    written.setText(saved);
    EXPECT_EQ(written.readInteger("Wide", "GridSize", 0), 25);
    EXPECT_EQ(written.readInteger("Usable", "GridSize", 0), 5);
    EXPECT_EQ(written.readInteger("Panels", "PanelCount", 0), 3);
    EXPECT_EQ(written.readInteger("Old", "GridSize", 0), 40);
}

TEST_F(LayoutsTextApplyTest, EditModeAndGridChangesBeforeTheFirstShowReachTheWidgets)
{
    controller.layoutsStore().setText(textApplyText(textApplyLayoutCases()));
    TLayout* usable = controller.hooks().layouts.findByName("Usable");
    ASSERT_NE(usable, nullptr);
    usable->setGridSize(30);
    usable->setSnapToGrid(true);
    usable->setEditMode(true);
    EXPECT_EQ(usable->background, nullptr);
    usable->setEditMode(false);
    usable->setEditMode(true);
    usable->ensureWidgets();
    ASSERT_NE(usable->grid, nullptr);
    EXPECT_EQ(usable->grid->gridSize(), 30);
    EXPECT_TRUE(usable->grid->editMode());
    EXPECT_TRUE(usable->grid->showGrid());
    EXPECT_EQ(usable->grid->parentWidget(), usable->background);
}

TEST_F(LayoutsTextApplyTest, TheRecordsComeFromTheSameReadAsTheLayoutsWithTheirWrittenTags)
{
    // None of these layouts stores a tag: each layout writes its own random one, which the layout records
    // must carry (the layouts' tags are how panels, macros and other clients name them).
    controller.layoutsStore().setText(textApplyText(textApplyLayoutCases()));
    QBaseConfigCtrl* layoutRecords = ConfigCtrlRegistry::instance().controller(1);
    QBaseConfigCtrl* panelRecords = ConfigCtrlRegistry::instance().controller(2);
    ASSERT_NE(layoutRecords, nullptr);
    ASSERT_NE(panelRecords, nullptr);
    int layoutsSeen = 0;
    for (const auto& record : layoutRecords->items(false)) {
        const auto config = std::dynamic_pointer_cast<vms_common::config::LayoutConfig>(record);
        if (!config) {
            continue;
        }
        const TLayout* layout = controller.hooks().layouts.findByName(config->name.value);
        if (layout == nullptr) {
            continue;  // one of the built-in layouts
        }
        ++layoutsSeen;
        EXPECT_EQ(config->uid.value, layout->getTagText().toStdString()) << layout->sectionName;
    }
    EXPECT_EQ(layoutsSeen, controller.hooks().layouts.Count());
    int panelsOfText = 0;
    for (const auto& record : panelRecords->items(false)) {
        panelsOfText += std::dynamic_pointer_cast<vms_common::config::PanelConfig>(record) ? 1 : 0;
    }
    EXPECT_EQ(panelsOfText, 2);

    // A new text replaces the records of the old one.
    controller.layoutsStore().setText("[Only]\r\nVersion=2\r\ntag=AAECAwQFBgcICQoLDA0ODw==\r\n\r\n");
    int only = 0;
    for (const auto& record : layoutRecords->items(false)) {
        const auto config = std::dynamic_pointer_cast<vms_common::config::LayoutConfig>(record);
        if (config && controller.hooks().layouts.findByName(config->name.value) != nullptr) {
            ++only;
            EXPECT_EQ(config->uid.value, "AAECAwQFBgcICQoLDA0ODw==");
        }
        EXPECT_FALSE(config && config->name.value == "Wide");
    }
    EXPECT_EQ(only, 1);
}

TEST_F(LayoutsTextApplyTest, ASaveKeepsTheSectionsOfLayoutsNeverShownAndWritesTheOthersAnew)
{
    const std::string panel = "PanelCount=1\r\nPanel.1.Type=15\r\nPanel.1.Left=0\r\nPanel.1.Top=0\r\n"
                              "Panel.1.Width=640\r\nPanel.1.Height=360\r\n";
    const std::string head = "Version=2\r\nWidth=1280\r\nHeight=720\r\nGridSize=10\r\nSnapToGrid=0\r\n";
    // "Extra" is no key of a panel: a panel built to be written again leaves it out.
    const std::string extra = "Panel.1.Extra=kept\r\n";
    std::string text = "[Edited]\r\n" + head + "tag=AAECAwQFBgcICQoLDA0ODw==\r\n" + panel;
    text += "Panel.1.tag=EBESExQVFhcYGRobHB0eHw==\r\n" + extra + "\r\n";
    text += "[Kept]\r\n" + head + "tag=ICEiIyQlJicoKSorLC0uLw==\r\n" + panel;
    text += "Panel.1.tag=MDEyMzQ1Njc4OTo7PD0+Pw==\r\n" + extra + "\r\n";
    // Its panel has no tag yet: loading makes one, which the save then stores.
    text += "[Untagged]\r\n" + head + "tag=QEFCQ0RFRkdISUpLTE1OTw==\r\n" + panel + extra + "\r\n";
    controller.layoutsStore().setText(text);
    TLayout* edited = show("Edited");
    ASSERT_NE(edited, nullptr);
    edited->setGridSize(25);
    TLayout* kept = controller.hooks().layouts.findByName("Kept");
    ASSERT_NE(kept, nullptr);
    // What the layout itself holds is written also when its panels stay unread.
    kept->setSnapToGrid(true);

    std::string saved;
    controller.layoutsText(saved);
    EXPECT_FALSE(kept->panelsLoaded);
    EXPECT_EQ(kept->panels.Count(), 0);
    EXPECT_EQ(kept->background, nullptr);
    kova::TIniFile written(nullptr, false);
    written.setText(saved);
    EXPECT_EQ(written.readString("Kept", "Panel.1.Extra", ""), "kept");
    EXPECT_EQ(written.readString("Kept", "Panel.1.tag", ""), "MDEyMzQ1Njc4OTo7PD0+Pw==");
    EXPECT_EQ(written.readInteger("Kept", "PanelCount", 0), 1);
    EXPECT_TRUE(written.readBool("Kept", "SnapToGrid", false));
    EXPECT_EQ(written.readString("Kept", "tag", ""), "ICEiIyQlJicoKSorLC0uLw==");
    EXPECT_EQ(written.readInteger("Edited", "GridSize", 0), 25);
    EXPECT_FALSE(written.valueExists("Edited", "Panel.1.Extra"));
    EXPECT_EQ(written.readString("Edited", "Panel.1.tag", ""), "EBESExQVFhcYGRobHB0eHw==");
    EXPECT_FALSE(written.valueExists("Untagged", "Panel.1.Extra"));
    const std::string untaggedPanel = written.readString("Untagged", "Panel.1.tag", "");
    EXPECT_EQ(untaggedPanel.size(), 24U) << "a tag of 16 bytes in base64";

    // Saved again, and read and saved by another client, the text stays the same.
    std::string again;
    controller.layoutsText(again);
    EXPECT_EQ(again, saved);
    controller.layoutsStore().setText(saved);
    controller.layoutsText(again);
    EXPECT_EQ(again, saved);
}

}  // namespace
