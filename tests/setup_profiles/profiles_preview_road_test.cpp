// The "Profiles" page's live preview end to end: the recording-server stand-in streams an ffmpeg clip of
// a camera to a real session logged in at it, the client media service plays it, and the profiles
// controller holding the real page shows the camera chosen in the page's preview frame as ffmpeg decodes
// it (build/screenshots/setup/profiles_preview.png), with the motion mask's grid over it when chosen.
#include "client/setup/profiles/profiles_admin_page.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/search/search_bitmap_mask.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/video/video_widget.h"
#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/param/param_types.h"
#include "common/server_link/server/kova_server_lists.h"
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
#include <vector>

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
        ctrl->setDeviceList(session->Lists().devices.get());
        // The preview shows the clip's 640 x 360 at its own size inside its border, so that the comparison
        // measures the decode and not a scaler's rounding.
        ctrl->preview().previewPanel().setFixedSize(642, 362);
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

    // The camera chosen in the page and its pictures painted in the preview.
    void startPreview();
    // The preview's pixels, saved under the name.
    QImage shoot(const std::string& name);
    // Per channel (blue, green, red), the mean absolute difference to ffmpeg's decode over the area above
    // the OSD bar.
    std::array<double, 3> meanDifference(const QImage& shown, const std::string& expected, QRect area) const;

    ProfilesAdminPage* page = nullptr;  // Owned by the controller.
    std::unique_ptr<SetupProfilesAdminCtrl> ctrl;
    VideoWidget* video = nullptr;  // The preview's.
};

TEST_F(ProfilesPreviewRoad_peer, TheChosenCameraPlaysInThePreviewFrameAsFfmpegDecodesIt)
{
    startPreview();
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = shoot("profiles_preview");
    const QSize pixels = video->pixelSize();
    const std::string expected = decodedAt(pixels);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);
    const std::array<double, 3> differences = meanDifference(shown, expected, QRect(QPoint(0, 0), pixels));
    for (double difference : differences) {
        EXPECT_LE(difference, 2.0) << differences[0] << " " << differences[1] << " " << differences[2];
    }
}

// The motion mask chosen over the preview: the marked cells (the top-left quarter of the 40 x 30 grid) show
// the picture tinted red, the rest of it as ffmpeg decodes it.
TEST_F(ProfilesPreviewRoad_peer, TheChosenMotionMaskTintsItsMarkedCellsOverTheLivePicture)
{
    startPreview();
    ASSERT_FALSE(HasFatalFailure());
    auto settings = std::make_shared<vms_common::kova_core::TProcessSettings>();
    settings->setProcessId(kProfilesPreviewCamera);
    std::vector<uint8_t> marked(1200, 0);
    for (int row = 0; row < 15; ++row) {
        for (int column = 0; column < 20; ++column) {
            marked[static_cast<size_t>(row) * 40 + static_cast<size_t>(column)] = 1;
        }
    }
    {
        TRyxMemoryStream bytes;
        bytes.write(marked.data(), static_cast<int>(marked.size()));
        dynamic_cast<vms_common::param::TKVParamMask*>(settings->findByName("MotionMask"))->assignMask(&bytes);
    }
    ctrl->setDeviceSettings(settings);
    ASSERT_TRUE(page->form().rbMotionMaskVisible->isEnabled());
    QTest::mouseClick(page->form().rbMotionMaskVisible, Qt::LeftButton, Qt::NoModifier,
                      page->form().rbMotionMaskVisible->rect().center());
    ASSERT_EQ(page->visibleMask(), ProfileMaskView::motionMask);
    streamPainted(video, 4);
    ASSERT_FALSE(HasFatalFailure());
    const QImage shown = shoot("profiles_preview_motion_mask");
    const QSize pixels = video->pixelSize();
    const std::string expected = decodedAt(pixels);
    ASSERT_EQ(expected.size(), static_cast<size_t>(pixels.width()) * pixels.height() * 3);
    // Away from the quarter's edges by a few pixels.
    const int margin = qRound(6 * video->devicePixelRatioF());
    const QRect tinted(margin, margin, pixels.width() / 2 - 2 * margin, pixels.height() / 2 - 2 * margin);
    const QRect plain(pixels.width() / 2 + margin, margin, pixels.width() / 2 - 2 * margin,
                      pixels.height() / 2 - 2 * margin);
    const std::array<double, 3> outside = meanDifference(shown, expected, plain);
    for (double difference : outside) {
        EXPECT_LE(difference, 2.0) << outside[0] << " " << outside[1] << " " << outside[2];
    }
    // Half-transparent red over the picture: red up or blue and green down in every marked cell.
    double redShift = 0;
    int count = 0;
    for (int y = tinted.top(); y <= tinted.bottom(); ++y) {
        for (int x = tinted.left(); x <= tinted.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const size_t at = (static_cast<size_t>(y) * pixels.width() + x) * 3;
            const int decodedRed = static_cast<uint8_t>(expected[at + 2]);
            const int decodedBlue = static_cast<uint8_t>(expected[at]);
            redShift += (qRed(pixel) - qBlue(pixel)) - (decodedRed - decodedBlue);
            ++count;
        }
    }
    ASSERT_GT(count, 10000);
    EXPECT_GT(redShift / count, 60.0);
}

void ProfilesPreviewRoad_peer::startPreview()
{
    // The page's camera list reports the camera by its uid.
    std::string uid;
    session->Lists().devices->lock();
    if (const vms_common::kova_core::TDeviceSettings* device =
            session->Lists().devices->findById(kProfilesPreviewCamera)) {
        uid = device->CameraUid->getText();
    }
    session->Lists().devices->unlock();
    ASSERT_FALSE(uid.empty());
    ctrl->deviceChosen(uid);
    ASSERT_EQ(ctrl->selectedDeviceId(), kProfilesPreviewCamera);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    TfoViewerPanelLive& preview = ctrl->preview().previewPanel();
    ASSERT_TRUE(page->form().frPreview->isAncestorOf(&preview));
    ASSERT_TRUE(poster.runUntil([&] { return preview.viewer() != nullptr; }));
    reportCameraNormal(preview);
    video = preview.videoWidget();
    ASSERT_NE(video, nullptr);
    streamPainted(video, 6);
}

QImage ProfilesPreviewRoad_peer::shoot(const std::string& name)
{

    const QImage shown = widgets_test::grabWindowPixels(*video);
    const double ratio = video->devicePixelRatioF();
    const std::string variant = QGuiApplication::platformName().toStdString() + "_x" + std::to_string(qRound(ratio));
    EXPECT_FALSE(
        widgets_test::saveScreenshot(shown, variant == "xcb_x1" ? name : name + "_" + variant, "setup").empty());
    EXPECT_EQ(shown.size(), video->pixelSize());
    return shown;
}

std::array<double, 3> ProfilesPreviewRoad_peer::meanDifference(const QImage& shown, const std::string& expected,
                                                               QRect area) const
{
    const QSize pixels = video->pixelSize();
    // The OSD bar lies in the bottom rows.
    area &= QRect(0, 0, pixels.width(), pixels.height() - qRound(kProfilesPreviewBarRows * video->devicePixelRatioF()));
    std::array<double, 3> sums{0, 0, 0};
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            const size_t at = (static_cast<size_t>(y) * pixels.width() + x) * 3;
            sums[0] += std::abs(qBlue(pixel) - static_cast<uint8_t>(expected[at]));
            sums[1] += std::abs(qGreen(pixel) - static_cast<uint8_t>(expected[at + 1]));
            sums[2] += std::abs(qRed(pixel) - static_cast<uint8_t>(expected[at + 2]));
            ++count;
        }
    }
    EXPECT_GT(count, 10000);
    for (double& sum : sums) {
        sum /= count > 0 ? count : 1;
    }
    return sums;
}

}  // namespace
