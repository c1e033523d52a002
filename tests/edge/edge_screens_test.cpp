// The edge-recording screens offscreen: the recording grid against the edge stand-in over TLS (selection,
// SYNC, a search over a period picked in Berlin's local time, the connection label, the order, the tile
// under the mouse with its live button, double-clicks), its picture checked pixel by pixel; the server
// picker over server summaries; and the recordings screen over the device controller's cameras.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <nlohmann/json.hpp>

#include "client/config/config_members.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/edge/connection/edge_connection_handler.h"
#include "client/edge/screens/edge_custom_list_view.h"
#include "client/edge/screens/edge_recording_list_view_widget.h"
#include "client/edge/screens/edge_recording_view.h"
#include "client/edge/screens/edge_recordings_server_picker.h"
#include "client/edge/service/edge_model_service.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/pickers/date_time_filter_picker.h"
#include "client/widgets/pickers/date_time_picker_dialog.h"
#include "client/widgets/pickers/range_selectable_calendar.h"
#include "common/http/login/http_current_login.h"
#include "common/model/server/server_info_list.h"
#include "tests/edge/edge_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_edge_recording_list_view_widget.h"
#include "ui_edge_recording_view.h"
#include "ui_edge_recordings_server_picker.h"

namespace {

using edge_recording::CustomListView;
using edge_recording::EdgeRecordingListViewWidget;
using edge_test::EdgeTlsStandin;
using kova::edge_recordings_scheme::Recording;
using vms_common::kova_core::KovaServerInfo;
using vms_common::kova_core::TKovaServerInfoList;

constexpr int kScreensWaitMs = 20000;

using EdgeGridOnStandin = edge_test::EdgeGridOnStandin;

class EdgeRecordingListViewWidget_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tls.ok());
        grid = std::make_unique<EdgeGridOnStandin>();
        grid->port = tls.standin->port();
        grid->resize(900, 700);
        nlohmann::json camera = {{"server", 7}, {"device", 5}};
        camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "IDLE", "2024-01-15 08:00:00"),
                                                      edge_test::edgeRecording(2, "COMPLETED", "2024-01-15 09:00:00"),
                                                      edge_test::edgeRecording(3, "IDLE", "2024-01-15 10:00:00", -1)});
        ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    }
    void TearDown() override { grid.reset(); }

    Ui_EdgeRecordingListViewWidget& form() { return *grid->form(); }
    CustomListView* list() { return form().edgeRecordingsList; }
    void showCamera()
    {
        grid->show();
        grid->setServer(7);
        grid->setDevice(5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 3; }, kScreensWaitMs));
        QCoreApplication::processEvents();
    }
    // The proxy row of the recording with that id.
    QModelIndex rowOf(int id)
    {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex index = list()->model()->index(row, 0);
            if (index.data(Qt::DisplayRole).value<Recording>().id == id) {
                return index;
            }
        }
        return QModelIndex();
    }
    QPoint centreOf(int id) { return list()->visualRect(rowOf(id)).center(); }
    // As a person clicks: the mouse comes over the tile first (which opens the tile's editor), then the
    // press and the release.
    void click(int id)
    {
        widgets_test::move(list()->viewport(), centreOf(id));
        widgets_test::press(list()->viewport(), centreOf(id));
        widgets_test::release(list()->viewport(), centreOf(id));
    }
    void doubleClick(int id)
    {
        click(id);
        widgets_test::doubleClick(list()->viewport(), centreOf(id));
        widgets_test::release(list()->viewport(), centreOf(id));
    }

    EdgeTlsStandin tls;
    std::unique_ptr<EdgeGridOnStandin> grid;
};

TEST_F(EdgeRecordingListViewWidget_peer, SelectingTilesShowsTheCountAndEnablesSync)
{
    showCamera();
    EXPECT_FALSE(form().syncButton->isEnabled());
    EXPECT_FALSE(form().selectedRecordingsLabel->isVisible());
    click(1);
    EXPECT_TRUE(form().selectedRecordingsLabel->isVisible());
    EXPECT_EQ(form().selectedRecordingsLabel->text(), "1 selected");
    EXPECT_TRUE(form().syncButton->isEnabled());
    click(2);  // COMPLETED: not selectable
    click(3);  // cannot be synced: not selectable
    EXPECT_EQ(form().selectedRecordingsLabel->text(), "1 selected");
    EXPECT_EQ(grid->modelService().selectedCount(), 1);

    // SYNC posts one sync per selected row.
    QTest::mouseClick(form().syncButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tls.standin->requests("POST", "/edge/sync/recordings/7/5/1").size() == 1; }, kScreensWaitMs));
    EXPECT_TRUE(tls.standin->requests("POST", "/edge/sync/recordings/7/5/2").empty());
    EXPECT_EQ(form().syncButton->text(), "SYNC");

    // Deselecting the last hides the count and disables SYNC again.
    grid->modelService().stopUpdates();
    grid->modelService().listModel.updatesEnabled = false;
    click(1);
    EXPECT_FALSE(form().selectedRecordingsLabel->isVisible());
    EXPECT_FALSE(form().syncButton->isEnabled());
}

TEST_F(EdgeRecordingListViewWidget_peer, APeriodPickedInLocalTimeIsSearchedInUtc)
{
    widgets_test::ScopedTimeZone berlin("Europe/Berlin");
    showCamera();
    QTest::mouseClick(form().searchButton, Qt::LeftButton);
    DateTimePickerDialog* picker = grid->dateTimePicker();
    ASSERT_TRUE(picker->isVisible());
    const QDate day(2024, 1, 15);
    picker->picker()->calendar()->setSelectedDate(day);
    emit picker->picker()->calendar()->clicked(day);
    picker->picker()->startTimeEdit()->setTime(QTime(10, 0, 0));
    picker->picker()->endTimeEdit()->setTime(QTime(11, 0, 0));
    picker->accept();
    EXPECT_FALSE(form().searchButton->isEnabled());
    EXPECT_TRUE(form().searchButton->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tls.standin->requests("POST", "/edge/recordings/7/5").empty(); },
                                kScreensWaitMs));
    EXPECT_EQ(tls.standin->requests("POST", "/edge/recordings/7/5")[0].body,
              R"({"end":"2024-01-15 10:00:00","start":"2024-01-15 09:00:00"})");
    // The search runs: the button is enabled and active, STOP SEARCH; the grid is disabled meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().searchButton->isEnabled(); }, kScreensWaitMs));
    EXPECT_EQ(form().searchButton->text(), "STOP SEARCH");
    EXPECT_FALSE(list()->isEnabled());
    // Stopping it: DELETE, then idle again.
    QTest::mouseClick(form().searchButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tls.standin->requests("DELETE", "/edge/recordings/7/5").empty(); },
                                kScreensWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form().searchButton->text() == "SEARCH"; }, kScreensWaitMs));
    EXPECT_TRUE(list()->isEnabled());
}

TEST_F(EdgeRecordingListViewWidget_peer, ACancelledPickerLeavesTheSearchButtonIdle)
{
    showCamera();
    QTest::mouseClick(form().searchButton, Qt::LeftButton);
    grid->dateTimePicker()->reject();
    EXPECT_TRUE(form().searchButton->isEnabled());
    EXPECT_FALSE(form().searchButton->isChecked());
    EXPECT_TRUE(tls.standin->requests("POST", "/edge/recordings/").empty());
}

TEST_F(EdgeRecordingListViewWidget_peer, TheConnectionLabelTakesItsStateAndTheLoginsHost)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "vms.example"; });
    showCamera();
    EXPECT_FALSE(form().connectionStatus->property("type").isValid());
    grid->onConnected();
    EXPECT_EQ(form().connectionStatus->text(), "Connected to: vms.example");
    EXPECT_EQ(form().connectionStatus->property("type").toString(), "connected");
    grid->onDisconnected(true);
    EXPECT_EQ(form().connectionStatus->text(), "Disconnected from: vms.example");
    EXPECT_EQ(form().connectionStatus->property("type").toString(), "disconnected");
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(list()->model()->rowCount(), 0);  // unsubscribed: the rows went
    CurrentLogin::instance().reset();
}

TEST_F(EdgeRecordingListViewWidget_peer, ADeviceWithoutServerEnablesSearchOnly)
{
    grid->setDevice(5);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(form().searchButton->isEnabled());
    EXPECT_FALSE(form().syncButton->isEnabled());
}

TEST_F(EdgeRecordingListViewWidget_peer, TheSortBoxOrdersByStartAndTheFirstOrderFollowsIt)
{
    showCamera();
    const auto order = [&] {
        std::vector<int> ids;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            ids.push_back(list()->model()->index(row, 0).data(Qt::DisplayRole).value<Recording>().id);
        }
        return ids;
    };
    ASSERT_TRUE(form().sortCheckBox->isChecked());
    EXPECT_EQ(order(), (std::vector<int>{3, 2, 1}));  // checked: latest start first
    form().sortCheckBox->setChecked(false);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3}));  // unchecked: descending, earliest first
}

TEST_F(EdgeRecordingListViewWidget_peer, TheTileUnderTheMouseKeepsItsLiveButton)
{
    showCamera();
    widgets_test::move(list()->viewport(), centreOf(1));
    EXPECT_EQ(list()->hoveredIndex(), rowOf(1));
    QWidget* editor = list()->indexWidget(rowOf(1));
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QPushButton*>(QStringLiteral("syncButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Sync");
    EXPECT_EQ(list()->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    widgets_test::move(list()->viewport(), centreOf(2));
    EXPECT_EQ(list()->indexWidget(rowOf(1)), nullptr);  // the first editor closed before the second opened
    ASSERT_NE(list()->indexWidget(rowOf(2)), nullptr);
    EXPECT_EQ(list()->indexWidget(rowOf(2))->findChild<QPushButton*>(QStringLiteral("syncButton")), nullptr);

    widgets_test::move(list()->viewport(), QPoint(list()->viewport()->width() - 3, list()->viewport()->height() - 3));
    EXPECT_FALSE(list()->hoveredIndex().isValid());
    EXPECT_EQ(list()->indexWidget(rowOf(2)), nullptr);
    EXPECT_NE(list()->viewport()->cursor().shape(), Qt::PointingHandCursor);

    // The live button of a tile syncs that recording.
    widgets_test::move(list()->viewport(), centreOf(1));
    button = list()->indexWidget(rowOf(1))->findChild<QPushButton*>(QStringLiteral("syncButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tls.standin->requests("POST", "/edge/sync/recordings/7/5/1").size() == 1; }, kScreensWaitMs));
}

TEST_F(EdgeRecordingListViewWidget_peer, ADoubleClickOnASynchronisedRecordingAsksForItsPlayback)
{
    showCamera();
    std::vector<std::string> asked;
    QObject::connect(grid.get(), &EdgeRecordingListViewWidget::itemDoubleClicked,
                     [&](uint64_t serverId, int deviceId, int recordingId, const std::string& start) {
                         asked.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId) + "/" +
                                         std::to_string(recordingId) + " " + start);
                     });
    doubleClick(1);
    doubleClick(2);
    EXPECT_EQ(asked, std::vector<std::string>{"7/5/2 2024-01-15 09:00:00"});
}

// What a person sees: three tiles, one selected, the count below; kept as a picture and checked by pixels.
TEST_F(EdgeRecordingListViewWidget_peer, ScreenshotOfTheGrid)
{
    showCamera();
    click(1);
    grid->setCameraPreview(QPixmap::fromImage(widgets_test::solidImage(200, 150, Qt::white)));
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(*grid);
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(widgets_test::saveScreenshot(shot, "edge_recording_grid", "edge").empty());
    const qreal ratio = shot.width() / static_cast<qreal>(grid->width());
    const auto pixelAt = [&](int id, int x, int y) {
        const QPoint tile = list()->viewport()->mapTo(grid.get(), list()->visualRect(rowOf(id)).topLeft());
        return shot.pixelColor(static_cast<int>((tile.x() + x) * ratio), static_cast<int>((tile.y() + y) * ratio));
    };
    const auto near = [](const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 4 && std::abs(c.green() - g) <= 4 && std::abs(c.blue() - b) <= 4;
    };
    EXPECT_TRUE(near(pixelAt(1, 130, 0), 189, 228, 61)) << pixelAt(1, 130, 0).name().toStdString();  // selected
    EXPECT_TRUE(near(pixelAt(3, 130, 0), 68, 68, 68)) << pixelAt(3, 130, 0).name().toStdString();
    EXPECT_TRUE(near(pixelAt(2, 20, 69), 160, 204, 0));  // the synchronised recording's frame
    EXPECT_TRUE(near(pixelAt(1, 20, 69), 68, 68, 68));
    EXPECT_TRUE(near(pixelAt(1, 130, 1), 37, 37, 37));
    EXPECT_NEAR(pixelAt(1, 40, 100).red(), 135, 6);  // the camera's picture, greyed and dimmed
    EXPECT_TRUE(form().selectedRecordingsLabel->isVisible());
}

// ---- The server picker

class EdgeRecordingsServerPicker : public ::testing::Test, public widgets_test::WithApp {
protected:
    void add(const std::string& name, const std::string& version)
    {
        auto* info = new KovaServerInfo;
        info->id = name;
        info->description = name;
        info->version = version;
        servers.items->Add(info);
    }
    TKovaServerInfoList servers{1};
    edge_recording::EdgeRecordingsServerPicker picker;
    QComboBox* box() { return picker.form()->cbServers; }
};

TEST_F(EdgeRecordingsServerPicker, ServersAreListedInOrderWithIncompatibleOnesMarked)
{
    add("North", "2.7.3");
    add("Old", "2.6");
    add("South", "2.7");
    servers.current = (*servers.items)[2];
    picker.update(&servers);
    ASSERT_EQ(box()->count(), 3);
    EXPECT_EQ(box()->itemText(0), "North");
    EXPECT_EQ(box()->itemText(1), "Old - incompatible");
    EXPECT_EQ(box()->itemText(2), "South");
    EXPECT_EQ(box()->currentIndex(), 2);
    EXPECT_TRUE(box()->isEnabled());

    std::vector<int> chosen;
    picker.serverChosenCallback = [&](int index) { chosen.push_back(index); };
    emit box()->activated(1);
    emit box()->activated(2);  // the current item again: reported too
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));

    // A per-item refresh refills the whole box.
    add("West", "3.0");
    servers.current = nullptr;
    picker.update(&servers, 3);
    EXPECT_EQ(box()->count(), 4);
    EXPECT_EQ(box()->itemText(3), "West - incompatible");
    EXPECT_EQ(box()->currentIndex(), -1);
}

TEST_F(EdgeRecordingsServerPicker, AnEmptyListOrAnotherModelDisablesTheBox)
{
    picker.update(&servers);
    EXPECT_EQ(box()->count(), 0);
    EXPECT_EQ(box()->currentIndex(), -1);
    EXPECT_FALSE(box()->isEnabled());
    add("North", "2.7");
    picker.update(&servers);
    GenericModel other;
    picker.update(&other);  // another model: the items stay, the box is disabled
    EXPECT_EQ(box()->count(), 1);
    EXPECT_FALSE(box()->isEnabled());
    EXPECT_EQ(box()->currentIndex(), -1);
    EXPECT_EQ(picker.form()->cbServers->minimumSize(), QSize(215, 25));
    EXPECT_EQ(picker.objectName(), "EdgeRecordingsServerPicker");
    EXPECT_EQ(picker.windowTitle(), "Form");
}

// ---- The recordings screen over the device controller's cameras

class EdgeRecordingView : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        std::vector<QBaseConfigCtrl::Record> cameras;
        for (const auto& [uid, name, server] :
             std::vector<std::tuple<std::string, std::string, uint64_t>>{{"cam-b", "Beta", 7}, {"cam-a", "Alpha", 7}}) {
            auto device = std::make_shared<vms_common::config::DeviceConfig>();
            device->uid.value = uid;
            device->name.value = name;
            device->serverId.value = server;
            device->deviceId.value = name == "Alpha" ? 1 : 2;
            device->locationName.value = "Hall";
            cameras.push_back(device);
        }
        ConfigCtrlRegistry::instance().setConfigs(3, cameras);
    }
    void TearDown() override { ConfigCtrlRegistry::instance().clear(3); }
};

TEST_F(EdgeRecordingView, TheCameraListIsBoundSortedAndReportsTheCurrentCamera)
{
    edge_recording::EdgeRecordingView view;
    std::vector<QString> uids;
    view.setCurrentCameraCallback([&](const QString& uid) { uids.push_back(uid); });
    view.init();
    ClientListView* cameras = view.cameraList();
    EXPECT_FALSE(cameras->buttonFrame()->isVisibleTo(&view));
    EXPECT_EQ(cameras->popupRows, 20);
    ASSERT_NE(cameras->model(), nullptr);
    ASSERT_EQ(cameras->model()->rowCount(), 2);
    // Sorted by Name: Alpha first.
    EXPECT_EQ(cameras->firstUid(), "cam-a");
    EXPECT_EQ(view.cameraDelegate.imageColumn, "thumbnail");
    EXPECT_EQ(view.cameraDelegate.detailColumns, QStringList{"LocationName"});
    EXPECT_TRUE(view.cameraDelegate.frameHighlighted);
    EXPECT_TRUE(view.cameraDelegate.showStatus);

    cameras->setCurrentUid("cam-b");
    ASSERT_FALSE(uids.empty());
    EXPECT_EQ(uids.back(), "cam-b");
    view.show();
    view.clearAndHide();
    EXPECT_EQ(cameras->currentUid(), "-");
    EXPECT_EQ(uids.back(), "-");
    EXPECT_FALSE(view.isVisible());
    // Shown again, a restored uid selects that camera.
    view.show();
    cameras->setCurrentUid("cam-a");
    EXPECT_EQ(uids.back(), "cam-a");
}

TEST_F(EdgeRecordingView, SignalsWithoutCallbacksAreIgnoredAndTheFormsAreNamed)
{
    edge_recording::EdgeRecordingView view;
    view.init();
    // No callback: a double-click relayed from the grid does nothing.
    emit view.recordingList()->itemDoubleClicked(7, 5, 2, "2024-01-15 09:00:00");
    std::vector<std::string> opened;
    view.setItemDoubleClickedCallback([&](uint64_t, int, int recordingId, const std::string& start) {
        opened.push_back(std::to_string(recordingId) + " " + start);
    });
    emit view.recordingList()->itemDoubleClicked(7, 5, 2, "2024-01-15 09:00:00");
    EXPECT_EQ(opened, std::vector<std::string>{"2 2024-01-15 09:00:00"});

    EXPECT_EQ(view.objectName(), "EdgeRecordingView");
    EXPECT_EQ(view.form()->clientListView->minimumWidth(), 300);
    EXPECT_EQ(view.serverPicker()->objectName(), "serverPickerWidget");
    EXPECT_EQ(view.recordingList()->objectName(), "edgeRecordsListViewWidget");
    Ui_EdgeRecordingListViewWidget& grid = *view.recordingList()->form();
    EXPECT_EQ(grid.placeholderLabel->text(), "No recordings");
    EXPECT_FALSE(grid.placeholderWidget->isVisibleTo(view.recordingList()));
    EXPECT_EQ(grid.syncButton->minimumHeight(), 50);
    EXPECT_TRUE(grid.syncButton->isCheckable());
    EXPECT_TRUE(grid.edgeRecordingsList->isWrapping());
    EXPECT_EQ(grid.edgeRecordingsList->spacing(), 5);
    EXPECT_EQ(grid.edgeRecordingsList->flow(), QListView::LeftToRight);
    EXPECT_EQ(grid.connectionStatus->minimumSize(), QSize(250, 50));
    EXPECT_FALSE(view.recordingList()->isEnabled());  // until a connection report or a camera
}

TEST_F(EdgeRecordingView, TheLayoutControllersCallsReachThePickerAndTheGrid)
{
    edge_recording::EdgeRecordingView view;
    edge_recording::IEdgeRecordingView& screen = view;
    EXPECT_EQ(screen.widget(), &view);
    EXPECT_EQ(screen.serverPicker(), static_cast<GenericView*>(view.serverPicker()));
    EXPECT_EQ(screen.cameraList(), static_cast<ClientMasterView*>(view.cameraList()));
    std::vector<int> chosen;
    screen.setServerChosenCallback([&](int index) { chosen.push_back(index); });
    std::vector<std::string> wanted;
    screen.setPreviewRequestCallback([&](uint64_t serverId, int deviceId, const std::string& time, int recordingId) {
        wanted.push_back(std::to_string(serverId) + "/" + std::to_string(deviceId) + " " + time + " " +
                         std::to_string(recordingId));
    });
    screen.init();

    emit view.serverPicker()->form()->cbServers->activated(1);
    EXPECT_EQ(chosen, std::vector<int>{1});
    edge_recording::EdgeRecordingListViewWidget& grid = *view.recordingList();
    screen.setServerId(7);
    EXPECT_EQ(grid.serverId(), 7u);
    // A camera without a server loads nothing and opens the search.
    screen.setServerId(0);
    screen.setDeviceId(2);
    EXPECT_EQ(grid.deviceId(), 2);
    EXPECT_TRUE(grid.form()->searchButton->isEnabled());
    // A tile that wants its picture reaches the controller's callback.
    grid.onImageRequest(7, 2, "2024-01-15 09:00:00", 3);
    EXPECT_EQ(wanted, std::vector<std::string>{"7/2 2024-01-15 09:00:00 3"});
    // The camera's picture becomes the tiles' placeholder.
    const QPixmap picture = QPixmap::fromImage(widgets_test::solidImage(200, 150, Qt::white));
    screen.setCameraPreview(picture);
    EXPECT_EQ(grid.modelService().delegate.previewPixmap.cacheKey(), picture.cacheKey());
}

}  // namespace
