// The edge-recording road end to end, as the program runs it: the real recordings screen (server picker,
// camera list over the device controller, recording grid with its own connection settings: the login's host
// on the HTTPS port), the edge stand-in over TLS on 127.0.0.1:443 inside a network namespace of the test's
// own. A server is chosen, its camera, the tiles come, one is synced to completion; the picture is kept and
// checked at the tiles' borders and frames. Runs offscreen and, through its entry in CMakeLists, under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/edge/screens/edge_custom_list_view.h"
#include "client/edge/screens/edge_recording_list_view_widget.h"
#include "client/edge/screens/edge_recording_view.h"
#include "client/edge/screens/edge_recordings_server_picker.h"
#include "client/edge/service/edge_model_service.h"
#include "client/views/generic/client_list_view.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"
#include "common/model/server/server_info_list.h"
#include "tests/edge/edge_test_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_edge_recording_list_view_widget.h"
#include "ui_edge_recordings_server_picker.h"

namespace {

using kova::edge_recordings_scheme::Recording;

constexpr int kRoadWaitMs = 30000;

class EdgeRoad_peer_netns : public ::testing::Test, public widgets_test::WithApp {};

TEST_F(EdgeRoad_peer_netns, AServerAndACameraChosenShowTheTilesAndOneIsSynced)
{
    EDGE_RUN_INSIDE_NAMESPACE();
    vexor::test::ScopedEnv tlsOn("VEXOR_DISABLE_TLS", nullptr);
    vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", nullptr);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.userName = "operator";
    });
    const vms_common::rest_collection::ConnectionInfo settings = currentConnectionSettings();
    ASSERT_EQ(settings.rest.scheme, "https");
    ASSERT_EQ(settings.rest.port, 443);
    edge_test::EdgeTlsStandin tls("", "", 443);
    ASSERT_TRUE(tls.ok());
    nlohmann::json camera = {{"server", 7}, {"device", 5}, {"sync_steps", {40, 100}}};
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "IDLE", "2024-01-15 08:00:00"),
                                                  edge_test::edgeRecording(2, "COMPLETED", "2024-01-15 09:00:00"),
                                                  edge_test::edgeRecording(3, "IDLE", "2024-01-15 10:00:00")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));

    // The device controller's cameras, as the server link fills them.
    auto gate = std::make_shared<vms_common::config::DeviceConfig>();
    gate->uid.value = "cam-5";
    gate->name.value = "Gate";
    gate->serverId.value = 7;
    gate->deviceId.value = 5;
    gate->locationName.value = "Hall";
    ConfigCtrlRegistry::instance().setConfigs(3, {gate});

    // The layout controller's part, in short: the chosen server's first camera becomes the current one, and
    // the current camera goes to the grid.
    edge_recording::EdgeRecordingView view;
    vms_common::kova_core::TKovaServerInfoList servers(1);
    auto* server = new vms_common::kova_core::KovaServerInfo;
    server->id = "s7";
    server->uniqueId = 7;
    server->description = "Depot";
    server->version = "2.7.1";
    servers.items->Add(server);
    view.serverPicker()->setServerChosenCallback([&](int index) {
        ASSERT_EQ(index, 0);
        view.recordingList()->setServer(7);
        view.cameraList()->setCurrentUid(view.cameraList()->firstUid());
    });
    view.setCurrentCameraCallback([&](const QString& uid) {
        if (uid == "cam-5") {
            view.recordingList()->setDevice(5);
        }
    });
    view.init();
    servers.addView(view.serverPicker());
    servers.notifyViews();
    view.resize(1300, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.recordingList()->setCameraPreview(QPixmap::fromImage(widgets_test::solidImage(200, 150, Qt::white)));
    ASSERT_EQ(view.serverPicker()->form()->cbServers->itemText(0), "Depot");
    emit view.serverPicker()->form()->cbServers->activated(0);

    edge_recording::EdgeRecordingListViewWidget* grid = view.recordingList();
    edge_recording::CustomListView* list = grid->form()->edgeRecordingsList;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list->model() != nullptr && list->model()->rowCount() == 3; }, kRoadWaitMs));
    const auto requests = tls.standin->requests("GET", "/edge/recordings/7/5");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Connection"), "keep-alive");

    // Recording 1 is chosen and synced as a person does it: over the tile, click, SYNC.
    const auto rowOf = [&](int id) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(Qt::DisplayRole).value<Recording>().id == id) {
                return index;
            }
        }
        return QModelIndex();
    };
    const QPoint first = list->visualRect(rowOf(1)).center();
    widgets_test::move(list->viewport(), first);
    widgets_test::press(list->viewport(), first);
    widgets_test::release(list->viewport(), first);
    ASSERT_TRUE(grid->form()->syncButton->isEnabled());
    QTest::mouseClick(grid->form()->syncButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex index = rowOf(1);
            return index.isValid() && index.data(Qt::DisplayRole).value<Recording>().syncstate == "COMPLETED";
        },
        kRoadWaitMs));
    EXPECT_EQ(tls.standin->requests("POST", "/edge/sync/recordings/7/5/1").size(), 1u);
    widgets_test::move(list->viewport(), QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->form()->searchButton->isEnabled(); }, kRoadWaitMs));
    grid->modelService().stopUpdates();
    view.repaint();
    QCoreApplication::processEvents();

    const QImage shot = widgets_test::grabWindowPixels(view);
    ASSERT_FALSE(shot.isNull());
    EXPECT_FALSE(widgets_test::saveScreenshot(
                     shot, QGuiApplication::platformName() == "xcb" ? "edge_road_xvfb" : "edge_road_offscreen", "edge")
                     .empty());
    const qreal ratio = shot.width() / static_cast<qreal>(view.width());
    const auto pixelAt = [&](int id, int x, int y) {
        const QPoint tile = list->viewport()->mapTo(&view, list->visualRect(rowOf(id)).topLeft());
        return shot.pixelColor(static_cast<int>((tile.x() + x) * ratio), static_cast<int>((tile.y() + y) * ratio));
    };
    const auto near = [](const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 4 && std::abs(c.green() - g) <= 4 && std::abs(c.blue() - b) <= 4;
    };
    for (int id : {1, 2}) {
        EXPECT_TRUE(near(pixelAt(id, 20, 69), 160, 204, 0)) << id << " " << pixelAt(id, 20, 69).name().toStdString();
        EXPECT_TRUE(near(pixelAt(id, 130, 0), 68, 68, 68)) << id << " " << pixelAt(id, 130, 0).name().toStdString();
    }
    EXPECT_TRUE(near(pixelAt(3, 20, 69), 68, 68, 68));
    EXPECT_TRUE(near(pixelAt(3, 130, 1), 37, 37, 37));
    EXPECT_FALSE(grid->form()->selectedRecordingsLabel->isVisible());  // the completed row lost its selection

    view.clearAndHide();
    ConfigCtrlRegistry::instance().clear(3);
    CurrentLogin::instance().reset();
    servers.removeView(view.serverPicker());
}

}  // namespace
