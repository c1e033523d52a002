// The "Profiles" page's live preview end to end: the recording-server stand-in streams an ffmpeg clip of
// a camera to a real session logged in at it, the client media service plays it, and the profiles
// controller holding the real page shows the camera chosen in the page's preview frame as ffmpeg decodes
// it (build/screenshots/setup/profiles_preview.png), with the motion mask's grid over it when chosen.
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/search/search_bitmap_mask.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "tests/setup_analytics/analytics_road_support.h"
#include "tests/widgets/widgets_test_support.h"

#include "ui_profiles_admin_page.h"

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr uint64_t kProfilesPreviewServer = 23;
constexpr int32_t kProfilesPreviewCamera = 6;
// The preview's OSD bar lies in its bottom rows; pictures are compared above.
constexpr int kProfilesPreviewBarRows = 40;

class ProfilesPreviewRoad_peer : public analytics_road::AnalyticsRoadFixture {
protected:
    ProfilesPreviewRoad_peer() : AnalyticsRoadFixture(kProfilesPreviewServer, kProfilesPreviewCamera) {}

    void SetUp() override
    {
        AnalyticsRoadFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        auto owned = std::make_unique<ProfilesAdminPage>(std::weak_ptr<vms_common::kova_core_client::ImageRequester>());
        page = owned.get();
        ctrl = std::make_unique<SetupProfilesAdminCtrl>(service, std::move(owned));
        ctrl->init();
        ctrl->setServer(session);
        ctrl->setDeviceList(session->devices.get());
        // The preview shows the clip's 640 x 360 at its own size inside its border, so that the comparison
        // measures the decode and not a scaler's rounding.
        ctrl->previewPanel().setFixedSize(642, 362);
        page->resize(1680, 1100);
        page->move(0, 0);
        ctrl->setShown(true);
        ctrl->setActive(true);
    }
    void TearDown() override
    {
        ctrl.reset();
        AnalyticsRoadFixture::TearDown();
    }

    ProfilesAdminPage* page = nullptr;  // Owned by the controller.
    std::unique_ptr<SetupProfilesAdminCtrl> ctrl;
};

TEST_F(ProfilesPreviewRoad_peer, TheChosenCameraPlaysInThePreviewFrameAsFfmpegDecodesIt)
{
    // The page's camera list reports the camera by its uid.
    std::string uid;
    session->devices->lock();
    if (const vms_common::kova_core::TDeviceSettings* device = session->devices->findById(kProfilesPreviewCamera)) {
        uid = device->CameraUid->getText();
    }
    session->devices->unlock();
    ASSERT_FALSE(uid.empty());
    ctrl->deviceChosen(uid);
    ASSERT_EQ(ctrl->selectedDeviceId(), kProfilesPreviewCamera);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    TfoViewerPanelLive& preview = ctrl->previewPanel();
    ASSERT_TRUE(page->form().frPreview->isAncestorOf(&preview));
    ASSERT_TRUE(poster.runUntil([&] { return preview.viewer() != nullptr; }));
    reportCameraNormal(preview);
    VideoWidget* video = preview.videoWidget();
    ASSERT_NE(video, nullptr);
    streamPainted(video, 6);
    ASSERT_FALSE(HasFatalFailure());

    const QImage shown = widgets_test::grabWindowPixels(*video);
    const double ratio = video->devicePixelRatioF();
    const std::string variant = QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(widgets_test::saveScreenshot(
                     shown, variant == "xcb_x1" ? "profiles_preview" : "profiles_preview_" + variant, "setup")
                     .empty());
    const QSize pixels = video->pixelSize();
    ASSERT_EQ(shown.size(), pixels);
    ASSERT_GT(pixels.width(), 100);
    const std::string expected = decodedAt(pixels);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);
    std::array<double, 3> sums{0, 0, 0};
    int count = 0;
    const int above = pixels.height() - qRound(kProfilesPreviewBarRows * ratio);
    for (int y = 0; y < above; ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const size_t at = (static_cast<size_t>(y) * pixels.width() + x) * 3;
            sums[0] += std::abs(qBlue(pixel) - static_cast<uint8_t>(expected[at]));
            sums[1] += std::abs(qGreen(pixel) - static_cast<uint8_t>(expected[at + 1]));
            sums[2] += std::abs(qRed(pixel) - static_cast<uint8_t>(expected[at + 2]));
            ++count;
        }
    }
    ASSERT_GT(count, 10000);
    for (double sum : sums) {
        EXPECT_LE(sum / count, 2.0) << sums[0] / count << " " << sums[1] / count << " " << sums[2] / count;
    }
}

}  // namespace
