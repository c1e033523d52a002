// The live mode's event-history panels: a layout shown on a monitor whose event list becomes the event
// list controller's has its history panels listed with the pictures they show; pictures kept while the
// layouts are read again show on the panels made anew, and a new login's wall starts empty.
#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "tests/app/live_mode_test_support.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace {

// "Plain": one video panel; "Wall": an event playback panel, the event list and two linked history panels.
std::string liveHistoryLayouts()
{
    std::string text = "[Plain]\r\nname=Plain\r\nVersion=2\r\nPanelCount=1\r\n"
                       "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=640\r\nPanel.1.Height=480\r\n"
                       "Panel.1.Type=1\r\nPanel.1.Name=Video\r\nPanel.1.Id=1\r\n\r\n";
    // The wall's tag is stored, as the site's are: the kept pictures go by it.
    text += "[Wall]\r\nname=Wall\r\ntag=d2FsbC1sYXlvdXQtdGFnIQ==\r\nVersion=2\r\nPanelCount=4\r\n"
            "Panel.1.Left=0\r\nPanel.1.Top=0\r\nPanel.1.Width=640\r\nPanel.1.Height=360\r\n"
            "Panel.1.Type=6\r\nPanel.1.Name=Playback\r\nPanel.1.Id=1\r\n"
            "Panel.2.Left=640\r\nPanel.2.Top=0\r\nPanel.2.Width=640\r\nPanel.2.Height=360\r\n"
            "Panel.2.Type=3\r\nPanel.2.Name=Events\r\nPanel.2.Id=2\r\n";
    for (int n = 1; n <= 2; ++n) {
        const std::string key = "Panel." + std::to_string(n + 2) + ".";
        text += key + "Left=" + std::to_string((n - 1) * 640) + "\r\n" + key + "Top=360\r\n" + key + "Width=640\r\n" +
                key + "Height=360\r\n" + key + "Type=18\r\n" + key + "Name=History " + std::to_string(n) + "\r\n" +
                key + "Id=" + std::to_string(n + 2) + "\r\n" + key + "EventHistoryId=" + std::to_string(n) + "\r\n" +
                key + "EventHistoryLinkId=" + std::to_string(n - 1) + "\r\n" + key + "EventHistoryServerIds=7\r\n" +
                key + "EventHistoryDeviceIds=1\r\n" + key + "EventHistoryEnabledEvents=Motion\r\n";
    }
    return text + "\r\n";
}

std::vector<TfoViewerPanelEventHistory*> liveHistoryPanels(TLayout& layout)
{
    std::vector<TfoViewerPanelEventHistory*> found;
    for (TfoViewerPanel* panel : layout.panels) {
        if (auto* history = dynamic_cast<TfoViewerPanelEventHistory*>(panel)) {
            found.push_back(history);
        }
    }
    return found;
}

// A picture of one colour, as the history keeps it (JPEG bytes).
void liveHistorySetPicture(TDatabaseImageViewer& viewer, Qt::GlobalColor colour)
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    TDatabaseImageViewer source;
    source.setJpegData(jpeg.constData(), jpeg.size());
    viewer.setImage(&source);
}

// What a history panel shows: its picture's label inside the panel, with a picture or the "No image" text.
struct LiveHistoryShown {
    bool labelInPanel = false;
    bool picture = false;
};

LiveHistoryShown liveHistoryShown(const TfoViewerPanelEventHistory& panel)
{
    LiveHistoryShown shown;
    const std::shared_ptr<TDatabaseImageViewer>& viewer = panel.image();
    QCustomImage* label = viewer ? viewer->label() : nullptr;
    shown.labelInPanel = label != nullptr && label->parentWidget() == &panel && !label->isHidden();
    shown.picture = label != nullptr && label->pixmap(Qt::ReturnByValue).width() > 0;
    return shown;
}

class LiveEventHistoryPanels : public live_test::LiveModeFixture {
protected:
    // The wall shown, its first panel holding a red picture.
    void showWallWithAPicture()
    {
        viewer->ctrlLayout->layoutsStore().setText(liveHistoryLayouts());
        local.selected = true;
        viewer->ctrlLayout->placement().selectLayout("Wall");
        ASSERT_NE(local.layout(), nullptr);
        ASSERT_EQ(viewer->ctrlEventList->layout(), local.layout());
        const std::vector<TfoViewerPanelEventHistory*> panels = liveHistoryPanels(*local.layout());
        ASSERT_EQ(panels.size(), 2u);
        ASSERT_NE(panels[0]->image(), nullptr);
        liveHistorySetPicture(*panels[0]->image(), Qt::red);
        ASSERT_TRUE(liveHistoryShown(*panels[0]).picture);
    }
};

// The wall is shown after a layout without an event list: once its event list is the controller's, each of
// its history panels holds a picture to take the events looked at (an empty panel takes none, so the wall
// stayed empty until another layout change collected the panels again).
TEST_F(LiveEventHistoryPanels, AWallShownAfterALayoutWithoutAnEventListHoldsItsPictures)
{
    makeAndInit();
    viewer->ctrlLayout->layoutsStore().setText(liveHistoryLayouts());
    local.selected = true;
    // The layout controller tells the live mode of each layout a monitor shows, once.
    viewer->ctrlLayout->placement().selectLayout("Plain");
    ASSERT_NE(local.layout(), nullptr);
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);

    viewer->ctrlLayout->placement().selectLayout("Wall");
    ASSERT_NE(local.layout(), nullptr);
    ASSERT_EQ(local.layout()->sectionName, "Wall");
    EXPECT_EQ(viewer->ctrlEventList->layout(), local.layout());
    const std::vector<TfoViewerPanelEventHistory*> panels = liveHistoryPanels(*local.layout());
    ASSERT_EQ(panels.size(), 2u);
    for (const TfoViewerPanelEventHistory* panel : panels) {
        EXPECT_NE(panel->image(), nullptr) << panel->settings.historyId;
    }

    // Shown again after the plain layout, the wall's panels hold their pictures once more.
    viewer->ctrlLayout->placement().selectLayout("Plain");
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);
    viewer->ctrlLayout->placement().selectLayout("Wall");
    for (const TfoViewerPanelEventHistory* panel : liveHistoryPanels(*local.layout())) {
        EXPECT_NE(panel->image(), nullptr) << panel->settings.historyId;
    }
}

// The layouts text read again (the same text, as a new login brings it) makes every panel anew: the
// pictures the history keeps show on the new panels, not inside the panels that went.
TEST_F(LiveEventHistoryPanels, KeptPicturesShowOnTheWallsPanelsMadeAgain)
{
    makeAndInit();
    showWallWithAPicture();
    viewer->ctrlLayout->placement().selectLayout("Plain");

    viewer->ctrlLayout->layoutsStore().setText(liveHistoryLayouts());
    viewer->ctrlLayout->placement().selectLayout("Wall");
    ASSERT_NE(local.layout(), nullptr);
    ASSERT_EQ(viewer->ctrlEventList->layout(), local.layout());
    const std::vector<TfoViewerPanelEventHistory*> panels = liveHistoryPanels(*local.layout());
    ASSERT_EQ(panels.size(), 2u);
    for (const TfoViewerPanelEventHistory* panel : panels) {
        EXPECT_TRUE(liveHistoryShown(*panel).labelInPanel) << panel->settings.historyId;
    }
    EXPECT_TRUE(liveHistoryShown(*panels[0]).picture);
    EXPECT_FALSE(liveHistoryShown(*panels[1]).picture);
}

// After a logout and a new login the wall's panels are bound to the new session: each shows its own empty
// picture ("No image"), none of the previous user's, and takes the pictures of the events looked at now.
TEST_F(LiveEventHistoryPanels, ANewLoginsWallStartsEmptyAndShowsItsPictures)
{
    makeAndInit();
    showWallWithAPicture();

    viewer->logout();
    EXPECT_EQ(viewer->ctrlEventList->layout(), nullptr);
    EXPECT_TRUE(viewer->ctrlEventList->historyImages().empty());
    // The next login brings the layouts text again and shows the wall.
    viewer->ctrlLayout->layoutsStore().setText(liveHistoryLayouts());
    viewer->ctrlLayout->placement().selectLayout("Wall");
    ASSERT_NE(local.layout(), nullptr);
    ASSERT_EQ(viewer->ctrlEventList->layout(), local.layout());
    const std::vector<TfoViewerPanelEventHistory*> panels = liveHistoryPanels(*local.layout());
    ASSERT_EQ(panels.size(), 2u);
    for (const TfoViewerPanelEventHistory* panel : panels) {
        const LiveHistoryShown shown = liveHistoryShown(*panel);
        EXPECT_TRUE(shown.labelInPanel) << panel->settings.historyId;
        EXPECT_FALSE(shown.picture) << panel->settings.historyId;
        ASSERT_NE(panel->image(), nullptr);
        EXPECT_EQ(panel->image()->label()->text(), "No image") << panel->settings.historyId;
    }
    // A picture the history hands this session's first panel shows there.
    liveHistorySetPicture(*panels[0]->image(), Qt::blue);
    EXPECT_TRUE(liveHistoryShown(*panels[0]).picture);
}

}  // namespace
