// Searches against two recording-server stand-ins on loopback, reached through real sessions: the events tab
// waits for both master servers and holds their events newest first without the repeated one, the plate text
// reaches the servers normalised, the POS search goes to the chosen server's management server alone, and
// intercom conversations are filtered on the client. What the search layout does with the servers' status
// messages and the send rule of the live-mode controller are played here as those controllers do them. The
// host form's pictures (events and ANPR tabs with their results) are saved and checked at their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/search/search_events_tab.h"
#include "client/search/search_form.h"
#include "client/search/search_intercom_tab.h"
#include "client/search/search_plavik_tab.h"
#include "client/search/search_pos_tab.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/management_server_resolver.h"
#include "common/system/messages/message_poster.h"
#include "tests/peers/recording_search.h"
#include "tests/peers/recording_server_link.h"
#include "tests/search/search_test_support.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_search_events_form.h"
#include "ui_search_form.h"
#include "ui_search_intercom_form.h"
#include "ui_search_plavik_form.h"
#include "ui_search_pos_form.h"

namespace {

using namespace std::chrono_literals;
using namespace search_test;
using vexor::test::NvRecordingServer;
using vexor::test::RecordingSearch;
using vexor::test::RecordingServerLink;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::ManagementServerResolver;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::TNVPacket;

constexpr int kStandInStatusPost = 25;
const double kStandInMinute = 1.0 / (24 * 60);

// What the session posts to the UI thread: the search statuses (message 25) are kept under the poster's lock
// and handed to the search layout's handler by deliver() on the UI thread, as the application's dispatcher
// takes its queue; every post is counted.
class StandInPoster : public MessagePoster {
public:
    StandInPoster() { setMessagePoster(this); }
    ~StandInPoster() override { setMessagePoster(nullptr); }

    bool postMessage(int code, uint64_t first, uint64_t second, bool) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[code];
        if (code == kStandInStatusPost) {
            statuses_.emplace_back(first, static_cast<int32_t>(second));
        }
        return true;
    }
    bool postObject(int, const std::shared_ptr<void>&, bool) override { return true; }

    int count(int code) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = counts_.find(code);
        return found == counts_.end() ? 0 : found->second;
    }

    // UI thread: the statuses posted since the last call, to onStatus in their order.
    void deliver()
    {
        std::deque<std::pair<uint64_t, int32_t>> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            taken.swap(statuses_);
        }
        for (const auto& [serverId, status] : taken) {
            if (onStatus) {
                onStatus(serverId, status);
            }
        }
    }

    // UI thread: (server id, status).
    std::function<void(uint64_t, int32_t)> onStatus;

private:
    mutable std::mutex mutex_;
    std::map<int, int> counts_;  // Guarded by mutex_.
    std::deque<std::pair<uint64_t, int32_t>> statuses_;  // Guarded by mutex_.
};

struct StandInRecorder {
    std::unique_ptr<NvRecordingServer> server;
    std::unique_ptr<RecordingServerLink> link;
    std::unique_ptr<RecordingSearch> search;
    TKovaServer* session = nullptr;  // Owned by the server list.
};

class SearchStandIn_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    SearchStandIn_peer()
    {
        poster.onStatus = [this](uint64_t serverId, int32_t status) { handleSearchStatus(serverId, status); };
        form.onSearch = [this] { search(); };
        form.addTab(plate.view());
        form.addTab(events.view());
        form.addTab(pos.view());
        form.addTab(intercom.view());
        for (CtrlSearchBasic* tab : tabs()) {
            tab->setRequestSender([this](uint64_t serverId, TNVPacket* packet) { return route(serverId, packet); });
        }
        form.resize(1253, 843);
    }

    ~SearchStandIn_peer() override
    {
        // The sessions first: their threads call into the tabs.
        servers.StopAll();
        form.onSearch = nullptr;
        poster.onStatus = nullptr;
    }

    std::vector<CtrlSearchBasic*> tabs() { return {&plate, &events, &pos, &intercom}; }

    // A stand-in with its server id, name and management address, cameras 1..n, logged in through a session
    // whose host is `host` (all reach the same loopback listener), its devices merged into the list.
    StandInRecorder& addRecorder(uint64_t serverId, const std::string& name, const std::string& management,
                                 const std::vector<std::string>& cameraNames, const std::string& host = "127.0.0.1")
    {
        auto recorder = std::make_unique<StandInRecorder>();
        recorder->server = std::make_unique<NvRecordingServer>(vexor::test::linkServerOptions());
        recorder->link = std::make_unique<RecordingServerLink>(*recorder->server);
        RecordingServerLink::State& state = recorder->link->state;
        state.uniqueId = std::to_string(serverId);
        state.description = name;
        state.managementAddress = management;
        for (size_t i = 0; i < cameraNames.size(); ++i) {
            RecordingServerLink::Camera camera;
            camera.id = static_cast<int32_t>(i + 1);
            camera.name = cameraNames[i];
            camera.address = "10.9." + std::to_string(serverId % 250) + "." + std::to_string(i + 1);
            state.cameras.push_back(camera);
        }
        recorder->link->answerStartupRequests();
        recorder->server->on(0x400300E0, {{RecordingServerLink::serverSettingsReply(state),
                                           RecordingSearch::intercomListReply(intercoms)}});
        recorder->search = std::make_unique<RecordingSearch>(*recorder->server, serverId);

        std::unique_ptr<TKovaServer> session = vexor::test::makeLinkSession(*recorder->server);
        session->SetHost(host);
        // The session's reusable record of each signal message, on its packet thread: as the search layout
        // hands every server signal to its tabs (the VCA tab is not here).
        session->Callbacks().onSignalViewer = [this](vms_common::kova_core_client::SignalViewer& signal) {
            for (CtrlSearchBasic* tab : tabs()) {
                tab->addSignal(signal);
            }
        };
        recorder->session = session.get();
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.release());
        }
        EXPECT_TRUE(vexor::test::loginLinkSession(*recorder->session));
        const int devicePosts = poster.count(3);
        recorder->session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        recorder->session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        TKovaServer* session2 = recorder->session;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                session2->Lists().devices->lockShared();
                const int32_t count = session2->Lists().devices->count();
                session2->Lists().devices->unlockShared();
                return session2->ServerId() == serverId && count == static_cast<int32_t>(cameraNames.size()) &&
                       poster.count(3) > devicePosts;
            },
            15000));
        servers.MergeDeviceList(recorder->session);
        recorders.push_back(std::move(recorder));
        return *recorders.back();
    }

    // The live-mode controller's send rule: server 0 to every server; the POS and intercom searches to the
    // server's management server, the motion and VCA searches to the server itself; anything else, and an
    // unknown server, is not sent.
    bool route(uint64_t serverId, TNVPacket* packet)
    {
        kova::TReadLocker reader(*servers.lock);
        if (serverId == 0) {
            for (TKovaServer* session : servers) {
                session->Connection().SendPacket(packet);
            }
            return true;
        }
        TKovaServer* session = servers.FindById(serverId);
        if (session == nullptr) {
            return false;
        }
        const uint32_t command = packet->commandId();
        if (command == 0x400300F6 || command == 0x4003010C) {
            const ManagementServerResolver resolver(&servers, &adapters);
            TKovaServer* manager = resolver.findManagementServer(session);
            if (manager == nullptr) {
                return false;
            }
            manager->Connection().SendPacket(packet);
            return true;
        }
        if (command == 0x400300E5 || command == 0x40030123) {
            session->Connection().SendPacket(packet);
            return true;
        }
        return false;
    }

    CtrlSearchBasic* currentTab()
    {
        const std::string name = form.currentTabName();
        for (CtrlSearchBasic* tab : tabs()) {
            if (tab->name() == name) {
                return tab;
            }
        }
        return nullptr;
    }

    // Search pressed, as the search layout runs it.
    void search()
    {
        form.clearResultDisplay();
        CtrlSearchBasic* tab = currentTab();
        if (tab == nullptr) {
            return;
        }
        tab->clear();
        const bool sent = tab->buildAndSendSearch();
        if (!sent) {
            form.stopRunning();
        }
        form.setSearchEnabled(!sent);
        ++searches;
    }

    // A server's search status, as the search layout takes it: finished servers leave the pending list;
    // when none is left the results are shown.
    void handleSearchStatus(uint64_t serverId, int32_t status)
    {
        statuses.emplace_back(serverId, status);
        CtrlSearchBasic* tab = currentTab();
        if (tab == nullptr || status != 1) {
            return;
        }
        std::vector<uint64_t>& pending = tab->pendingServers();
        const bool wasEmpty = pending.empty();
        pending.erase(std::remove(pending.begin(), pending.end(), serverId), pending.end());
        if (wasEmpty || pending.empty()) {
            kova::TReadLocker reader(tab->results()->rwLock);
            form.setResults(&tab->results()->value);
            form.stopRunning();
            ++shownResults;
        }
    }

    std::vector<std::string> column(int col)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < form.resultsModel().rowCount(); ++row) {
            texts.push_back(form.resultsModel().data(form.resultsModel().index(row, col)).toString().toStdString());
        }
        return texts;
    }

    bool waitForShown(int count)
    {
        return QTest::qWaitFor(
            [&] {
                poster.deliver();
                return shownResults >= count;
            },
            20000);
    }
    bool waitForStatus(uint64_t serverId, int32_t status)
    {
        return QTest::qWaitFor(
            [&] {
                poster.deliver();
                return std::find(statuses.begin(), statuses.end(), std::make_pair(serverId, status)) != statuses.end();
            },
            20000);
    }

    void pickRows(QTableWidget* table, const std::vector<QString>& texts)
    {
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (std::find(texts.begin(), texts.end(), table->item(row, 0)->text()) != texts.end()) {
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    void pickEventTypes(const std::vector<QString>& names)
    {
        QTableWidget* table = events.form()->widgets()->lvSignals;
        table->clearSelection();
        for (int row = 0; row < table->rowCount(); ++row) {
            if (std::find(names.begin(), names.end(), table->item(row, 0)->data(Qt::UserRole).toString()) !=
                names.end()) {
                table->selectionModel()->select(table->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    void connectTabs()
    {
        std::vector<TKovaServer*> sessions;
        for (const auto& recorder : recorders) {
            sessions.push_back(recorder->session);
        }
        for (CtrlSearchBasic* tab : tabs()) {
            tab->setServerList(&servers);
            tab->setServers(sessions);
        }
    }

    widgets_test::ScopedTimeZone zone{"Europe/Amsterdam"};
    StandInPoster poster;
    std::vector<RecordingSearch::Intercom> intercoms = {{4, "Lobby", {"34", "12", "35"}}};
    std::vector<std::unique_ptr<StandInRecorder>> recorders;
    TKovaServerList servers{true};
    const vms_common::network::TNetworkAdapterList adapters{vms_common::network::TNetworkAdapterList::NoRead{}};
    TfoKovaSearch form;
    CtrlSearchPlavik plate;
    CtrlSearchEvents events;
    CtrlSearchPOS pos;
    CtrlSearchIntercom intercom;
    std::vector<std::pair<uint64_t, int32_t>> statuses;
    int shownResults = 0;
    int searches = 0;
    const double base = RecordingSearch::dayCount(2026, 3, 2, 9, 0, 0);
};

// ---- pictures

// The device pixels of the widget's logical rectangle, its mean colour.
QColor standInMean(const QImage& image, const QRect& logical)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect area(QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
                     QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    double r = 0;
    double g = 0;
    double b = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    }
    return count == 0 ? QColor() : QColor(qRound(r / count), qRound(g / count), qRound(b / count));
}

int standInDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The form's picture with its results: saved, then the table's rows (the selected one in the highlight
// colour, those after the last result empty), the export button at the row's right end and the Clear and
// Search buttons at the bottom right, each checked at its pixels.
void checkHostPicture(TfoKovaSearch& form, const std::string& name, int rows)
{
    QTableView* table = form.resultsTable();
    form.selectRow(rows - 1);
    QCoreApplication::processEvents();
    const QImage image = form.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    EXPECT_EQ(image.width(), qRound(form.width() * ratio));
    const std::string path = widgets_test::saveScreenshot(
        image, name + "_" + QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio)),
        "search");
    EXPECT_FALSE(path.empty());

    // A strip at the right end of a row (the stretched last column holds no text there), in form coordinates.
    const auto rowStrip = [&](int row) {
        const int top = table->rowViewportPosition(row);
        const QPoint origin = table->viewport()->mapTo(&form, QPoint(table->viewport()->width() - 30, top + 3));
        return QRect(origin, QSize(20, std::max(2, table->rowHeight(0) - 6)));
    };
    const QColor base = table->palette().color(QPalette::Base);
    const QColor selected = standInMean(image, rowStrip(rows - 1));
    EXPECT_GT(standInDistance(selected, base), 60) << "the selected row shows the highlight";
    const QColor active = table->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = table->palette().color(QPalette::Inactive, QPalette::Highlight);
    EXPECT_LT(std::min(standInDistance(selected, active), standInDistance(selected, inactive)), 40);
    if (rows > 1) {
        EXPECT_LT(standInDistance(standInMean(image, rowStrip(rows - 2)), base), 20) << "an unselected row";
    }
    // Below the last row the table is empty.
    const int below = table->rowViewportPosition(rows - 1) + table->rowHeight(0) + 4;
    const QRect empty(table->viewport()->mapTo(&form, QPoint(10, below)), QSize(table->viewport()->width() - 20, 10));
    EXPECT_LT(standInDistance(standInMean(image, empty), base), 6);
    // The rows reach across the table: the left end of the selected row is highlighted too.
    const QRect left(table->viewport()->mapTo(&form, QPoint(1, table->rowViewportPosition(rows - 1) + 1)), QSize(2, 4));
    EXPECT_GT(standInDistance(standInMean(image, left), base), 60);

    // Buttons: their faces and frames differ from the bare background beside them.
    Ui_foKovaSearch* ui = form.widgets();
    const auto inForm = [&](QWidget* widget) { return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()); };
    const QRect clear = inForm(ui->btClear);
    const QRect searchButton = inForm(ui->btSearch);
    const QRect exportButton = inForm(ui->btExport);
    EXPECT_LT(clear.right(), searchButton.left());
    EXPECT_EQ(clear.top(), searchButton.top());
    EXPECT_GE(clear.width(), 100);
    EXPECT_GE(searchButton.height(), 25);
    const QRect buttonRow = inForm(ui->paSetupButtons);
    EXPECT_EQ(buttonRow.right() - searchButton.right(), 9);
    EXPECT_GE(buttonRow.bottom(), searchButton.bottom());
    EXPECT_EQ(exportButton.size(), QSize(125, 25));
    const QRect tableRect = inForm(table);
    EXPECT_GT(exportButton.top(), tableRect.bottom());
    EXPECT_LE(exportButton.right(), inForm(ui->frSearchResults).right() - 8);
    EXPECT_LT(tableRect.right(), inForm(ui->frSearchSettings).left());
    const QRect bare(QPoint(clear.left() - 60, clear.top()), QSize(50, clear.height()));
    const QColor background = standInMean(image, bare);
    for (const QRect& button : {clear, searchButton, exportButton}) {
        // The outline: the mean of a thin frame around the button's edge.
        double difference = 0;
        int samples = 0;
        for (int x = button.left(); x <= button.right(); x += 3) {
            for (const int y : {button.top(), button.bottom()}) {
                difference += standInDistance(image.pixelColor(qRound(x * ratio), qRound(y * ratio)), background);
                ++samples;
            }
        }
        EXPECT_GT(difference / samples, 12) << "the button's outline at " << button.x() << "," << button.y();
    }
}

// ---- the searches

TEST_F(SearchStandIn_peer, EventsWaitForBothMastersAndComeNewestFirstWithoutRepeats)
{
    StandInRecorder& first = addRecorder(101, "Recorder A", "127.0.0.1", {"Gate", "Yard"});
    StandInRecorder& second = addRecorder(202, "Recorder B", "127.0.0.1", {"Hall"});
    ASSERT_TRUE(first.session->isMaster.load());
    ASSERT_TRUE(second.session->isMaster.load());
    const RecordingSearch::Event repeated{base + 3 * kStandInMinute, 2, "GenericEvent", "door"};
    first.search->setEvents({{base + 1 * kStandInMinute, 1, "Motion", "zone 1"},
                             repeated,
                             repeated,
                             {base - 60 * kStandInMinute, 1, "Motion", "before the range"}});
    second.search->setEvents({{base + 2 * kStandInMinute, 1, "Motion", "zone 2"},
                              {base + 4 * kStandInMinute, 1, "Motion", "zone 3"},
                              {base + 5 * kStandInMinute, 1, "Tamper", "another type"}});
    second.search->setHoldingFinish(true);
    connectTabs();
    form.show();
    form.setCurrentIndex(1);
    ASSERT_EQ(form.currentTabName(), "KovaSearchEvents");
    events.setDateTimeRange(kova::TDateTime(base), kova::TDateTime(base + 10 * kStandInMinute));
    pickEventTypes({"Motion", "GenericEvent"});

    form.widgets()->btSearch->click();
    ASSERT_EQ(searches, 1);
    EXPECT_EQ(events.pendingServers(), (std::vector<uint64_t>{101, 202}));
    ASSERT_TRUE(first.search->waitForQueries(1, 10s));
    ASSERT_TRUE(second.search->waitForQueries(1, 10s));
    // The first server finished; the second has not: nothing is shown yet.
    ASSERT_TRUE(waitForStatus(101, 1));
    ASSERT_TRUE(waitForStatus(202, 0));
    EXPECT_EQ(shownResults, 0);
    EXPECT_EQ(form.resultsModel().rowCount(), 0);
    EXPECT_EQ(events.pendingServers(), (std::vector<uint64_t>{202}));
    EXPECT_TRUE(form.widgets()->laSearchRunning->isVisible());
    EXPECT_EQ(second.search->finishHeld(), 1);
    ASSERT_TRUE(waitForShown(1));

    EXPECT_EQ(column(4), (std::vector<std::string>{"zone 3", "door", "zone 2", "zone 1"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Recorder B", "Recorder A", "Recorder B", "Recorder A"}));
    EXPECT_EQ(column(2), (std::vector<std::string>{"Hall", "Yard", "Hall", "Gate"}));
    EXPECT_EQ(form.widgets()->laResultCount->text(), QStringLiteral("4"));
    EXPECT_FALSE(form.widgets()->laSearchRunning->isVisible());
    EXPECT_TRUE(form.widgets()->btClear->isEnabled());
    // Each server read the same request: the span, both types and no device chosen.
    const RecordingSearch::EventQuery query = first.search->eventQueries()[0];
    EXPECT_EQ(query.names, (std::vector<std::string>{"GenericEvent", "Motion"}));
    EXPECT_EQ(query.start, "2026-03-02 09:00:00.000");
    EXPECT_EQ(query.end, "2026-03-02 09:10:00.000");
    EXPECT_TRUE(query.hasDevices);
    EXPECT_TRUE(query.devices.empty());
    EXPECT_EQ(second.search->eventQueries()[0].xml, query.xml);
    checkHostPicture(form, "host_events_results", 4);
}

TEST_F(SearchStandIn_peer, PlateTextReachesTheServersNormalised)
{
    StandInRecorder& first = addRecorder(101, "Recorder A", "127.0.0.1", {"Lane 1", "Lane 2"});
    StandInRecorder& second = addRecorder(202, "Recorder B", "127.0.0.1", {"Lane 3"});
    first.search->setEvents({{base + kStandInMinute, 1, "LicensePlateFound", "AB12 CD"},
                             {base + 2 * kStandInMinute, 2, "LicensePlateFound", "AB12 CD"},
                             {base + 3 * kStandInMinute, 1, "Motion", "AB12 CD"}});
    second.search->setEvents({{base + kStandInMinute, 1, "PlavikMatch", "AB12 CD"}});
    connectTabs();
    form.show();
    form.setCurrentIndex(0);
    ASSERT_EQ(form.currentTabName(), "KovaSearchPlavik");
    Ui_foKovaSearchPlavik* ui = plate.form()->widgets();
    ASSERT_EQ(ui->lvDevices->rowCount(), 3);
    pickRows(ui->lvDevices, {"Lane 1"});
    ui->edLicensePlate->setText(QStringLiteral(" ab-12 cd "));

    form.widgets()->btSearch->click();
    ASSERT_TRUE(waitForShown(1));
    for (StandInRecorder* recorder : {&first, &second}) {
        ASSERT_EQ(recorder->search->eventQueries().size(), 1u);
        const RecordingSearch::EventQuery query = recorder->search->eventQueries()[0];
        EXPECT_EQ(query.values, std::vector<std::string>{"AB12 CD"});
        EXPECT_EQ(query.start, "1899-12-30 00:00:00.000");
        EXPECT_EQ(query.names.size(), 6u);
        EXPECT_EQ(query.devices, (std::vector<std::pair<int32_t, uint64_t>>{{1, 101}}));
    }
    // Shown once both master servers finished: the plate read of the chosen camera only.
    EXPECT_TRUE(plate.pendingServers().empty());
    EXPECT_EQ(column(4), std::vector<std::string>{"AB12 CD"});
    EXPECT_EQ(column(2), std::vector<std::string>{"Lane 1"});
    checkHostPicture(form, "host_anpr_results", 1);
}

TEST_F(SearchStandIn_peer, PosSearchGoesToTheManagementServerOnly)
{
    // The second stand-in's session is reached as 0.0.0.0 (the same loopback listener), a name that is
    // neither this machine's nor one of its adapters': the first server names it as its management server.
    StandInRecorder& managed = addRecorder(101, "Recorder A", "0.0.0.0", {"Pump cam"});
    StandInRecorder& manager = addRecorder(202, "Recorder B", "0.0.0.0", {"Shop cam"}, "0.0.0.0");
    EXPECT_FALSE(managed.session->isMaster.load());
    EXPECT_TRUE(manager.session->isMaster.load());
    managed.search->setEvents({{base, 1, "POS.FillingEnded", "wrong server", {{"pump", "7"}}}});
    manager.search->setEvents({{base + kStandInMinute, 1, "POS.FillingEnded", "filled", {{"pump", "7"}}},
                               {base + 2 * kStandInMinute, 1, "POS.FillingEnded", "other pump", {{"pump", "3"}}},
                               {base + 3 * kStandInMinute, 1, "POS.NozzleOut", "other type", {{"pump", "7"}}}});
    connectTabs();
    form.show();
    form.setCurrentIndex(2);
    ASSERT_EQ(form.currentTabName(), "KovaSearchPos");
    Ui_foKovaSearchPOS* ui = pos.form()->widgets();
    ui->cbServer->setCurrentIndex(ui->cbServer->findText("Recorder A"));
    ASSERT_EQ(pos.form()->selectedServerId(), 101u);
    ui->cxEventType->click();
    ui->cbEventType->setCurrentIndex(3);
    emit ui->cbEventType->activated(3);
    ui->sePump->setValue(7);
    ui->cxPump->click();

    form.widgets()->btSearch->click();
    ASSERT_TRUE(waitForShown(1));
    ASSERT_EQ(manager.search->posQueries().size(), 1u);
    EXPECT_TRUE(managed.search->posQueries().empty());
    EXPECT_EQ(managed.server->received(0x400300F6).size(), 0u);
    const RecordingSearch::PosQuery query = manager.search->posQueries()[0];
    EXPECT_EQ(query.pump, 7);
    EXPECT_EQ(query.kind, 1);
    EXPECT_EQ(query.code, 2);
    EXPECT_EQ(query.reserved1, -1);
    EXPECT_EQ(query.fillingToken, -1);
    EXPECT_EQ(query.ticket, 0u);
    EXPECT_EQ(column(4), std::vector<std::string>{"filled"});
    EXPECT_EQ(column(1), std::vector<std::string>{"Recorder B"});
}

TEST_F(SearchStandIn_peer, IntercomConversationsAreFilteredOnTheClient)
{
    StandInRecorder& recorder = addRecorder(101, "Recorder A", "127.0.0.1", {"Door cam"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            kova::TReadLocker reader(*recorder.session->Lists().intercoms->lock);
            return recorder.session->Lists().intercoms->items->Count() == 1;
        },
        15000));
    recorder.search->setEvents(
        {{base + kStandInMinute, 1, "plugin.commendintercom.ConversationStarted", "12, 34"},
         {base + 2 * kStandInMinute, 1, "plugin.commendintercom.ConversationEnded", "34, 12"},
         {base + 3 * kStandInMinute, 1, "plugin.commendintercom.ConversationStarted", "12, 35"},
         {base + 4 * kStandInMinute, 1, "plugin.zenitelintercom.ConversationStarted", "no stations"}});
    connectTabs();
    form.show();
    form.setCurrentIndex(3);
    ASSERT_EQ(form.currentTabName(), "KovaSearchIntercom");
    Ui_foKovaSearchIntercom* ui = intercom.form()->widgets();
    ASSERT_EQ(ui->cbIntercomServerList->count(), 2);
    ui->cbIntercomServerList->setCurrentIndex(ui->cbIntercomServerList->findText("Lobby"));
    ASSERT_EQ(ui->cbStationList1->count(), 4);
    intercom.setDateTimeRange(kova::TDateTime(base), kova::TDateTime(base + 10 * kStandInMinute));

    for (const bool reversed : {false, true}) {
        ui->cbStationList1->setCurrentIndex(ui->cbStationList1->findText(reversed ? "34" : "12"));
        ui->cbStationList2->setCurrentIndex(ui->cbStationList2->findText(reversed ? "12" : "34"));
        const int shownBefore = shownResults;
        form.widgets()->btSearch->click();
        ASSERT_TRUE(waitForShown(shownBefore + 1));
        EXPECT_EQ(column(4),
                  (std::vector<std::string>{"Conversation ended: 34 and 12", "Conversation started: 12 and 34"}))
            << reversed;
    }
    ASSERT_EQ(recorder.search->intercomQueries().size(), 2u);
    EXPECT_NEAR(recorder.search->intercomQueries()[0].start, base, 1e-8);
    EXPECT_NEAR(recorder.search->intercomQueries()[0].end, base + 10 * kStandInMinute, 1e-8);
}

}  // namespace
