// The event history panel: the stored pairs decide which events it takes, a linked panel continues the
// chain (id + 1, linked to the last), the image panel's picture and message, and the chain itself: heads
// take the new picture once per event time, linked panels the picture handed on, a ring without a head
// nothing.
#include "client/viewer/panels/viewer_panel_event_history.h"

#include "ui_viewer_panel_image.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/widgets/pictures/database_image_viewer.h"
#include "common/base/ini/ini_file.h"
#include "tests/widgets/widgets_test_support.h"

namespace event_history_panel_test {

class EventHistoryPanelTest : public ::testing::Test {
protected:
    void SetUp() override { widgets_test::app(); }
};

TEST_F(EventHistoryPanelTest, StoredPairsTakeOnlyTheirOwnEvents)
{
    kova::TIniFile ini(nullptr, false);
    ini.writeString("L", "Panel.4.EventHistoryServerIds", "1, 2");
    ini.writeString("L", "Panel.4.EventHistoryDeviceIds", "5, 7");
    ini.writeString("L", "Panel.4.EventHistoryEnabledEvents", "Motion");
    ini.writeString("L", "Panel.4.EventHistoryId", "3");
    TfoViewerPanelEventHistory panel;
    panel.loadFromIni(ini, "L", 4);
    EXPECT_EQ(panel.getPanelType(), 18);
    EXPECT_EQ(panel.settings.historyId, 3);
    EXPECT_TRUE(panel.settings.isEventEnabled(5, 1, "Motion"));
    EXPECT_TRUE(panel.settings.isEventEnabled(7, 2, "Motion"));
    EXPECT_FALSE(panel.settings.isEventEnabled(7, 1, "Motion"));
    EXPECT_FALSE(panel.settings.isEventEnabled(5, 1, "AlarmInput1"));

    kova::TIniFile written(nullptr, false);
    panel.saveToIni(written, "L", 4);
    EXPECT_EQ(written.readString("L", "Panel.4.EventHistoryServerIds", ""), "1, 2");
    EXPECT_EQ(written.readString("L", "Panel.4.EventHistoryDeviceIds", ""), "5, 7");
    EXPECT_EQ(written.readInteger("L", "Panel.4.Type", 0), 18);
}

TEST_F(EventHistoryPanelTest, LinkedPanelContinuesTheChain)
{
    TfoViewerPanelEventHistory first;
    first.settings.serverIds = {1};
    first.settings.deviceIds = {5};
    first.settings.enabledEvents.lines = {"Motion"};
    TfoViewerPanelEventHistory second;
    second.linkTo(first);
    TfoViewerPanelEventHistory third;
    third.linkTo(second);
    EXPECT_EQ(second.settings.historyId, 2);
    EXPECT_EQ(second.settings.linkId, 1);
    EXPECT_EQ(third.settings.historyId, 3);
    EXPECT_EQ(third.settings.linkId, 2);
    EXPECT_EQ(third.settings.deviceIds, std::vector<int>{5});
    EXPECT_EQ(third.settings.enabledEvents.lines, std::vector<std::string>{"Motion"});
    // Settings from the dialog keep the link.
    EventHistorySettings edited;
    edited.historyId = 7;
    edited.linkId = 9;
    edited.enabledEvents.lines = {"AlarmInput1"};
    third.setSettings(edited);
    EXPECT_EQ(third.settings.historyId, 7);
    EXPECT_EQ(third.settings.linkId, 2);
}

TEST_F(EventHistoryPanelTest, PictureAndMessage)
{
    TfoViewerPanelEventHistory panel;
    QLabel* message = panel.messageLabel();
    EXPECT_TRUE(message->isHidden());
    panel.showMessage("Camera offline");
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), "Camera offline");
    auto viewer = std::make_shared<TDatabaseImageViewer>();
    panel.setImage(viewer);
    EXPECT_TRUE(message->isHidden());
    EXPECT_EQ(panel.image(), viewer);
    panel.setImage(nullptr);
    EXPECT_TRUE(message->isHidden()) << "an empty viewer leaves the panel blank";
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&panel, &change);
    EXPECT_EQ(message->text(), "No Image");
    EXPECT_TRUE(message->isHidden());
}

EventHistorySettings chainPanel(int id, int link)
{
    EventHistorySettings settings;
    settings.historyId = id;
    settings.linkId = link;
    settings.serverIds = {1};
    settings.deviceIds = {5};
    settings.enabledEvents.lines = {"Motion"};
    return settings;
}

TEST_F(EventHistoryPanelTest, ChainHandsPicturesOnOncePerEvent)
{
    EventHistorySettings a = chainPanel(1, 0);
    EventHistorySettings b = chainPanel(2, 1);
    EventHistorySettings c = chainPanel(3, 2);
    EventHistorySettings other = chainPanel(4, 0);
    other.deviceIds = {6};
    std::vector<EventHistorySettings*> panels{&c, &a, &other, &b};
    const kova::TDateTime time(46037.5);
    // c takes b's previous picture (index 3 + 1), b takes a's (index 1 + 1), a the new one.
    EXPECT_EQ(passEventPicture(panels, 1, 5, "Motion", time), (std::vector<int>{4, 0, -1, 2}));
    EXPECT_EQ(a.newestEventTime.value(), 46037.5);
    // The same event again: nobody takes it twice.
    EXPECT_EQ(passEventPicture(panels, 1, 5, "Motion", time), (std::vector<int>{-1, -1, -1, -1}));
    // An event the head does not take stops the chain there.
    EXPECT_EQ(passEventPicture(panels, 1, 5, "AlarmInput1", kova::TDateTime(46037.6)),
              (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(EventHistoryPanelTest, RingWithoutHeadGetsNothingAndRingBehindHeadEnds)
{
    EventHistorySettings one = chainPanel(1, 2);
    EventHistorySettings two = chainPanel(2, 1);
    std::vector<EventHistorySettings*> ring{&one, &two};
    EXPECT_EQ(passEventPicture(ring, 1, 5, "Motion", kova::TDateTime(46037.5)), (std::vector<int>{-1, -1}));

    EventHistorySettings head = chainPanel(1, 0);
    EventHistorySettings x = chainPanel(2, 1);
    EventHistorySettings y = chainPanel(1, 2);  // links back into the chain
    std::vector<EventHistorySettings*> chain{&head, &x, &y};
    EXPECT_EQ(passEventPicture(chain, 1, 5, "Motion", kova::TDateTime(46037.5)), (std::vector<int>{0, 1, 2}));
}

}  // namespace event_history_panel_test
