// Live panels on engine threads: four receiving threads feed real H.264 pictures of four cameras through the
// media service into eight live panels (two per camera, sharing viewers) while the UI thread resizes, hides,
// shows, destroys and rebuilds panels and replays the last moments of some. Meant to run under the thread
// sanitizer too; it checks that the panels kept showing pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/strings/state_names.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/client_engine.h"
#include "common/media_service/media_service_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/post_recorder.h"
#include "tests/common/test_support.h"
#include "tests/fakes/fake_server_request_service.h"
#include "tests/media/media_test_streams.h"
#include "tests/media_engine/picture_message_support.h"
#include "tests/viewer/layouts_test_support.h"

namespace {

using vms_common::kova_core_client::ClientMediaService;

constexpr int kThreadCameras = 4;
constexpr int kThreadPanels = 8;

TEST(VideoPanelThreads, PanelsChangeWhileEngineThreadsDraw)
{
    layouts_test::app();
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const std::string clip =
        vexor::test::media::ffmpegFile(ffmpeg, "panel_threads_320x240.h264",
                                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "50", "-c:v",
                                        "libx264", "-g", "10", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264"});
    ASSERT_FALSE(clip.empty());
    const vexor::test::media::Frames frames = vexor::test::media::splitH264(vexor::test::readFile(clip));
    ASSERT_EQ(frames.size(), 50U);

    vexor::test::PostRecorder posts;
    vexor::fakes::RecordingRequestService requests;
    // The server connected and its cameras normal, as the link and the server report them.
    namespace status = vms_common::kova_core_client::status;
    status::StatusList::get(status::kServerConnectionStatusType).set("5", kova::kServerOk, 15);
    for (int camera = 1; camera <= kThreadCameras; ++camera) {
        const std::string uid = "threads-" + std::to_string(camera);
        requests.addDevice(5, camera, uid);
        status::StatusList::get(status::kDeviceStatusType).set(uid, kova::kCameraNormal, status::kDeviceStatusType);
    }
    vms_common::kova_core_client::ClientEngine engine(3);
    auto service = std::make_shared<ClientMediaService>(engine, 0, requests);

    QWidget window;
    window.resize(800, 600);
    std::vector<TfoViewerPanelLive*> panels(kThreadPanels, nullptr);
    auto makePanel = [&](int index) {
        auto* panel = new TfoViewerPanelLive(&window, service);
        panel->setGeometry((index % 4) * 200, (index / 4) * 150, 200, 150);
        panel->flashbackEnabled = true;
        panel->setDeviceId(5, index % kThreadCameras + 1);
        panel->show();
        panels[static_cast<size_t>(index)] = panel;
    };
    for (int i = 0; i < kThreadPanels; ++i) {
        makePanel(i);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::atomic<int> feedersDone{0};
    std::vector<std::thread> feeders;
    for (int camera = 1; camera <= kThreadCameras; ++camera) {
        feeders.emplace_back([&, camera] {
            using namespace vexor::test::pictures;
            for (int round = 0; round < 4; ++round) {
                for (const auto& frame : frames) {
                    const std::string raw(frame->rawData(), frame->rawSize());
                    service->processImage(5, parsedMessage({int32Field(0x110003, camera), WireField{0x40010046, raw}}),
                                          1);
                }
            }
            feedersDone.fetch_add(1);
        });
    }

    int step = 0;
    while (feedersDone.load() < kThreadCameras) {
        const int index = step % kThreadPanels;
        TfoViewerPanelLive* panel = panels[static_cast<size_t>(index)];
        switch (step % 6) {
        case 0:
            panel->resize(100 + step % 200, 80 + step % 120);
            break;
        case 1:
            panel->hide();
            break;
        case 2:
            panel->show();
            break;
        case 3:
            delete panel;
            makePanel(index);
            break;
        case 4: {
            // A right click replays the last moments; the replay's viewer gets no chain here and the panel
            // goes back to live at the next change of camera.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), Qt::RightButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(panel, &release);
            panel->setDeviceId(5, index % kThreadCameras + 1);
            break;
        }
        default:
            panel->digitalZoom().setRegion(step % 500, 0, 1000, 1000);
            break;
        }
        QCoreApplication::processEvents();
        ++step;
    }
    for (std::thread& feeder : feeders) {
        feeder.join();
    }
    EXPECT_GT(step, 0);
    // One more round of pictures; every shown panel paints some of them.
    for (TfoViewerPanelLive* panel : panels) {
        panel->show();
        panel->setDeviceId(5, panel->deviceId);
    }
    std::vector<int> before;
    for (TfoViewerPanelLive* panel : panels) {
        before.push_back(panel->videoWidget()->framePaintCount());
    }
    std::thread last([&] {
        using namespace vexor::test::pictures;
        for (const auto& frame : frames) {
            const std::string raw(frame->rawData(), frame->rawSize());
            for (int camera = 1; camera <= kThreadCameras; ++camera) {
                service->processImage(5, parsedMessage({int32Field(0x110003, camera), WireField{0x40010046, raw}}), 1);
            }
        }
    });
    const bool painted = QTest::qWaitFor(
        [&] {
            for (size_t i = 0; i < panels.size(); ++i) {
                if (panels[i]->videoWidget()->framePaintCount() <= before[i]) {
                    return false;
                }
            }
            return true;
        },
        20000);
    last.join();
    EXPECT_TRUE(painted);
    for (TfoViewerPanelLive* panel : panels) {
        delete panel;
    }
}

}  // namespace
