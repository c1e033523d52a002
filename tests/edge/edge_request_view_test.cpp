// The edge request screen offscreen against the edge stand-in over TLS, through the client's unit of work:
// the reload and its polling, the rows converted from the device list and to local time, the filters, the
// bulk commands with the bodies they post (read back as JSON), the table's columns and its picture.
#include "client/edge/admin/edge_request_view.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_name_lookup.h"
#include "tests/common/recording_log_sink.h"
#include "tests/edge/edge_admin_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core_types::TDeviceNameLookup;

// Devices 5 and 6 of server 42 are known; device 9 is not.
constexpr char kEdgeViewRequests[] = R"([
  {"id":"11","type":"server","status":"PENDING","start":"2024-01-15T08:30:00.000Z","end":"2024-01-15T09:00:00.000Z",
   "deviceName":"from the server","location":"from the server","device":{"cloudServerId":"42","cloudDeviceId":"5"}},
  {"id":"12","type":"camera","status":"COMPLETED","start":"2024-07-01T10:00:00.000Z","end":"2024-07-01T10:05:00.000Z",
   "device":{"cloudServerId":"42","cloudDeviceId":"6"}},
  {"id":"13","type":"server","status":"FAILED","start":"2024-01-15 08:30:00.000","end":"not a time",
   "device":{"cloudServerId":"42","cloudDeviceId":"5"}},
  {"id":"14","type":"camera","status":"DELETED","device":{"cloudServerId":"42","cloudDeviceId":"9"}}])";

class EdgeRequestView_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        collections_ = std::make_unique<edge_test::EdgeCollections>();
        ASSERT_TRUE(collections_->ok());
        ASSERT_TRUE(standin().setCollection("/edge/requests", kEdgeViewRequests));
        {
            kova::TWriteLocker writer(*names_.lock);
            names_.Add(new TDeviceNameLookup{5, 42, "Lobby Cam", "Hall"});
            names_.Add(new TDeviceNameLookup{6, 42, "Gate", ""});
            names_.Add(new TDeviceNameLookup{5, 42, "A later duplicate", "Nowhere"});
        }
        view_ = std::make_unique<edge_recording::EdgeRequestView>();
        view_->setDeviceNameLookup(&names_);
        view_->resize(1100, 500);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    }
    void TearDown() override
    {
        view_.reset();
        collections_.reset();
    }

    vexor::test::EdgeStandin& standin() { return collections_->standin(); }
    template <typename T>
    T* child(const char* name)
    {
        return view_->findChild<T*>(QString::fromLatin1(name));
    }
    QTableView* table() { return child<QTableView>("tvRequests"); }
    QTimer* timer() { return child<QTimer>("reloadTimer"); }
    // Shows the layout and waits until the first answer is in the table (the poll timer then runs).
    void showAndLoad()
    {
        view_->init();
        ASSERT_TRUE(waitFor([&] { return timer()->isActive(); }));
    }
    int column(const char* name) const
    {
        const auto& proxy = view_->proxyModel();
        for (int c = 0; c < proxy.columnCount(); ++c) {
            if (proxy.headerData(c, Qt::Horizontal, Qt::EditRole).toString() == QLatin1String(name)) {
                return c;
            }
        }
        return -1;
    }
    // The cells of a column, in the table's row order.
    std::vector<std::string> cells(const char* name)
    {
        std::vector<std::string> values;
        const auto& proxy = view_->proxyModel();
        for (int row = 0; row < proxy.rowCount(); ++row) {
            values.push_back(proxy.index(row, column(name)).data().toString().toStdString());
        }
        return values;
    }
    // The ids of the one bulk post to that suffix, read back as JSON.
    nlohmann::json postedIds(const std::string& suffix)
    {
        const auto posts = standin().requests("POST", "/edge/requests" + suffix);
        EXPECT_EQ(posts.size(), 1u);
        if (posts.empty()) {
            return nullptr;
        }
        const nlohmann::json body = nlohmann::json::parse(posts.back().body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.size() == 1) << posts.back().body;
        return body.is_object() ? body.value("ids", nlohmann::json()) : nlohmann::json();
    }
    bool bulkButtonsEnabled()
    {
        return child<QPushButton>("pbAbortAll")->isEnabled() && child<QPushButton>("pbRemoveAll")->isEnabled() &&
               child<QPushButton>("pbSyncAll")->isEnabled();
    }
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

    edge_test::EdgeAdminPoster poster_;
    std::unique_ptr<edge_test::EdgeCollections> collections_;
    kova::TSharedSafeTypedList<TDeviceNameLookup*> names_{true};
    std::unique_ptr<edge_recording::EdgeRequestView> view_;
};

}  // namespace

TEST_F(EdgeRequestView_peer, TheReloadAsksForAllRequestsWithTheirDeviceAndShowsLocalNames)
{
    widgets_test::ScopedTimeZone berlin("Europe/Berlin");
    showAndLoad();
    const auto gets = standin().requests("GET", "/edge/requests");
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].path, "/edge/requests?offset=0&limit=10000&expand=device");
    EXPECT_EQ(gets[0].header("authorization"), std::string("Bearer ") + edge_test::EdgeCollections::kToken);

    table()->sortByColumn(column("id"), Qt::AscendingOrder);
    EXPECT_EQ(cells("id"), (std::vector<std::string>{"11", "12", "13", "14"}));
    const auto starts = cells("start");
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0], "2024-01-15 09:30:00.000") << "winter time";
    EXPECT_EQ(starts[1], "2024-07-01 12:00:00.000") << "summer time";
    EXPECT_EQ(starts[2], "2024-01-15 09:30:00.000") << "the program's own layout, read as UTC as well";
    // No time at all, or a text that is none, reads as the zero date and goes the same way.
    EXPECT_EQ(starts[3].substr(0, 11), "1899-12-30 ");
    EXPECT_EQ(cells("end")[2].substr(0, 11), "1899-12-30 ");
    // The first entry of a device wins; a device no server lists shows neither name nor location.
    EXPECT_EQ(cells("deviceName"), (std::vector<std::string>{"Lobby Cam", "Gate", "Lobby Cam", ""}));
    EXPECT_EQ(cells("location"), (std::vector<std::string>{"Hall", "", "Hall", ""}));
}

TEST_F(EdgeRequestView_peer, PollingStartsThreeSecondsAfterAnAnswerAndStopsWhenHidden)
{
    showAndLoad();
    ASSERT_TRUE(waitFor([&] { return standin().requests("GET", "/edge/requests").size() >= 2; }));
    const auto gets = standin().requests("GET", "/edge/requests");
    // Qt's coarse timers may fire up to 5 % early: 3 s is at least 2.85 s.
    EXPECT_GE(gets[1].time - gets[0].replied, 2.85) << "the next reload waits for the answer and 3 s";

    // A reload under way when the layout is hidden: its late answer neither converts nor polls again.
    ASSERT_TRUE(waitFor([&] { return timer()->isActive(); }));
    ASSERT_TRUE(standin().script("GET", "/edge/requests", 200, R"({"count":0,"items":[]})", 1, 1000));
    const int ranBefore = poster_.ran();
    QMetaObject::invokeMethod(timer(), "timeout");
    ASSERT_TRUE(waitFor([&] { return standin().requests("GET", "/edge/requests").size() == 3; }));
    view_->deactivate();
    EXPECT_EQ(view_->proxyModel().sourceModel(), nullptr);
    EXPECT_EQ(table()->model()->rowCount(), 0);
    ASSERT_TRUE(waitFor([&] { return poster_.ran() > ranBefore; })) << "the late answer arrived";
    EXPECT_FALSE(timer()->isActive());
    QTest::qWait(4000);
    EXPECT_EQ(standin().requests("GET", "/edge/requests").size(), 3u) << "no request while hidden";
}

TEST_F(EdgeRequestView_peer, FiltersCombineAndAKeptLocationTextFiltersAfterShowingAgain)
{
    showAndLoad();
    auto* status = child<QComboBox>("cbStatus");
    auto* type = child<QComboBox>("cbType");
    ASSERT_EQ(status->count(), 8);
    ASSERT_EQ(type->count(), 3);
    status->setCurrentIndex(status->findData("FAILED"));
    EXPECT_EQ(cells("id"), (std::vector<std::string>{"13"}));
    type->setCurrentIndex(type->findData("camera"));
    EXPECT_TRUE(cells("id").empty());
    child<QPushButton>("pbClearFilter")->click();
    EXPECT_EQ(status->currentData().toString(), "No filter");
    EXPECT_EQ(type->currentData().toString(), "No filter");
    EXPECT_EQ(cells("id").size(), 4u);

    child<QLineEdit>("leLocation")->setText("hAL");
    EXPECT_EQ(cells("id").size(), 2u) << "the converted location, in any letter case";
    view_->deactivate();
    showAndLoad();
    EXPECT_EQ(child<QLineEdit>("leLocation")->text(), "hAL");
    EXPECT_EQ(status->currentData().toString(), "No filter");
    EXPECT_EQ(cells("id").size(), 2u) << "the kept text is in force after the new reload";
}

TEST_F(EdgeRequestView_peer, BulkCommandsPostTheFilteredIdsInTheTablesOrder)
{
    showAndLoad();
    table()->sortByColumn(column("id"), Qt::DescendingOrder);
    child<QPushButton>("pbRemoveAll")->click();
    ASSERT_TRUE(waitFor([&] { return bulkButtonsEnabled(); }));
    EXPECT_EQ(postedIds("/removebulk"), nlohmann::json::parse("[13, 12]"));

    child<QComboBox>("cbStatus")->setCurrentIndex(child<QComboBox>("cbStatus")->findData("FAILED"));
    child<QComboBox>("cbType")->setCurrentIndex(child<QComboBox>("cbType")->findData("server"));
    child<QPushButton>("pbAbortAll")->click();
    ASSERT_TRUE(waitFor([&] { return bulkButtonsEnabled(); }));
    EXPECT_EQ(postedIds("/abortbulk"), nlohmann::json::array()) << "the failed request cannot be aborted";
    child<QPushButton>("pbSyncAll")->click();
    ASSERT_TRUE(waitFor([&] { return bulkButtonsEnabled(); }));
    EXPECT_EQ(postedIds("/syncbulk"), nlohmann::json::parse("[13]"));
}

TEST_F(EdgeRequestView_peer, TheUiKeepsRunningWhileABulkAnswerIsDelayed)
{
    showAndLoad();
    ASSERT_TRUE(standin().script("POST", "/edge/requests/syncbulk", 200, "{}", 1, 2000));
    int ticks = 0;
    QTimer ui;
    ui.setInterval(50);
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start();
    child<QPushButton>("pbSyncAll")->click();
    EXPECT_FALSE(bulkButtonsEnabled()) << "no second bulk command while one is under way";
    const int ticksAtClick = ticks;
    ASSERT_TRUE(waitFor([&] { return bulkButtonsEnabled(); }));
    EXPECT_GE(ticks - ticksAtClick, 5) << "the UI timer kept firing during the 2 s answer";
    EXPECT_EQ(postedIds("/syncbulk"), nlohmann::json::parse("[13]"));
}

TEST_F(EdgeRequestView_peer, ColumnsAreOrderedSizedAndCarryTheFilterFields)
{
    showAndLoad();
    QHeaderView* header = table()->horizontalHeader();
    const char* shown[] = {"start", "end", "location", "deviceName", "type", "status", "progress", "action"};
    for (int visual = 0; visual < 8; ++visual) {
        const int logical = header->logicalIndex(visual);
        EXPECT_EQ(view_->proxyModel().headerData(logical, Qt::Horizontal, Qt::EditRole).toString(),
                  QLatin1String(shown[visual]));
        EXPECT_FALSE(header->isSectionHidden(logical)) << shown[visual];
    }
    for (const char* hidden : {"id", "href", "device", "token", "bandwidth"}) {
        EXPECT_TRUE(header->isSectionHidden(column(hidden))) << hidden;
    }
    // A viewport of exactly 1000 pixels.
    // The layout settles the table's size in posted events; a scroll bar may come or go meanwhile.
    for (int attempt = 0; attempt < 5 && table()->viewport()->width() != 1000; ++attempt) {
        view_->resize(view_->width() + 1000 - table()->viewport()->width(), view_->height());
        QApplication::processEvents();
    }
    ASSERT_EQ(table()->viewport()->width(), 1000);
    const int widths[] = {110, 110, 200, 250, 60, 70, 40, 160};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(header->sectionSize(column(shown[i])), widths[i]) << shown[i];
    }
    const auto x = [&](const char* name) { return header->sectionPosition(column(name)) + 9; };
    EXPECT_EQ(child<QFrame>("frFilterButtons")->x(), x("start"));
    EXPECT_EQ(child<QFrame>("frFilterButtons")->width(), 220);
    EXPECT_EQ(child<QLineEdit>("leLocation")->geometry(),
              QRect(x("location"), child<QLineEdit>("leLocation")->y(), 200, 25));
    EXPECT_EQ(child<QLineEdit>("leDeviceName")->x(), x("deviceName"));
    EXPECT_EQ(child<QComboBox>("cbType")->geometry().width(), 60);
    EXPECT_EQ(child<QComboBox>("cbStatus")->x(), x("status"));
}

TEST_F(EdgeRequestView_peer, ThePictureShowsTheActionWordsInTheirColours)
{
    showAndLoad();
    table()->sortByColumn(column("id"), Qt::AscendingOrder);
    view_->repaint();
    QApplication::processEvents();
    const QImage picture = widgets_test::grabWindowPixels(*view_);
    // Kept under its own name at each scale, so the run at ratio 2 does not replace the plain one.
    ASSERT_FALSE(
        widgets_test::saveScreenshot(
            picture, picture.width() > 1.5 * view_->width() ? "edge_request_view_scale2" : "edge_request_view", "edge")
            .empty());
    const qreal scale = static_cast<qreal>(picture.width()) / view_->width();
    const auto count = [&](const QRect& area, QColor colour) {
        int found = 0;
        const QRect device(static_cast<int>(area.left() * scale), static_cast<int>(area.top() * scale),
                           static_cast<int>(area.width() * scale), static_cast<int>(area.height() * scale));
        const QRect inside = device & picture.rect();
        EXPECT_EQ(inside, device) << "the cell lies in the picture";
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                found += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                                     std::abs(pixel.blue() - colour.blue()) <
                                 60
                             ? 1
                             : 0;
            }
        }
        return found;
    };
    // The action cells of each row, in the view's coordinates.
    const auto actionCell = [&](int row) {
        QRect cell = table()->visualRect(view_->proxyModel().index(row, column("action")));
        cell.translate(table()->viewport()->mapTo(view_.get(), QPoint(0, 0)));
        return cell;
    };
    const QColor red(Qt::red);
    const QColor lime(0xC2, 0xCD, 0x23);
    EXPECT_GT(count(actionCell(0), red), 5) << "Abort of the pending request";
    EXPECT_EQ(count(actionCell(0), lime), 0);
    EXPECT_GT(count(actionCell(1), red), 5) << "Remove of the completed request";
    EXPECT_EQ(count(actionCell(1), lime), 0) << "a completed request offers no sync";
    EXPECT_GT(count(actionCell(2), red), 5) << "Remove of the failed request";
    EXPECT_GT(count(actionCell(2), lime), 5) << "Sync of the failed request";
    EXPECT_EQ(count(actionCell(3), red) + count(actionCell(3), lime), 0) << "the deleted request offers nothing";
}

TEST(EdgeRequestViewIds, DigitsGoAsNumbersAndEveryOtherIdAsAString)
{
    struct Case {
        QStringList ids;
        const char* json;
    };
    const Case cases[] = {
        {{}, R"({"ids":[]})"},
        {{"7", "12"}, R"({"ids":[7,12]})"},
        {{"0", "007", "a\"b", "18446744073709551615", "18446744073709551616", "-3", ""},
         R"({"ids":[0,"007","a\"b",18446744073709551615,"18446744073709551616","-3",""]})"},
    };
    for (const Case& c : cases) {
        const std::string body = edge_recording::EdgeRequestView::idsBody(c.ids);
        EXPECT_EQ(body, c.json);
        EXPECT_FALSE(nlohmann::json::parse(body, nullptr, false).is_discarded()) << body;
    }
}

TEST_F(EdgeRequestView_peer, AnswersArrivingWhileTheLayoutIsShownAndHiddenAgainAndAgainChangeNothingLate)
{
    // Every showing starts a reload on the repository's worker; the layout is hidden again at once.
    for (int i = 0; i < 10; ++i) {
        view_->init();
        view_->deactivate();
    }
    ASSERT_TRUE(waitFor([&] {
        const auto gets = standin().requests("GET", "/edge/requests");
        return gets.size() == 10 && poster_.ran() >= 10;
    })) << "every answer came back";
    EXPECT_FALSE(timer()->isActive()) << "no late answer polls again";
    EXPECT_EQ(view_->proxyModel().sourceModel(), nullptr);
    showAndLoad();
    EXPECT_EQ(table()->model()->rowCount(), 4);
}
