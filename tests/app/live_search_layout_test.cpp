// The live mode over the search library's controller, as the program makes it: the "Vexor Search" layout is
// made, joins the layouts monitors can show, and a search runs through the live mode's sender, signals and
// progress messages to the results table.
#include "client/app/live_monitors.h"
#include "client/app/live_search_layout.h"
#include "client/app/live_server_events.h"
#include "client/app/live_user_texts.h"
#include "client/app/main_event_dispatcher.h"
#include "client/search/search_form.h"
#include "client/search/search_layout_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/server_link/rights/operator_rights.h"
#include "tests/app/live_mode_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using live_test::LiveModeFixture;

// Camera 3's motion on server 1, as the server sends it, received by the live mode.
template <class Viewer>
void liveSearchMotionSignal(Viewer& viewer)
{
    vms_common::kova_core_client::SignalViewer signal("Motion");
    signal.timestamp = 45413.1;
    signal.setServerId(1);
    signal.setDeviceId(3);
    signal.writeState();
    viewer.serverEvents().serverSignalReceived(signal);
}

class LiveSearchLayoutTest : public LiveModeFixture {
protected:
    LiveSearchLayoutTest()
    {
        adjustParts = [](LiveModeParts& parts) {
            parts.layoutKovaSearch = [](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
                return std::make_unique<LiveKovaSearch>(playbacks, std::move(context));
            };
        };
    }
    TCtrlLayoutKovaSearch& real() { return dynamic_cast<LiveKovaSearch&>(*viewer->ctrlLayoutKovaSearch).controller(); }
    int rows() { return real().form()->resultsModel().rowCount(); }
};

TEST_F(LiveSearchLayoutTest, InitMakesTheSearchLayoutAndRegistersIt)
{
    makeAndInit();
    ASSERT_NE(dynamic_cast<LiveKovaSearch*>(viewer->ctrlLayoutKovaSearch.get()), nullptr);
    TCtrlLayoutKovaSearch& search = real();
    // Its init ran: the layout made there is one the monitors can show; its tabs wait for its first show.
    EXPECT_FALSE(search.isFormMade());
    EXPECT_EQ(search.tab(TCtrlLayoutKovaSearch::kVcaTab), nullptr);
    bool registered = false;
    for (int i = 0; i < viewer->ctrlLayout->hooks().externalLayouts.Count(); ++i) {
        registered = registered || viewer->ctrlLayout->hooks().externalLayouts[i] == &search.searchLayout();
    }
    EXPECT_TRUE(registered);
    EXPECT_EQ(search.searchLayout().sectionName, "Vexor Search");
    // What the live mode sets on the layout controller reaches the search's.
    EXPECT_EQ(search.hooks().timelineContext, &viewer->timelineCache);
    EXPECT_EQ(search.hooks().monitors, monitors.list);
    EXPECT_TRUE(search.hooks().onMonitorLayoutChanged);
    EXPECT_TRUE(search.hooks().onViewerSelected);
    EXPECT_FALSE(sink_->contains("TCtrlLayoutKovaSearch"));
    viewer->userTexts().setOperatorName("anna");
    EXPECT_EQ(search.hooks().userName, "anna");
    viewer->setSettings(vms_common::kova_core_client::OperatorRights("", "", 0));
    EXPECT_NE(search.hooks().settings, nullptr);
    // A new monitor list reaches it too: the layout's monitor is looked up among them.
    live_test::LiveTestMonitor second{"Second", ILayoutMonitorView::kLocalScreen, "10.0.0.9", false};
    monitors.list.push_back(&second);
    viewer->liveMonitors().monitorListChanged();
    EXPECT_EQ(search.hooks().monitors, monitors.list);
    search.makeForm();
    EXPECT_NE(search.tab(TCtrlLayoutKovaSearch::kVcaTab), nullptr);
    viewer.reset();
}

// A server's live signal that reaches the live mode before the search was ever shown is no result of a search
// when the search is shown: nobody searched.
TEST_F(LiveSearchLayoutTest, ASignalBeforeTheSearchWasShownIsNoResultWhenItIs)
{
    makeAndInit();
    liveSearchMotionSignal(*viewer);
    TCtrlLayoutKovaSearch& search = real();
    ASSERT_FALSE(search.isFormMade());
    search.makeForm();
    search.form()->setCurrentIndex(TCtrlLayoutKovaSearch::kEventsTab);
    search.showCurrentResults();
    EXPECT_EQ(rows(), 0);
    viewer.reset();
}

TEST_F(LiveSearchLayoutTest, ASearchRunsThroughTheLiveModesSenderSignalsAndProgress)
{
    makeAndInit();
    TCtrlLayoutKovaSearch& search = real();
    search.makeForm();
    search.form()->setCurrentIndex(TCtrlLayoutKovaSearch::kEventsTab);
    // The day of the server's event.
    search.setDateTimeRange(kova::TDateTime(45413.0), kova::TDateTime(45414.0));
    search.search();
    // The request went out through the live mode's sender (without it the search stops at once).
    EXPECT_TRUE(search.timeOutRunning());
    int status = 0;
    makeDispatchedLiveMode(*viewer)->searchTimerEvent(1, &status);
    EXPECT_TRUE(search.timeOutRunning());
    liveSearchMotionSignal(*viewer);
    // The client's own signals are no results.
    viewer->serverEvents().signalReceived(vms_common::kova_core_client::SignalViewer("UserLoggedIn"));
    EXPECT_EQ(rows(), 0);
    status = 1;
    makeDispatchedLiveMode(*viewer)->searchTimerEvent(1, &status);
    EXPECT_FALSE(search.timeOutRunning());
    EXPECT_EQ(rows(), 1);
    // Logout clears the results.
    viewer->logout();
    EXPECT_EQ(rows(), 0);
}

}  // namespace
