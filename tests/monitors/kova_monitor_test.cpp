// A monitor on its own: its initial state, the setters' change notification, a screen's window with its bar
// and full-screen layout, the window's requests and close, and the peer's information record.
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "tests/mainwindow/mainwindow_test_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include <string>
#include <vector>

namespace {

// As a base class, WithApp is set up before the monitor member and torn down after it. The order
// matters because a monitor of the screen kind makes widgets.
class KovaMonitorTest : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    KovaMonitorTest()
    {
        // Counts the notifications of whichever setter sends them, so a test has to reckon with
        // its preparing calls as well.
        monitor.onChanged = [this] { ++changes; };
    }

    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    int changes = 0;
};

TEST_F(KovaMonitorTest, ANewMonitorHasNoKindNoScreenAndNoWindow)
{
    // Here -1 means not set, for both values. Zero would not do, as it is the first screen's
    // index.
    EXPECT_EQ(monitor.kind(), -1);
    EXPECT_EQ(monitor.screenIndex(), -1);
    // A monitor without a kind carries no mark although its peer is not connected; the remote kind
    // gets "!" in that state, as a later test shows.
    EXPECT_EQ(monitor.peer().errorMark(), "");
    EXPECT_EQ(monitor.window(), nullptr);
    EXPECT_EQ(monitor.layoutContainer(), nullptr);
    EXPECT_EQ(monitor.fullScreenLayout(), nullptr);
    EXPECT_FALSE(monitor.peer().isConnected());
    EXPECT_TRUE(monitor.isHidden());
    monitor.setAddress("10.1.1.1");
    monitor.setName("Wall");
    const std::string caption = monitor.peer().caption();
    // rfind with position 0 can match only at the start, so this tests a prefix. Only the two ends
    // of the caption are fixed; the text between them is left open.
    EXPECT_EQ(caption.rfind("10.1.1.1\nWall\n", 0), 0U) << caption;
    EXPECT_EQ(caption.substr(caption.size() - std::string("Connection lost").size()), "Connection lost");
}

TEST_F(KovaMonitorTest, ABlankOrUnchangedNameChangesNothing)
{
    monitor.setName("Lobby");
    // The baseline for the counts that follow, hence fatal.
    ASSERT_EQ(changes, 1);
    // Three names that are refused: spaces only, empty, and the one already set. Neither the name
    // nor the count may move.
    monitor.setName("   ");
    monitor.setName("");
    monitor.setName("Lobby");
    EXPECT_EQ(monitor.name(), "Lobby");
    EXPECT_EQ(changes, 1);
    // Taken untrimmed.
    monitor.setName(" Hall ");
    EXPECT_EQ(monitor.name(), " Hall ");
    EXPECT_EQ(changes, 2);
    // While notify is off (loading), nothing is reported.
    monitor.setNotify(false);
    monitor.setName("Quiet");
    EXPECT_EQ(changes, 2);
}

TEST_F(KovaMonitorTest, AScreenKindMakesTheWindowItsBarAndTheFullScreenLayoutOnce)
{
    // Set before there is a window. The monitor has to keep the value and hand it to the bar once
    // the bar is made, which the isPrimary check below proves.
    monitor.setPrimary(true);
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    // One notification for setPrimary and setType together.
    EXPECT_EQ(changes, 1);
    // Fatal, since the following lines go through this pointer.
    ASSERT_NE(monitor.screenWindow().panelView(), nullptr);
    EXPECT_EQ(monitor.window(), monitor.screenWindow().panelView());
    EXPECT_EQ(monitor.window()->objectName(), QStringLiteral("Layouts"));
    EXPECT_FALSE(monitor.window()->isVisible());
    EXPECT_EQ(monitor.screenWindow().monitorBar(), monitor.screenWindow().panelView()->monitorBar());
    EXPECT_TRUE(monitor.screenWindow().monitorBar()->isPrimary());
    EXPECT_EQ(monitor.layoutContainer(), monitor.screenWindow().panelView()->layoutArea());
    EXPECT_EQ(monitor.layoutScrollArea(), monitor.screenWindow().panelView()->scrollArea());
    ASSERT_NE(monitor.fullScreenLayout(), nullptr);
    EXPECT_EQ(monitor.fullScreenLayout()->sectionName, "Full Screen");
    EXPECT_EQ(monitor.fullScreenLayout()->panels.Count(), 4);

    // Neither a second setType with the same kind nor a direct createPanels may replace the
    // window: the pointer stays the same and the count stays 1.
    QWidget* window = monitor.window();
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    monitor.screenWindow().createPanels();
    EXPECT_EQ(monitor.window(), window);
    EXPECT_EQ(changes, 1);

    // Now the bar exists, so the change has to reach it at once, unlike the first setPrimary.
    monitor.setPrimary(false);
    EXPECT_FALSE(monitor.screenWindow().monitorBar()->isPrimary());
    monitor.screenWindow().deleteFullScreenLayout();
    EXPECT_EQ(monitor.fullScreenLayout(), nullptr);
}

TEST_F(KovaMonitorTest, TheWindowsRequestsReachTheCallbacksWithTheTagWhenItAsksToSelect)
{
    monitor.setTag("3");
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    // One list for all callbacks, so the order of the requests is checked along with their
    // arguments.
    std::vector<std::string> calls;
    // The callbacks are set after setType made the window, so a request must find the callback
    // that is in place when it is sent, not when the window was built.
    monitor.screenWindow().onLayoutChosen = [&](const QString& tag, const QString& uid) {
        calls.push_back("layout " + tag.toStdString() + " " + uid.toStdString());
    };
    monitor.screenWindow().onMultiLayoutChosen = [&](const QString& tag, const QString& uid) {
        calls.push_back("multi " + tag.toStdString() + " " + uid.toStdString());
    };
    monitor.screenWindow().onDeviceChosen = [&](const QString& name) {
        calls.push_back("device " + name.toStdString());
    };
    monitor.screenWindow().onDeviceGroupChosen = [&](const QString& name) {
        calls.push_back("group " + name.toStdString());
    };
    monitor.screenWindow().onSystemEventsChosen = [&](const QString& text) {
        calls.push_back("events " + text.toStdString());
    };
    monitor.screenWindow().setOnFocus(
        [&](TKovaMonitor* focused) { calls.push_back(focused == &monitor ? "focus" : "other"); });
    BasicLayoutPanelView* view = monitor.screenWindow().panelView();
    // The flag decides whether the monitor's tag goes along: true gives "layout 3 uidA", false
    // sends an empty tag, which leaves two spaces in "layout  uidB".
    view->showLayout(QStringLiteral("uidA"), true);
    view->showLayout(QStringLiteral("uidB"), false);
    view->showMultiLayout(QStringLiteral("uidM"), true);
    view->showDevice(QStringLiteral("Cam"));
    view->showDeviceGroup(QStringLiteral("Hall"));
    view->showSystemEvents(QStringLiteral("System Events"));
    // Calls the click handler directly in place of a mouse event. The focus callback receives the
    // monitor, not the view that was clicked.
    view->onLayoutClick(view);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 3 uidA", "layout  uidB", "multi 3 uidM", "device Cam",
                                               "group Hall", "events System Events", "focus"}));
}

TEST_F(KovaMonitorTest, ClosingTheWindowAsksTheCloseHandlerAndTheWindowStays)
{
    int closes = 0;
    // Set before the window exists, the opposite order to the callbacks in the previous test.
    monitor.screenWindow().setCloseHandler([&] { ++closes; });
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    monitor.setScreenIndex(0);
    monitor.setActive(true);
    monitor.screenWindow().showWindow(true);
    ASSERT_TRUE(monitor.window()->isVisible());
    // QWidget::close() returns false when the close event is ignored. The window thus leaves the
    // decision to the handler, and this one only counts, so the window stays visible.
    EXPECT_FALSE(monitor.window()->close());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(monitor.window()->isVisible());
}

TEST_F(KovaMonitorTest, InUseOnAScreenTakesItsGeometryAndIsShownOnlyWhenAsked)
{
    monitor.setType(ILayoutMonitorView::kLocalScreen);
    monitor.setScreenIndex(0);
    monitor.setActive(true);
    // Index 0 is a place in Qt's list and need not be the primary screen, so isPrimary is compared
    // with Qt's answer and not expected to be true.
    QScreen* screen = QGuiApplication::screens().at(0);
    EXPECT_EQ(QRect(monitor.left(), monitor.top(), monitor.width(), monitor.height()), screen->geometry());
    EXPECT_EQ(monitor.isPrimary(), screen == QGuiApplication::primaryScreen());
    // The window is not allowed yet and not shown: the layout controller leaves it hidden.
    EXPECT_TRUE(monitor.isHidden());
    EXPECT_FALSE(monitor.window()->isVisible());
    monitor.screenWindow().showWindow(true);
    EXPECT_FALSE(monitor.isHidden());
    EXPECT_TRUE(monitor.window()->isFullScreen());
    monitor.screenWindow().showWindow(false);
    EXPECT_TRUE(monitor.isHidden());
    EXPECT_FALSE(monitor.window()->isVisible());

    // A screen index beyond the screens keeps the geometry.
    monitor.setScreenIndex(static_cast<int>(QGuiApplication::screens().size()));
    monitor.setActive(true);
    EXPECT_EQ(QRect(monitor.left(), monitor.top(), monitor.width(), monitor.height()), screen->geometry());
}

TEST_F(KovaMonitorTest, ThePeersInformationAppliesOnlyUnderTheMonitorsName)
{
    monitor.setType(ILayoutMonitorView::kRemoteClient);
    monitor.setName("Wall 2");
    // Nothing has been stored yet, so there is nothing to apply.
    EXPECT_FALSE(monitor.peer().applyRemoteInfo());
    MonitorPeerLink::RemoteInformation information;
    information.name = "Wall 1";
    information.screenIndex = 4;
    information.width = 1920;
    information.height = 1080;
    information.remoteStatus = 0;
    information.layoutText = "[Lobby]\r\n";
    // The name is compared before anything is taken over: "Wall 1" does not match "Wall 2", and
    // the screen index remains -1 although the record says 4.
    monitor.peer().storeRemoteInformation(information);
    EXPECT_FALSE(monitor.peer().applyRemoteInfo());
    EXPECT_EQ(monitor.screenIndex(), -1);
    information.name = "Wall 2";
    monitor.peer().storeRemoteInformation(information);
    EXPECT_TRUE(monitor.peer().applyRemoteInfo());
    EXPECT_EQ(monitor.screenIndex(), 4);
    EXPECT_EQ(monitor.width(), 1920);
    EXPECT_EQ(monitor.peer().remoteLayoutText(), "[Lobby]\r\n");
    // Without a ready peer the monitor is still not usable.
    EXPECT_EQ(monitor.peer().errorMark(), "!");
}

// Needs no application object: the monitor is given no kind, so no window is made.
TEST(KovaMonitorRemoteRecord, ALinkThreadsRecordsAreReadWhole)
{
    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    monitor.setName("Wall");
    // Differs from the short text in length and content, so a read that mixes two records equals
    // neither.
    const std::string longText(4096, 'x');
    std::atomic<bool> done{false};
    // What the link's thread does on every monitor information message.
    std::thread link([&] {
        // Even rounds store a record under the monitor's name, odd rounds one under another name.
        // The last round is 4999, which is odd, so "Other" with the long text is what remains.
        for (int i = 0; i < 5000; ++i) {
            MonitorPeerLink::RemoteInformation information;
            information.name = i % 2 == 0 ? "Wall" : "Other";
            information.layoutText = i % 2 == 0 ? "[A]\r\n" : longText;
            information.width = i % 2 == 0 ? 1920 : 640;
            information.height = i % 2 == 0 ? 1080 : 480;
            information.remoteStatus = 0;
            monitor.peer().storeRemoteInformation(information);
        }
        done = true;
    });
    std::set<std::string> seen;
    // If the link finishes first, this loop may not run at all; the check after the join still
    // holds then.
    while (!done) {
        seen.insert(monitor.peer().remoteLayoutText());
        if (monitor.peer().applyRemoteInfo()) {
            // Applied only under the monitor's own name, so only that record's size.
            EXPECT_EQ(monitor.width(), 1920);
            EXPECT_EQ(monitor.height(), 1080);
        }
    }
    // From here on only this thread touches the monitor.
    link.join();
    for (const std::string& text : seen) {
        // Empty is allowed because the first read can come before the first record is stored.
        EXPECT_TRUE(text.empty() || text == "[A]\r\n" || text == longText) << text.size();
    }
    // After round 4999 the name does not match, so applying fails and the long text has to be
    // there.
    EXPECT_TRUE(monitor.peer().applyRemoteInfo() || monitor.peer().remoteLayoutText() == longText);
}

}  // namespace
