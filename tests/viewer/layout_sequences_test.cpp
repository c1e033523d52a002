#include "client/viewer/controllers/layout_sequences.h"

#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "tests/viewer/layout_parts_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace layout_sequences_test {

using layout_parts_test::ControllerTestMonitor;
namespace kct = vms_common::kova_core_types;

// A timer that never fires by itself: the tests here are about which panel a sequence starts on.
class StillSequenceTimer : public SequenceTimer {
public:
    void start(int64_t /*delayMs*/) override { active = true; }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    int64_t nowMs() const override { return 1000; }
    bool active = false;
};

class LayoutSequencesTest : public ::testing::Test, public layout_parts_test::ShownLayouts {
protected:
    LayoutSequencesTest()
    {
        left.setLayout(desk);
        right.setLayout(side);
        sequences.setGroupsText("[1]\r\nname=Doors\r\ninterval=5\r\ncount=2\r\ndevice.0.deviceid=1\r\n"
                                "device.0.serverid=9\r\ndevice.1.deviceid=2\r\ndevice.1.serverid=9\r\n\r\n"
                                "[2]\r\nname=Yard\r\ninterval=5\r\ncount=1\r\ndevice.0.deviceid=31\r\n"
                                "device.0.serverid=9\r\n");
    }
    // What the sequences gave their panels, as "<layout>/<panel number>=<server>/<device>".
    std::vector<std::string> assigned;

    ControllerTestMonitor& left = addScreen("Left");
    ControllerTestMonitor& right = addScreen("Right");
    TLayout* desk = makeLayout("Desk", "D-1", {kct::Live, kct::Live, kct::Playback});
    TLayout* side = makeLayout("Side", "S-1", {kct::Live, kct::Clock});
    CameraSequences sequences{std::make_unique<StillSequenceTimer>()};
    std::unique_ptr<TLayoutRemote> remoteLayout;
    LayoutScreens screens{monitors};
    LayoutSequences cameraSequences{sequences, screens, remoteLayout,
                                    [this](TLayout* layout, TfoViewerPanel* panel, uint64_t server, int32_t device) {
                                        assigned.push_back(layout->sectionName + "/" + std::to_string(panel->id) + "=" +
                                                           std::to_string(server) + "/" + std::to_string(device));
                                    }};
};

TEST_F(LayoutSequencesTest, AGroupStartsOnTheActiveLayoutsSelectedLivePanelOnly)
{
    // No active layout, then a selected panel that is no live panel: nothing starts.
    cameraSequences.startSequenceByName("Doors");
    left.select();
    desk->selectedPanel = desk->getPanel(2);
    cameraSequences.startSequenceByName("Doors");
    EXPECT_TRUE(assigned.empty());
    EXPECT_TRUE(sequences.panelSequences().empty());

    desk->selectedPanel = desk->getPanel(1);
    cameraSequences.startSequenceByName("doors");  // by name exactly
    cameraSequences.startSequenceByIndex(2);  // past the groups
    cameraSequences.startSequenceByIndex(-1);
    EXPECT_TRUE(assigned.empty());
    cameraSequences.startSequenceByName("Doors");
    cameraSequences.startSequenceByIndex(1);
    EXPECT_EQ(assigned, (std::vector<std::string>{"Desk/2=9/1", "Desk/2=9/31"}));
    ASSERT_EQ(sequences.panelSequences().size(), 1u);  // one sequence per panel: the second replaced the first
    EXPECT_EQ(sequences.panelSequences()[0].groupName, "Yard");
}

TEST_F(LayoutSequencesTest, AGroupStartsOnANumberedPanelOfAShownLayout)
{
    left.select();
    desk->selectedPanel = desk->getPanel(0);
    // The layout of that id on a screen: its panel 1 becomes the selected one, even on the screen not selected.
    cameraSequences.startSequenceOnPanel("S-1", 1, "Doors");
    EXPECT_EQ(side->selectedPanel, side->getPanel(0));
    // The sequence runs on the active layout's selected panel: the right screen is not the selected one.
    EXPECT_EQ(assigned, std::vector<std::string>{"Desk/1=9/1"});

    assigned.clear();
    cameraSequences.startSequenceOnPanelByName("YARD", "D-1", 2);  // ignoring case
    EXPECT_EQ(desk->selectedPanel, desk->getPanel(1));
    EXPECT_EQ(assigned, std::vector<std::string>{"Desk/2=9/31"});

    // Without the layout on a screen, or without the group, not even the selection changes.
    assigned.clear();
    cameraSequences.startSequenceOnPanel("X-9", 1, "Doors");
    cameraSequences.startSequenceOnPanelByName("Gate", "D-1", 1);
    cameraSequences.startSequenceOnPanelByIndex("X-9", 1, 0);
    EXPECT_EQ(desk->selectedPanel, desk->getPanel(1));
    EXPECT_TRUE(assigned.empty());
}

TEST_F(LayoutSequencesTest, StoppingTheSelectedPanelsAndTheActiveLayoutsSequences)
{
    left.select();
    desk->selectedPanel = desk->getPanel(0);
    cameraSequences.startSequenceByName("Doors");
    desk->selectedPanel = desk->getPanel(1);
    cameraSequences.startSequenceByName("Yard");
    ASSERT_EQ(sequences.panelSequences().size(), 2u);

    cameraSequences.stopSelectedPanelSequence();
    ASSERT_EQ(sequences.panelSequences().size(), 1u);
    EXPECT_EQ(sequences.panelSequences()[0].groupName, "Doors");

    // The active layout's for null: another layout's sequence stays.
    right.select();
    side->selectedPanel = side->getPanel(0);
    cameraSequences.startSequenceByName("Yard");
    left.select();
    cameraSequences.stopLayoutSequences(nullptr);
    ASSERT_EQ(sequences.panelSequences().size(), 1u);
    EXPECT_EQ(sequences.panelSequences()[0].layout, side);
    cameraSequences.stopLayoutSequences(side);
    EXPECT_TRUE(sequences.panelSequences().empty());
}

}  // namespace layout_sequences_test
