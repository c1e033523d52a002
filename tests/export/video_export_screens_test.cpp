// The video export dialog on screen with the client's style sheet: an export over 100 GB shows its size in
// the error red and OK in its disabled look; the same dialog with a size it can export shows OK enabled.
#include "client/export/video/video_export_dialog.h"

#include "ui_video_export_dialog.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"

namespace {

constexpr uint64_t kScreensGigabyte = 1073741824ull;

// The mean channel difference of two pictures over a logical rectangle.
double screensMeanDifference(const QImage& a, const QImage& b, const QRect& logical)
{
    const double ratio = a.devicePixelRatio();
    const QRect device(static_cast<int>(std::lround(logical.x() * ratio)),
                       static_cast<int>(std::lround(logical.y() * ratio)),
                       static_cast<int>(std::lround(logical.width() * ratio)),
                       static_cast<int>(std::lround(logical.height() * ratio)));
    double sum = 0;
    int count = 0;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            count += 3;
        }
    }
    return count == 0 ? 0 : sum / count;
}

class VideoExportDialogScreenshot : public ::testing::Test, public export_test::WithApp {};

TEST_F(VideoExportDialogScreenshot, SizeOver100GbIsRedAndOkLooksDisabled)
{
    TfoVideoExportDlg dialog;
    dialog.init();
    vms_common::kova_core_client::TDeviceSettingsList offered(true, false);
    for (int id = 1; id <= 6; ++id) {
        auto device = std::make_unique<vms_common::kova_core::TDeviceSettings>();
        device->serverId = 7;
        device->id->setValue(id);
        device->CameraName->setText("Camera " + std::to_string(id));
        device->LocationName->setText(id % 2 == 0 ? "North" : "South");
        offered.add(device.release());
    }
    dialog.reset();
    dialog.setDisplayDevices(&offered);
    dialog.preselectDevices(7, 2, false);
    dialog.preselectDevices(7, 5, false);
    const double now = kova::TDateTime::nowUtc().value();
    dialog.setStartTime(kova::TDateTime(now - 3.0 / 24.0));
    dialog.setEndTime(kova::TDateTime(now - 1.0 / 24.0));
    dialog.setExportPath("/media/archive/exports");
    dialog.setMediumType("Harddisk");
    dialog.setFreeSpace(500 * kScreensGigabyte);
    dialog.setDataSize(150 * kScreensGigabyte);
    dialog.form()->edComments->setPlainText("Gate incident, north side");
    Ui_foVideoExportDlg& ui = *dialog.form();
    ASSERT_FALSE(ui.btOk->isEnabled());
    ASSERT_EQ(ui.laDataSizeValue->text(), "153600");
    ASSERT_TRUE(export_test::showAndWait(dialog));
    const QImage over = export_test::windowPixels(dialog);
    ASSERT_FALSE(over.isNull());
    export_test::saveScreenshot(over, "video_export_over_100_gb");

    // The size's digits are drawn in the error red; the free space beside it is not.
    const QRect size = export_test::areaIn(dialog, *ui.laDataSizeValue);
    const QRect free = export_test::areaIn(dialog, *ui.laExportPathSizeValue);
    const QColor red(0xDE, 0x08, 0x13);
    const double ratio = over.devicePixelRatio();
    EXPECT_GT(export_test::pixelsNear(over, size, red, 40), static_cast<int>(20 * ratio * ratio));
    EXPECT_EQ(export_test::pixelsNear(over, free, red, 40), 0);
    EXPECT_GT(export_test::pixelsNear(over, free, QColor(0xCC, 0xCC, 0xCC), 40), static_cast<int>(10 * ratio * ratio));
    // The warning line says why.
    EXPECT_EQ(ui.laWarning->text(), "Combined data size cannot exceed 100 GB");
    EXPECT_TRUE(ui.laWarning->isVisible());
    EXPECT_GT(export_test::pixelsNear(over, export_test::areaIn(dialog, *ui.laWarning), red, 40),
              static_cast<int>(20 * ratio * ratio));

    // A size it can export: OK changes its look, Cancel does not.
    dialog.setDataSize(2 * kScreensGigabyte);
    ASSERT_TRUE(ui.btOk->isEnabled());
    dialog.repaint();
    const QImage fine = export_test::windowPixels(dialog);
    export_test::saveScreenshot(fine, "video_export_ok_enabled");
    const QRect ok = export_test::areaIn(dialog, *ui.btOk);
    const QRect cancel = export_test::areaIn(dialog, *ui.btCancel);
    EXPECT_GT(screensMeanDifference(over, fine, ok), 4.0);
    EXPECT_LT(screensMeanDifference(over, fine, cancel), 0.5);
    // Whose size is now in the normal grey.
    EXPECT_EQ(export_test::pixelsNear(fine, size, red, 40), 0);
    EXPECT_FALSE(ui.laWarning->isVisible());
}

}  // namespace
