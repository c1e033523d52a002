// The exposure-window editor over a live panel whose camera's picture size is not known yet when the
// editor is placed: the first move over the panel takes the size from the panel's viewer, and the window
// can then be dragged.
#include "client/setup/profiles/exposure_window_editor.h"

#include "client/viewer/panels/viewer_panel_kinds.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_service/media_service.h"
#include "common/model/analytics/settings/process_settings.h"
#include "tests/widgets/widgets_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace exposure_engine = vms_common::kova_core_client;

// Plain viewers (no chain) of a 400 x 300 picture, each with a display context per panel output.
class ExposureMediaService : public exposure_engine::IMediaService {
public:
    std::shared_ptr<exposure_engine::TDeviceViewer> start(vms_common::kova_core::StreamRequest& request) override
    {
        if (!viewer) {
            viewer = std::make_shared<exposure_engine::TDeviceViewer>(request.displayType);
            viewer->serverId = request.serverId;
            viewer->setDeviceId(request.deviceId);
            viewer->engine()->onVideoSize(400, 300);
        }
        if (request.bitmapOutput) {
            viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
        }
        return viewer;
    }
    void releaseDevice(uint64_t, int32_t, int32_t) override {}
    void enableAudio(uint64_t, int32_t, int32_t, bool) override {}
    void selectAudioViewer(const std::shared_ptr<exposure_engine::TDeviceViewer>&) override {}
    void setPlaybackAudio(bool) override {}
    exposure_engine::DateTimeRange getDateTimeRange() override { return {}; }

    std::shared_ptr<exposure_engine::TDeviceViewer> viewer;
};

TEST(ProfilesExposureWindow, TheFirstMoveOverAPanelWithACameraTakesThePictureSize)
{
    widgets_test::app();
    auto service = std::make_shared<ExposureMediaService>();
    TfoViewerPanelLive panel(nullptr, service);
    panel.resize(402, 302);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TCtrlExposureWindow window;
    int changed = 0;
    window.onChanged = [&changed] { ++changed; };
    vms_common::kova_core::TProcessSettings settings;
    settings.settingCameraExposureWindowLeft()->setFloat(0.1F);
    settings.settingCameraExposureWindowTop()->setFloat(0.1F);
    settings.settingCameraExposureWindowRight()->setFloat(0.2F);
    settings.settingCameraExposureWindowBottom()->setFloat(0.2F);
    window.setPanel(&panel);
    window.setSettings(&settings);
    // Placed before the camera's picture size is known.
    window.setPicture(0, 0, 0);
    ASSERT_TRUE(window.waitingForPicture());

    panel.setDeviceId(1, 3);
    ASSERT_TRUE(panel.viewer());
    ASSERT_EQ(panel.viewer()->videoWidth(), 400);
    widgets_test::move(&panel, QPoint(200, 150));
    EXPECT_FALSE(window.waitingForPicture());
    ASSERT_TRUE(window.active());
    EXPECT_EQ(window.areaWidth() / std::lround(panel.devicePixelRatioF()), 400);
    EXPECT_EQ(window.rectangle().left(), std::lround(40 * panel.devicePixelRatioF()));

    // The window moves with a drag from its middle to the top-left corner.
    const auto at = [&window](int32_t x, int32_t y) {
        return QPoint(static_cast<int>(std::lround(window.panelX(x))), static_cast<int>(std::lround(window.panelY(y))));
    };
    const QPoint middle = at((window.rectangle().left() + window.rectangle().right()) / 2,
                             (window.rectangle().top() + window.rectangle().bottom()) / 2);
    widgets_test::press(&panel, middle);
    widgets_test::move(&panel, QPoint(1, 1), Qt::LeftButton);
    widgets_test::release(&panel, QPoint(1, 1));
    EXPECT_EQ(changed, 1);
    EXPECT_NEAR(window.left, 0.0, 1e-6);
    EXPECT_NEAR(window.right, 0.1, 1e-6);
}

}  // namespace
