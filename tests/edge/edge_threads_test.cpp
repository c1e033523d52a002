// Every thread of the edge-recording screen at once, for the thread sanitizer: the connection's worker and
// poller against the edge stand-in over TLS, the camera picture requester's "RyxTimer" against a
// recording-server stand-in, and four engine threads queueing recording pictures into the preview cache,
// while the UI thread switches cameras, takes the queued pictures and hides and shows the grid.
#include <gtest/gtest.h>

#include <QTest>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "client/edge/connection/edge_connection_handler.h"
#include "client/edge/previews/edge_preview_image_cache.h"
#include "client/edge/previews/edge_preview_image_requester.h"
#include "client/edge/service/edge_model_service.h"
#include "common/base/threads/thread_locks.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/edge/edge_nv_support.h"
#include "tests/edge/edge_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using kova::edge_recordings_scheme::Recording;

constexpr int kThreadsWaitMs = 30000;

TEST(EdgeThreads_peer, CamerasSwitchAndTheGridHidesWhileEveryThreadWorks)
{
    widgets_test::app();
    edge_test::EdgeTlsStandin tls;
    ASSERT_TRUE(tls.ok());
    for (int device : {5, 6}) {
        nlohmann::json camera = {{"server", 7}, {"device", device}, {"sync_steps", {10, 20, 30, 40, 50, 60}}};
        nlohmann::json rows = nlohmann::json::array();
        for (int id = 1; id <= 6; ++id) {
            rows.push_back(edge_test::edgeRecording(id, id % 2 == 0 ? "COMPLETED" : "SYNCING",
                                                    "2024-01-15 0" + std::to_string(id) + ":00:00", 10, 7, device));
        }
        camera["recordings"] = rows;
        ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    }

    // The camera pictures: a recording-server stand-in answers, the requester's timer expires the rest.
    vexor::test::PostRecorder posts;
    edge_test::PreviewServer server("4242");
    ASSERT_TRUE(server.start(posts, 0));
    vms_common::kova_core_client::TKovaServerList servers(false);
    {
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(server.session.get());
    }
    edge_recording::PreviewImageRequester requester(&servers);
    std::atomic<int> cameraPictures{0};
    requester.setImageCallback([&](uint64_t, int, const QByteArray&) { ++cameraPictures; });
    server.session->Callbacks().onDeviceImage = [&](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        requester.onImageReceived(serverId, image);  // on the session's thread here
    };

    edge_test::EdgeGridOnStandin grid;
    grid.port = tls.standin->port();
    grid.resize(900, 700);
    edge_recording::PreviewImageCache cache;
    std::atomic<uint64_t> currentServer{7};
    std::atomic<int> currentDevice{5};
    std::atomic<bool> stopEngines{false};
    std::atomic<int> queued{0};
    std::vector<std::thread> engines;
    cache.setReadyCallback(
        [&](const kova::TDateTime& time, const QPixmap& pixmap) { grid.setRecordingPreview(time, pixmap); });
    cache.setRequestCallback([&](const kova::TDateTime& time, int, int) {
        // The engine answers on its threads: four of them queue the picture, each posting one message.
        const uint64_t serverId = currentServer.load();
        const int deviceId = currentDevice.load();
        for (int i = 0; i < 4; ++i) {
            engines.emplace_back([&, time, serverId, deviceId] {
                if (stopEngines.load()) {
                    return;
                }
                cache.queueImage(edge_recording::QueuedPreviewImage(
                    time, widgets_test::solidImage(200, 150, QColor(20, 90, 200)), serverId, deviceId));
                ++queued;
                postFunction(&grid, [&] { cache.takeQueuedImage(currentServer.load(), currentDevice.load()); });
            });
        }
    });
    grid.setImageRequestCallback([&](uint64_t serverId, int deviceId, const std::string& time, int) {
        cache.request(serverId, deviceId, kova::TDateTime(time));
    });

    grid.show();
    grid.setServer(7);
    for (int round = 0; round < 12; ++round) {
        const int device = round % 2 == 0 ? 5 : 6;
        currentDevice.store(device);
        grid.setDevice(device);
        requester.requestImage("uid-5", 4242, 5, QSize(200 + round, 150));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return grid.form() != nullptr && grid.modelService().listModel.rowCount() == 6 &&
                       grid.connection().isPolling();
            },
            kThreadsWaitMs))
            << round;
        // The synchronised tiles ask for their pictures when painted.
        QCoreApplication::processEvents();
        grid.grab();
        if (round % 4 == 3) {
            cache.clearQueue();
            grid.hide();  // unsubscribed: polling stops, the rows go
            EXPECT_FALSE(grid.connection().isPolling());
            grid.show();
        }
        if (round % 3 == 0) {
            server.pushImage(200 + round, 150, "jpeg bytes");
        }
    }
    grid.hide();
    stopEngines.store(true);
    for (std::thread& engine : engines) {
        engine.join();
    }
    QCoreApplication::processEvents();
    EXPECT_GT(queued.load(), 0);
    EXPECT_GE(tls.standin->requests("GET", "/edge/sync/recordings/update/7/").size(), 6u);
    server.session->Callbacks().onDeviceImage = nullptr;
    server.session->Connection().Stop();
}

}  // namespace
