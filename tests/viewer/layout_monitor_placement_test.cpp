// The placement of layouts on monitors on its own: a layout is on at most one screen, a decoder refuses a
// layout without a live panel, a layout chosen by name comes from the layouts text before the external ones,
// and keyboard choices by number are ignored in edit mode and while input is blocked.
#include "client/viewer/controllers/layout_monitor_placement.h"

#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "tests/common/recording_log_sink.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace layout_monitor_placement_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;

// Desk and Hall of the layouts text, Annex external (and a second "Desk" there, never chosen by name). Left
// and Right are screens (Right primary); Box a decoder.
class LayoutMonitorPlacementTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutMonitorPlacementTest()
    {
        layouts.Add(desk);
        layouts.Add(hall);
        externalLayouts.Add(annex);
        externalLayouts.Add(externalDesk);
        for (ControllerTestMonitor* screen : {&left, &right}) {
            screen->window()->resize(640, 480);
        }
    }

    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live});
    TLayout* hall = makeLayout("Hall", "H-1", {kct::Clock});
    TLayout* annex = makeLayout("Annex", "A-1", {kct::Live});
    TLayout* externalDesk = makeLayout("Desk", "D-2", {kct::Live});
    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right", ILayoutMonitorView::kLocalScreen, true);
    ControllerTestMonitor& box = addScreen("Box", ILayoutMonitorView::kDecoder);

    LayoutList layouts{false};
    LayoutList externalLayouts{false};
    LayoutList receivedLayouts{false};
    std::unique_ptr<TLayoutRemote> remoteLayout;
    TLayout* lastLayout = nullptr;
    bool layoutsLoaded = false;
    bool applyingCommand = false;
    bool editMode = false;
    uint8_t inputBlocked = 0;
    std::string userName = "anna";
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    CameraSequences sequences;
    std::vector<QString> warnings;
    std::function<void(const QString&)> showWarning = [this](const QString& text) { warnings.push_back(text); };
    std::function<void(TLayout*, ILayoutMonitorView*, bool)> onBeforeMonitorLayoutChange;
    std::function<void(ILayoutMonitorView*, bool)> onMonitorLayoutChanged;
    std::vector<std::string> shownNames;
    std::function<void(const std::string&)> onLayoutShown = [this](const std::string& name) {
        shownNames.push_back(name);
    };
    std::function<void(const std::string&)> onLayoutChanged;
    int loads = 0;
    ILayoutMonitorView* selected = nullptr;
    vexor::test::ScopedLogCapture log;

    LayoutMonitorPlacement placement{
        {monitors, layouts, externalLayouts, receivedLayouts, remoteLayout, lastLayout, layoutsLoaded, applyingCommand,
         editMode, inputBlocked, userName, mediaService, sequences, showWarning, onBeforeMonitorLayoutChange,
         onMonitorLayoutChanged, onLayoutShown, onLayoutChanged},
        {[this] { ++loads; }, [] {}, [this] { return selected; }, [this] { return &right; }}};
};

TEST_F(LayoutMonitorPlacementTest, ALayoutIsOnOneScreenAtATime)
{
    placement.showLayout(desk, &left, true, true);
    ASSERT_EQ(left.layout(), desk);

    placement.showLayout(desk, &right, true, true);

    EXPECT_EQ(right.layout(), desk);
    EXPECT_EQ(left.layout(), nullptr);
    EXPECT_EQ(lastLayout, desk);
    EXPECT_TRUE(layoutsLoaded);
    EXPECT_EQ(shownNames, (std::vector<std::string>{"Desk", "Desk"}));
    EXPECT_TRUE(log->contains("anna;ShowLayout;Operator;Live;name=Desk&monitorId=Right"));
}

TEST_F(LayoutMonitorPlacementTest, ADecoderRefusesALayoutWithoutALivePanel)
{
    placement.showLayout(hall, &box, true, true);
    EXPECT_EQ(box.layout(), nullptr);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "Layout is not compatible with the decoder");

    // Unchecked, the layout is still not sent, and the operator is not told.
    placement.showLayout(hall, &box, false, true);
    EXPECT_EQ(box.layout(), nullptr);
    EXPECT_EQ(warnings.size(), 1U);
    EXPECT_TRUE(shownNames.empty());
}

TEST_F(LayoutMonitorPlacementTest, ALayoutChosenByNameIsOfTheLayoutsTextFirst)
{
    // No monitor selected: the primary one is selected and shows it.
    EXPECT_TRUE(placement.selectLayout("Desk"));
    EXPECT_EQ(right.layout(), desk);
    EXPECT_TRUE(right.isSelected());

    selected = &left;
    EXPECT_TRUE(placement.selectLayout("Annex"));
    EXPECT_EQ(left.layout(), annex);

    // The exact name only: another case or an unknown name shows nothing.
    EXPECT_FALSE(placement.selectLayout("annex "));
    EXPECT_FALSE(placement.selectLayout("Nowhere"));
    EXPECT_EQ(left.layout(), annex);
    EXPECT_GE(loads, 4);
}

TEST_F(LayoutMonitorPlacementTest, KeyboardChoicesByNumberWaitForTheLiveMode)
{
    selected = &left;
    struct Case {
        bool edit;
        uint8_t blocked;
        int index;
        TLayout* expected;
    };
    const std::vector<Case> cases = {
        {true, 0, 0, nullptr},   {false, 1, 0, nullptr},
        {false, 0, -1, nullptr}, {false, 0, 3, hall},  // modulo the number of layouts
        {false, 0, 0, desk},
    };
    for (const Case& c : cases) {
        editMode = c.edit;
        inputBlocked = c.blocked;
        placement.showLayoutByIndex(c.index);
        EXPECT_EQ(left.layout(), c.expected) << c.edit << " " << int(c.blocked) << " " << c.index;
        placement.setMonitorLayout(nullptr, &left, false);
    }
}

}  // namespace layout_monitor_placement_test
