// The search layout controller, offscreen: the six tabs in page order with the layout and its two panels,
// a search that sends nothing, two servers whose results show only after both finished, the time-out that a
// running status restarts and silence ends (posted to the UI thread), signals while the VCA tab is current,
// the played-back result (a POS result at its image time, the image id of the value text), and the privacy
// flag on every panel.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/search/search_form.h"
#include "client/search/search_layout_controller.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/controls/custom_label.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/post_recorder.h"
#include "tests/search/search_test_support.h"
#include "tests/viewer/layout_controller_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_form.h"

namespace {

using namespace search_test;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

class SearchLayout : public ::testing::Test, public widgets_test::WithApp {
protected:
    explicit SearchLayout(int32_t timeoutMs = 200) : search(playbacks, timeoutMs)
    {
        search.hooks().onLayoutCreated = [this](TLayout* layout) { created = layout; };
        for (uint64_t id : {1u, 2u}) {
            auto session = std::make_unique<TKovaServer>();
            session->serverId = id;
            session->SetDescription("Recorder " + std::to_string(id));
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.release());
        }
        search.setServer(&servers);
    }

    Ui_foKovaSearch* ui() { return search.form()->widgets(); }
    bool running() { return !ui()->laSearchRunning->isHidden(); }
    void selectTab(TCtrlLayoutKovaSearch::TabIndex index) { ui()->tbSearchTabs->setCurrentIndex(index); }
    int rows() { return search.form()->resultsModel().rowCount(); }
    // The day the cases' signals lie in (2024-05-01): the fields of every tab show it, so that a search
    // asks for it.
    void rangeOfTheDay() { search.setDateTimeRange(kova::TDateTime(45413.0), kova::TDateTime(45414.0)); }
    // Every tab as after its search of that day, without sending anything.
    void searchedTheDay()
    {
        for (int index = 0; index < TCtrlLayoutKovaSearch::kTabCount; ++index) {
            search.tab(static_cast<TCtrlLayoutKovaSearch::TabIndex>(index))
                ->setSearchedSpan(kova::TDateTime(45413.0), kova::TDateTime(45414.0));
        }
    }

    vexor::test::PostRecorder posts;
    std::array<TCtrlPlayback, 2> playbacks;
    TKovaServerList servers{true};
    TCtrlLayoutKovaSearch search;
    TLayout* created = nullptr;
};

// Init makes the layout the monitors can show; its first show makes the tabs and the panels.
TEST_F(SearchLayout, InitMakesTheLayoutAndItsFirstShowTheSixTabsInPageOrderWithThePanels)
{
    search.init();
    EXPECT_EQ(created, &search.searchLayout());
    EXPECT_FALSE(search.isFormMade());
    EXPECT_EQ(ui()->tbSearchTabs->count(), 0);
    EXPECT_EQ(search.tab(TCtrlLayoutKovaSearch::kMotionTab), nullptr);
    EXPECT_EQ(search.livePanel(), nullptr);
    EXPECT_EQ(search.searchLayout().panels.Count(), 0);
    // The calls of the live mode before that change nothing and fail nothing.
    search.refreshDevices();
    search.handleSearchStatus(1, 1);
    search.showCurrentResults();
    search.onLayoutHidden();
    EXPECT_FALSE(search.isFormMade());

    search.searchLayout().setLayoutVisible(true);
    ASSERT_TRUE(search.isFormMade());
    EXPECT_TRUE(search.isActive());
    search.searchLayout().setLayoutVisible(false);
    ASSERT_EQ(ui()->tbSearchTabs->count(), 6);
    const std::vector<std::string> names = {"Motion",        "KovaSearchPlavik",   "KovaSearchEvents",
                                            "KovaSearchPos", "KovaSearchIntercom", "KovaSearchVca"};
    const std::vector<QString> titles = {"Motion", "ANPR", "Events", "POS", "Intercom", "Vca"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(search.tab(TCtrlLayoutKovaSearch::TabIndex(i)), nullptr);
        EXPECT_EQ(search.tab(TCtrlLayoutKovaSearch::TabIndex(i))->name(), names[static_cast<size_t>(i)]);
        EXPECT_EQ(ui()->tbSearchTabs->tabText(i), titles[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(created, &search.searchLayout());
    EXPECT_EQ(search.searchLayout().sectionName, "Vexor Search");
    ASSERT_NE(search.livePanel(), nullptr);
    ASSERT_NE(search.eventPanel(), nullptr);
    EXPECT_EQ(search.livePanel()->parentWidget(), search.form()->livePanelArea());
    EXPECT_EQ(search.eventPanel()->parentWidget(), search.form()->eventPanelArea());
    EXPECT_EQ(search.livePanel()->getStreamDisplayType(), 1);
    EXPECT_EQ(search.eventPanel()->getStreamDisplayType(), 17);
    // The default range: the last ten minutes.
    CtrlSearchBasic* events = search.tab(TCtrlLayoutKovaSearch::kEventsTab);
    const double minutes = (events->endDateTime().value() - events->startDateTime().value()) * 24 * 60;
    EXPECT_NEAR(minutes, 10.0, 0.05);
}

// The tabs' first span is the ten minutes before the search was first opened, however long after the
// client's start (the layout's init) that was; showing it again keeps what the operator has.
TEST_F(SearchLayout, TheFirstSpanIsTheTenMinutesBeforeTheSearchOpened)
{
    double now = 46000.25;
    search.nowUtc = [&now] { return now; };
    search.init();
    now += 2.0 / 24.0;  // two hours of live video later
    search.searchLayout().setLayoutVisible(true);
    ASSERT_TRUE(search.isFormMade());
    for (int index = 0; index < TCtrlLayoutKovaSearch::kTabCount; ++index) {
        CtrlSearchBasic* tab = search.tab(static_cast<TCtrlLayoutKovaSearch::TabIndex>(index));
        SCOPED_TRACE(tab->name());
        EXPECT_NEAR((now - tab->endDateTime().value()) * 86400.0, 0.0, 60.0) << "seconds";
        EXPECT_NEAR((tab->endDateTime().value() - tab->startDateTime().value()) * 24 * 60, 10.0, 0.05);
    }
    search.searchLayout().setLayoutVisible(false);
    const double end = search.tab(TCtrlLayoutKovaSearch::kMotionTab)->endDateTime().value();
    now += 1.0 / 24.0;
    search.searchLayout().setLayoutVisible(true);
    EXPECT_DOUBLE_EQ(search.tab(TCtrlLayoutKovaSearch::kMotionTab)->endDateTime().value(), end);
    search.searchLayout().setLayoutVisible(false);
}

size_t searchResultCount(CtrlSearchBasic* tab)
{
    kova::TReadLocker reader(tab->results()->rwLock);
    return tab->results()->value.size();
}

// Signals come from the login on, long before the operator opens the search: before the tabs are made nobody
// has searched, so none of them is a result; once made, a tab takes what its last search's span holds.
TEST_F(SearchLayout, SignalsBeforeTheTabsAreMadeAreNoResultAndLaterOnesOnlyInTheSearchedSpan)
{
    search.init();
    search.handleSignal(serverSignal("Motion", 45413.1, 1, 3));
    search.handleSignal(serverSignal("PelmarVCA", 45413.2, 1, 3));
    search.handleSignal(serverSignal("POS.NozzleOut", 45413.3, 2, 4, "pump 3"));
    search.makeForm();
    for (int index = 0; index < TCtrlLayoutKovaSearch::kTabCount; ++index) {
        EXPECT_EQ(searchResultCount(search.tab(static_cast<TCtrlLayoutKovaSearch::TabIndex>(index))), 0u) << index;
    }
    // Made, but not searched yet: a live signal is still no result.
    search.handleSignal(serverSignal("Motion", 45413.4, 1, 3));
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kMotionTab)), 0u);
    searchedTheDay();
    search.handleSignal(serverSignal("Motion", 45413.5, 1, 3));
    search.handleSignal(serverSignal("POS.NozzleOut", 45413.6, 2, 4, "pump 3"));
    // The day after the span, as the live events after a search's end are.
    search.handleSignal(serverSignal("Motion", 45414.5, 1, 3));
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kMotionTab)), 1u);
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kPosTab)), 1u);
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kEventsTab)), 2u);
    // The VCA tab takes signals only while it is current, and the first tab is.
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kVcaTab)), 0u);
}

// The live events a server sent since the login do not fill the results when the search is opened, nor when
// another tab is shown: the table stays empty until a search.
TEST_F(SearchLayout, OpeningTheSearchAndSwitchingTabsShowNoLiveEvents)
{
    search.init();
    search.handleSignal(serverSignal("Motion", kova::TDateTime::nowUtc().value(), 1, 3));
    search.makeForm();
    search.form()->show();
    search.handleSignal(serverSignal("Motion", kova::TDateTime::nowUtc().value(), 1, 3, "later"));
    search.handleSignal(serverSignal("CamAlarmInputHigh", kova::TDateTime::nowUtc().value(), 1, 3, "Door open"));
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    EXPECT_EQ(rows(), 0);
    selectTab(TCtrlLayoutKovaSearch::kMotionTab);
    EXPECT_EQ(rows(), 0);
}

// A server's thread delivers while the tabs are being made: a signal is either let go (no tab yet) or taken
// by complete tabs, never seen half made; those after the hand-over are all taken.
TEST_F(SearchLayout, SignalsOfAServerThreadDuringTheHandOverReachOnlyCompleteTabs)
{
    constexpr int kSignals = 3000;
    search.init();
    std::atomic<bool> underWay{false};
    std::atomic<bool> made{false};
    std::atomic<int> afterMade{0};
    std::thread server([&] {
        for (int n = 0; n < kSignals; ++n) {
            const bool handedOver = made.load();
            search.handleSignal(serverSignal("Motion", 45413.0 + n * 1e-5, 1, 3));
            afterMade += handedOver ? 1 : 0;
            if (n == kSignals / 10) {
                underWay.store(true);
            }
        }
    });
    while (!underWay.load()) {
        std::this_thread::yield();
    }
    search.makeForm();
    searchedTheDay();
    made.store(true);
    server.join();
    const size_t taken = searchResultCount(search.tab(TCtrlLayoutKovaSearch::kMotionTab));
    EXPECT_GE(taken, static_cast<size_t>(afterMade.load()));
    EXPECT_LE(taken, static_cast<size_t>(kSignals));
    EXPECT_EQ(searchResultCount(search.tab(TCtrlLayoutKovaSearch::kEventsTab)), taken);
}

TEST_F(SearchLayout, SearchWithoutATabStopsTheSpinner)
{
    // Without a current page the search cannot run, and the form must not stay in its running state.
    search.init();
    search.makeForm();
    search.form()->show();
    ui()->tbSearchTabs->clear();
    ASSERT_EQ(search.currentTab(), nullptr);
    ui()->btSearch->click();
    EXPECT_FALSE(running());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    EXPECT_FALSE(search.timeOutRunning());
}

TEST_F(SearchLayout, SearchThatSendsNothingStopsAtOnce)
{
    // The motion tab without a camera sends nothing.
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    search.makeForm();
    search.form()->show();
    selectTab(TCtrlLayoutKovaSearch::kPosTab);
    selectTab(TCtrlLayoutKovaSearch::kMotionTab);
    ui()->btSearch->click();
    EXPECT_FALSE(running());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    EXPECT_FALSE(search.timeOutRunning());
}

TEST_F(SearchLayout, TwoServersShowTheResultsOnlyWhenBothFinished)
{
    std::vector<uint64_t> sentTo;
    search.requestSender = [&](uint64_t serverId, TNVPacket*) {
        sentTo.push_back(serverId);
        return true;
    };
    search.init();
    search.makeForm();
    search.form()->show();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    rangeOfTheDay();
    ui()->btSearch->click();
    ASSERT_EQ(sentTo, std::vector<uint64_t>{0});
    EXPECT_TRUE(running());
    EXPECT_FALSE(ui()->btSearch->isEnabled());
    EXPECT_TRUE(search.timeOutRunning());
    CtrlSearchBasic* events = search.tab(TCtrlLayoutKovaSearch::kEventsTab);
    events->pendingServers() = {1, 2};

    // Two sessions deliver their signals at once.
    std::thread first([&] {
        for (int i = 0; i < 50; ++i) {
            search.handleSignal(serverSignal("Motion", 45413.0 + i * 0.001, 1, 3));
        }
    });
    std::thread second([&] {
        for (int i = 0; i < 50; ++i) {
            search.handleSignal(serverSignal("Motion", 45413.0005 + i * 0.001, 2, 4));
        }
    });
    first.join();
    second.join();
    {
        kova::TReadLocker reader(events->results()->rwLock);
        ASSERT_EQ(events->results()->value.size(), 100u);
    }
    search.handleSearchStatus(1, 0);
    EXPECT_TRUE(search.timeOutRunning());
    search.handleSearchStatus(1, 1);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(running());
    // The second server is still awaited, within the time-out.
    EXPECT_TRUE(search.timeOutRunning());
    search.handleSearchStatus(2, 1);
    EXPECT_EQ(rows(), 100);
    EXPECT_FALSE(running());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
}

// A status names no search: after a tab change it counts for the tab now current.
TEST_F(SearchLayout, StatusAfterATabChangeEndsTheCurrentTabsWait)
{
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    search.makeForm();
    search.form()->show();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    ui()->btSearch->click();
    searchedTheDay();
    CtrlSearchBasic* events = search.tab(TCtrlLayoutKovaSearch::kEventsTab);
    events->pendingServers() = {1};
    search.handleSignal(serverSignal("POS.NozzleOut", 45413.6, 1, 8, "pump 3"));
    selectTab(TCtrlLayoutKovaSearch::kPosTab);
    search.handleSearchStatus(1, 1);
    EXPECT_EQ(events->pendingServers(), std::vector<uint64_t>{1});
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(running());
}

TEST_F(SearchLayout, RunningStatusRestartsTheTimeOutAndSilenceStopsTheSpinner)
{
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    search.makeForm();
    search.form()->show();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    rangeOfTheDay();
    ui()->btSearch->click();
    search.tab(TCtrlLayoutKovaSearch::kEventsTab)->pendingServers() = {1};
    search.handleSearchStatus(1, 0);
    ASSERT_TRUE(search.timeOutRunning());
    search.handleSignal(serverSignal("Motion", 45413.1, 1, 3));
    // The time-out's thread posts the work for the UI thread; run it as the main controller does.
    ASSERT_TRUE(posts.waitFor(112, 1, std::chrono::seconds(30)));
    const std::shared_ptr<std::function<void()>> work = posts.lastObject<std::function<void()>>(112);
    ASSERT_TRUE(work && *work);
    EXPECT_TRUE(running());
    (*work)();
    EXPECT_FALSE(running());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    EXPECT_FALSE(search.timeOutRunning());
    // The results wait for the tab to be shown again.
    EXPECT_EQ(rows(), 0);
    selectTab(TCtrlLayoutKovaSearch::kPosTab);
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    EXPECT_EQ(rows(), 1);
}

// One server finished, the other reported it runs and then went silent (its link lost): the time-out still
// ends the wait, so the spinner stops and Search can be pressed again; the results wait for the tab.
TEST_F(SearchLayout, AServerSilentAfterAnotherFinishedStillEndsTheWait)
{
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    search.makeForm();
    search.form()->show();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    rangeOfTheDay();
    ui()->btSearch->click();
    search.tab(TCtrlLayoutKovaSearch::kEventsTab)->pendingServers() = {1, 2};
    search.handleSearchStatus(2, 0);
    search.handleSearchStatus(1, 0);
    search.handleSignal(serverSignal("Motion", 45413.1, 1, 3));
    search.handleSearchStatus(1, 1);
    ASSERT_TRUE(search.timeOutRunning());
    ASSERT_TRUE(posts.waitFor(112, 1, std::chrono::seconds(30)));
    const std::shared_ptr<std::function<void()>> work = posts.lastObject<std::function<void()>>(112);
    ASSERT_TRUE(work && *work);
    (*work)();
    EXPECT_FALSE(running());
    EXPECT_TRUE(ui()->btSearch->isEnabled());
    EXPECT_FALSE(search.timeOutRunning());
    EXPECT_EQ(rows(), 0);
}

TEST_F(SearchLayout, PostedTimeOutDoesNothingOnceTheControllerIsGone)
{
    std::shared_ptr<std::function<void()>> work;
    {
        std::array<TCtrlPlayback, 2> own;
        TCtrlLayoutKovaSearch gone(own, 50);
        gone.requestSender = [](uint64_t, TNVPacket*) { return true; };
        gone.init();
        gone.makeForm();
        gone.form()->widgets()->tbSearchTabs->setCurrentIndex(TCtrlLayoutKovaSearch::kEventsTab);
        gone.search();
        ASSERT_TRUE(posts.waitFor(112, 1, std::chrono::seconds(30)));
        work = posts.lastObject<std::function<void()>>(112);
    }
    ASSERT_TRUE(work && *work);
    (*work)();
}

TEST_F(SearchLayout, SignalsReachOnlyTheVcaTabWhileItIsCurrent)
{
    search.init();
    search.makeForm();
    search.form()->show();
    searchedTheDay();
    CtrlSearchBasic* vca = search.tab(TCtrlLayoutKovaSearch::kVcaTab);
    CtrlSearchBasic* motion = search.tab(TCtrlLayoutKovaSearch::kMotionTab);
    const auto count = [](CtrlSearchBasic* tab) {
        kova::TReadLocker reader(tab->results()->rwLock);
        return tab->results()->value.size();
    };
    selectTab(TCtrlLayoutKovaSearch::kVcaTab);
    search.handleSignal(serverSignal("PelmarVCA", 45413.1, 1, 3));
    search.handleSignal(serverSignal("Motion", 45413.2, 1, 3));
    EXPECT_EQ(count(vca), 1u);
    EXPECT_EQ(count(motion), 0u);
    selectTab(TCtrlLayoutKovaSearch::kMotionTab);
    search.handleSignal(serverSignal("PelmarVCA", 45413.3, 1, 3));
    search.handleSignal(serverSignal("Motion", 45413.4, 1, 3));
    EXPECT_EQ(count(vca), 1u);
    EXPECT_EQ(count(motion), 1u);
}

TEST_F(SearchLayout, VcaResultsFillTheTwoAnalyticsColumns)
{
    search.init();
    search.makeForm();
    search.form()->show();
    searchedTheDay();
    selectTab(TCtrlLayoutKovaSearch::kVcaTab);
    SignalViewer alarm = serverSignal("PelmarVCA", 45413.5, 1, 3, "zone 1");
    alarm.setString("area", "12");
    alarm.setString("objectlifetime", "3.5");
    search.handleSignal(alarm);
    search.handleSearchStatus(1, 1);
    QAbstractItemModel& model = search.form()->resultsModel();
    ASSERT_EQ(model.rowCount(), 1);
    ASSERT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.index(0, 5).data().toString(), QStringLiteral("12 px"));
    EXPECT_EQ(model.index(0, 6).data().toString(), QStringLiteral("3.5 Sec"));
}

TEST_F(SearchLayout, DoubleClickShowsTheResultFullScreenOnTheLayoutsMonitorAndBack)
{
    std::vector<controller_test::ControllerTestMonitor*> all;
    controller_test::ControllerTestMonitor monitor(all, "one", ILayoutMonitorView::kLocalScreen, true);
    TFullScreenLayout fullScreen;
    fullScreen.createPanels();
    monitor.fullScreen = &fullScreen;
    // The monitor goes first here (also when a check stops the test): the layout with the form leaves its
    // window before.
    struct LeaveMonitor {
        ~LeaveMonitor()
        {
            controller_test::releaseMonitorLayouts(all);
            layout.background->setParent(nullptr);
        }
        std::vector<controller_test::ControllerTestMonitor*>& all;
        TLayout& layout;
    } leave{all, search.searchLayout()};
    monitor.window()->resize(1200, 900);
    monitor.window()->show();
    search.setLayoutMonitors({&monitor});
    search.init();
    search.placement().showLayout(&search.searchLayout(), &monitor, false, false);
    // The tabs are made as the layout goes onto the monitor, before its screen lays the form out.
    ASSERT_TRUE(search.isFormMade());
    searchedTheDay();
    search.onLayoutShown();
    ASSERT_EQ(search.layoutSlot(), &monitor);
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    search.handleSignal(serverSignal("Motion", 45413.5, 2, 7, "zone 1"));
    search.handleSearchStatus(2, 1);
    ASSERT_EQ(rows(), 1);
    search.form()->selectRow(0);
    const QModelIndex row = search.form()->resultsModel().index(0, 0);
    search.selectResult(row, true);
    EXPECT_TRUE(search.targetPanels().showsFullScreen(&monitor));
    EXPECT_EQ(monitor.layout(), &fullScreen);
    EXPECT_DOUBLE_EQ(search.playbackButtons().getPlayback(0)->playbackDateTime().value(), 45413.5);
    // The second time the search layout comes back, with its tab and row.
    search.selectResult(row, true);
    EXPECT_FALSE(search.targetPanels().showsFullScreen(&monitor));
    EXPECT_EQ(monitor.layout(), &search.searchLayout());
    EXPECT_EQ(search.form()->currentIndex(), TCtrlLayoutKovaSearch::kEventsTab);
    // The result full screen keeps privacy masks unless the operator may lift them.
    for (const bool lift : {false, true}) {
        auto rights = std::make_shared<vms_common::kova_core_client::OperatorRights>("", "", 0);
        rights->liftPrivacyMask = lift;
        search.hooks().settings = rights;
        search.selectResult(row, true);
        TfoViewerPanelVideo* shown = fullScreen.playbackPanel;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ((shown->viewerFlags & 32) != 0, !lift);
        search.selectResult(row, true);
        EXPECT_FALSE(search.targetPanels().showsFullScreen(&monitor));
    }
}

// Signals come in from the login on; one that came before the layout was first shown names its server as every
// later one does, and a server the list does not hold stays "-".
TEST_F(SearchLayout, ResultsBeforeTheLayoutWasShownNameTheirServer)
{
    search.init();
    search.makeForm();
    searchedTheDay();
    search.handleSignal(serverSignal("Motion", 45413.1, 2, 3, "zone 1"));
    search.handleSignal(serverSignal("Motion", 45413.2, 9, 3, "unknown server"));
    search.onLayoutShown();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    ASSERT_EQ(rows(), 2);
    const auto serverText = [this](int row) {
        return search.form()->resultsModel().index(row, 1).data().toString().toStdString();
    };
    EXPECT_EQ(serverText(0), "-");
    EXPECT_EQ(serverText(1), "Recorder 2");
}

// A server that joins the list later names the results that came before it, in the table that shows them
// too. The other results are kept as they were, the same records.
TEST_F(SearchLayout, ResultsOfAServerThatJoinsLaterTakeItsNames)
{
    search.init();
    search.makeForm();
    searchedTheDay();
    search.handleSignal(serverSignal("Motion", 45413.1, 2, 3, "zone 1"));
    search.handleSignal(serverSignal("Motion", 45413.2, 9, 3, "early server"));
    search.onLayoutShown();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    ASSERT_EQ(rows(), 2);
    const auto cellText = [this](int row, int column) {
        return search.form()->resultsModel().index(row, column).data().toString().toStdString();
    };
    ASSERT_EQ(cellText(0, 1), "-");
    CtrlSearchBasic* events = search.tab(TCtrlLayoutKovaSearch::kEventsTab);
    const SearchResult known = events->results()->value.at(1);
    // Devices that change while every server is still unknown rename nothing.
    search.refreshDevices();
    EXPECT_EQ(cellText(0, 1), "-");
    {
        auto session = std::make_unique<TKovaServer>();
        session->serverId = 9;
        session->SetDescription("Recorder 9");
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(session.release());
    }
    search.refreshDevices();
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cellText(0, 1), "Recorder 9");
    EXPECT_EQ(cellText(0, 2), "");
    EXPECT_EQ(cellText(1, 1), "Recorder 2");
    EXPECT_EQ(events->results()->value.at(0)->serverName, "Recorder 9");
    EXPECT_EQ(events->results()->value.at(1), known);
    // Every other tab that took the signal names it as well.
    for (int index = 0; index < 6; ++index) {
        size_t unnamed = 0;
        search.tab(TCtrlLayoutKovaSearch::TabIndex(index))->results()->value.forEach([&unnamed](const SearchResult& r) {
            unnamed += r->serverName == "-" ? 1 : 0;
        });
        EXPECT_EQ(unnamed, 0U) << index;
    }
}

TEST_F(SearchLayout, SelectedPosResultPlaysAtItsImageTime)
{
    search.init();
    search.makeForm();
    search.form()->show();
    searchedTheDay();
    selectTab(TCtrlLayoutKovaSearch::kPosTab);
    SignalViewer pos = serverSignal("POS.FillingEnded", 45413.5, 2, 7, "a=1,imageId=77");
    pos.setString("imagetimestamp", "45413.25");
    search.handleSignal(pos);
    search.handleSignal(serverSignal("POS.NozzleOut", 45413.6, 2, 8, "pump 3"));
    search.handleSignal(serverSignal("POS.NozzleIn", 45413.7, 9, 8, "unknown server"));
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    selectTab(TCtrlLayoutKovaSearch::kPosTab);
    ASSERT_EQ(rows(), 3);
    // Newest first: the unknown server's, then the nozzle's, then the filling's.
    search.form()->selectRow(2);
    ASSERT_NE(search.playbackButtons().getPlayback(0), nullptr);
    EXPECT_DOUBLE_EQ(search.playbackButtons().getPlayback(0)->playbackDateTime().value(), 45413.25);
    search.form()->selectRow(1);
    EXPECT_DOUBLE_EQ(search.playbackButtons().getPlayback(0)->playbackDateTime().value(), 45413.6);
    // A result whose server left the list is not played back.
    search.form()->selectRow(0);
    EXPECT_DOUBLE_EQ(search.playbackButtons().getPlayback(0)->playbackDateTime().value(), 45413.6);
}

struct ImageIdCase {
    const char* value;
    const char* imageId;
};

class SearchLayoutImageId : public ::testing::TestWithParam<ImageIdCase> {};

TEST_P(SearchLayoutImageId, IsTheFirstImageIdPairOfTheValue)
{
    EXPECT_EQ(searchResultImageId(GetParam().value), GetParam().imageId);
}

INSTANTIATE_TEST_SUITE_P(Values, SearchLayoutImageId,
                         ::testing::Values(ImageIdCase{"a=1,imageId=77", "77"}, ImageIdCase{"imageId=5", "5"},
                                           ImageIdCase{"", ""}, ImageIdCase{"imageid=4,a=2", ""},
                                           ImageIdCase{"a=1,,imageId=", ""}, ImageIdCase{"x,imageId=8,imageId=9", "8"},
                                           ImageIdCase{"myimageId=3", ""}));

struct PrivacyCase {
    const char* panel;
    bool lift;
};

class SearchLayoutPrivacy : public SearchLayout, public ::testing::WithParamInterface<PrivacyCase> {};

TEST_P(SearchLayoutPrivacy, FlagIsSetExactlyWhenMasksMayNotBeLifted)
{
    auto rights = std::make_shared<vms_common::kova_core_client::OperatorRights>("", "", 0);
    rights->liftPrivacyMask = GetParam().lift;
    search.hooks().settings = rights;
    search.init();
    search.makeForm();
    const std::string panel = GetParam().panel;
    TfoViewerPanel* chosen = nullptr;
    if (panel == "live") {
        chosen = search.livePanel();
    } else if (panel == "event") {
        chosen = search.eventPanel();
    } else if (panel == "motion") {
        chosen = search.tab(TCtrlLayoutKovaSearch::kMotionTab)->panel();
    } else if (panel == "vca") {
        chosen = search.tab(TCtrlLayoutKovaSearch::kVcaTab)->panel();
    } else {
        chosen = search.tab(TCtrlLayoutKovaSearch::kPlavikTab)->panel();
    }
    auto* video = qobject_cast<TfoViewerPanelVideo*>(chosen);
    ASSERT_NE(video, nullptr);
    // The opposite first, so the layout must write the bit either way.
    video->setViewerFlag(TCtrlLayoutKovaSearch::kPrivacyMaskFlag, GetParam().lift);
    search.onLayoutShown();
    EXPECT_EQ((video->viewerFlags & 32) != 0, !GetParam().lift);
}

INSTANTIATE_TEST_SUITE_P(Panels, SearchLayoutPrivacy,
                         ::testing::Values(PrivacyCase{"live", false}, PrivacyCase{"live", true},
                                           PrivacyCase{"event", false}, PrivacyCase{"event", true},
                                           PrivacyCase{"motion", false}, PrivacyCase{"motion", true},
                                           PrivacyCase{"vca", false}, PrivacyCase{"vca", true},
                                           PrivacyCase{"plate", false}, PrivacyCase{"plate", true}));

// The program's own time-out, once, for real.
class SearchLayout_slow : public SearchLayout {
protected:
    SearchLayout_slow() : SearchLayout(TCtrlLayoutKovaSearch::kSearchTimeoutMs) {}
};

TEST_F(SearchLayout_slow, SilenceEndsTheSearchAfterSixSeconds)
{
    search.requestSender = [](uint64_t, TNVPacket*) { return true; };
    search.init();
    search.makeForm();
    selectTab(TCtrlLayoutKovaSearch::kEventsTab);
    const auto started = std::chrono::steady_clock::now();
    search.search();
    ASSERT_TRUE(posts.waitFor(112, 1, std::chrono::seconds(60)));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(5900));
    const std::shared_ptr<std::function<void()>> work = posts.lastObject<std::function<void()>>(112);
    ASSERT_TRUE(work && *work);
    (*work)();
    EXPECT_FALSE(search.timeOutRunning());
}

}  // namespace

namespace {

struct PlaybackCase {
    const char* name;
    double eventTime;
    const char* imageTime;
    double played;
};

class SearchLayoutPlayback : public ::testing::TestWithParam<PlaybackCase> {};

// The image time of a POS result counts only as a usable day count; a server's "nan" or "1e308" would
// otherwise reach the playback position and every date shown from it.
TEST_P(SearchLayoutPlayback, PlaysAtTheImageTimeOnlyWhenItIsAUsableDay)
{
    SignalViewer record = serverSignal(GetParam().name, GetParam().eventTime, 1, 2, "a=1,imageId=77");
    record.setString("imagetimestamp", GetParam().imageTime);
    record.setString("eventoverlay", "<svg/>");
    const SearchResultPlayback playback = searchResultPlayback(record);
    EXPECT_DOUBLE_EQ(playback.time.value(), GetParam().played);
    EXPECT_EQ(playback.imageId, "77");
    EXPECT_EQ(playback.overlay, "<svg/>");
}

INSTANTIATE_TEST_SUITE_P(Times, SearchLayoutPlayback,
                         ::testing::Values(PlaybackCase{"POS.FillingEnded", 45413.5, "45413.25", 45413.25},
                                           PlaybackCase{"POS.FillingEnded", 45413.5, "", 45413.5},
                                           PlaybackCase{"POS.FillingEnded", 45413.5, "nan", 45413.5},
                                           PlaybackCase{"POS.FillingEnded", 45413.5, "1e308", 45413.5},
                                           PlaybackCase{"POS.FillingEnded", 45413.5, "-3", 45413.5},
                                           PlaybackCase{"PelmarVCA", 45413.5, "45413.25", 45413.5},
                                           PlaybackCase{"PelmarVCA", 1e300, "", 0.0}));

}  // namespace
