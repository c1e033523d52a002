// The video export dialog on screen with the client's style sheet: an export over 100 GB shows its size in
// the error red and OK in its disabled look; the same dialog with a size it can export shows OK enabled; a
// title too long for a file name is said to be shortened. The box of an export failed on a full disk.
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"
#include "client/export/video/video_export_range_step.h"
#include "client/widgets/dialogs/custom_message_box.h"

#include "ui_video_export_dialog.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/datetime/date_time.h"
#include "tests/export/export_test_support.h"
#include "tests/screen_walk/screen_walk.h"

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
    dialog.devices().setDisplayDevices(&offered);
    dialog.devices().preselectDevices(7, 2, false);
    dialog.devices().preselectDevices(7, 5, false);
    const double now = kova::TDateTime::nowUtc().value();
    dialog.range().setStartTime(kova::TDateTime(now - 3.0 / 24.0));
    dialog.range().setEndTime(kova::TDateTime(now - 1.0 / 24.0));
    dialog.destination().setExportPath("/media/archive/exports");
    dialog.destination().setMediumType("Harddisk");
    dialog.destination().setFreeSpace(500 * kScreensGigabyte);
    dialog.destination().setDataSize(150 * kScreensGigabyte);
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
    dialog.destination().setDataSize(2 * kScreensGigabyte);
    ASSERT_TRUE(ui.btOk->isEnabled());
    dialog.repaint();
    const QImage fine = export_test::windowPixels(dialog);
    export_test::saveScreenshot(fine, "video_export_ok_enabled");
    {
        // The export dialog's buttons: every text whole in its rectangle, none over another, no sample text.
        const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&dialog);
        EXPECT_TRUE(walk.clean()) << walk.listing().toStdString();
    }
    const QRect ok = export_test::areaIn(dialog, *ui.btOk);
    const QRect cancel = export_test::areaIn(dialog, *ui.btCancel);
    EXPECT_GT(screensMeanDifference(over, fine, ok), 4.0);
    EXPECT_LT(screensMeanDifference(over, fine, cancel), 0.5);
    // Whose size is now in the normal grey.
    EXPECT_EQ(export_test::pixelsNear(fine, size, red, 40), 0);
    EXPECT_FALSE(ui.laWarning->isVisible());
}

// A text whole inside its label: wrapped at the label's width it needs no more than the label's height.
::testing::AssertionResult screensTextFits(const QLabel& label)
{
    const QRect room = label.contentsRect();
    const int flags = Qt::TextWordWrap | static_cast<int>(label.alignment());
    const QRect needed = label.fontMetrics().boundingRect(room, flags, label.text());
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << label.text().toStdString() << "\" needs " << needed.width() << " x "
                                         << needed.height() << " in " << room.width() << " x " << room.height();
}

// Pixels of the logical rectangle that differ from the colour at its top left corner by more than 60.
int screensInkPixels(const QImage& picture, const QRect& logical)
{
    const QColor ground = export_test::colorAt(picture, logical.topLeft());
    const double ratio = picture.devicePixelRatio();
    int ink = 0;
    for (int y = static_cast<int>(logical.top() * ratio); y < static_cast<int>((logical.bottom() + 1) * ratio); ++y) {
        for (int x = static_cast<int>(logical.left() * ratio); x < static_cast<int>((logical.right() + 1) * ratio);
             ++x) {
            const QColor p = picture.pixelColor(x, y);
            const int distance = std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                                 std::abs(p.blue() - ground.blue());
            ink += distance > 60 ? 1 : 0;
        }
    }
    return ink;
}

// A video tag's title too long for a folder name: the dialog says below the destination that it is
// shortened, in a line a person reads whole, and OK stays enabled.
TEST_F(VideoExportDialogScreenshot, LongTitleIsSaidShortenedWithOkEnabled)
{
    TfoVideoExportDlg dialog;
    dialog.init();
    vms_common::kova_core_client::TDeviceSettingsList offered(true, false);
    auto device = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    device->serverId = 7;
    device->id->setValue(1);
    device->CameraName->setText("Gate");
    offered.add(device.release());
    dialog.reset();
    dialog.devices().setDisplayDevices(&offered);
    dialog.devices().preselectDevices(7, 1, false);
    const double now = kova::TDateTime::nowUtc().value();
    dialog.range().setStartTime(kova::TDateTime(now - 3.0 / 24.0));
    dialog.range().setEndTime(kova::TDateTime(now - 1.0 / 24.0));
    dialog.destination().setExportPath("/media/archive/exports");
    dialog.destination().setMediumType("Harddisk");
    dialog.destination().setFreeSpace(500 * kScreensGigabyte);
    dialog.destination().setDataSize(2 * kScreensGigabyte);
    dialog.form()->edComments->setPlainText("Gate incident, north side");
    Ui_foVideoExportDlg& ui = *dialog.form();
    auto* note = dialog.findChild<QLabel*>("laNameShortened");
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(export_test::showAndWait(dialog));
    // A title that fits: no note.
    dialog.destination().setNameSuffix("Tag 5");
    EXPECT_FALSE(dialog.destination().isNameShortened());
    EXPECT_FALSE(note->isVisible());
    dialog.repaint();
    const QImage without = export_test::windowPixels(dialog);

    dialog.destination().setNameSuffix(std::string(230, 'T') + " Einfahrt Nord");
    EXPECT_TRUE(dialog.destination().isNameShortened());
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(ui.btOk->isEnabled());
    EXPECT_FALSE(ui.laWarning->isVisible());
    EXPECT_EQ(note->text().toStdString(), "The title is shortened to fit a file name");
    dialog.repaint();
    const QImage with = export_test::windowPixels(dialog);
    export_test::saveScreenshot(with, "video_export_title_shortened");
    // The line is inside the destination panel, its text whole in it and drawn.
    const QRect line = export_test::areaIn(dialog, *note);
    EXPECT_TRUE(export_test::areaIn(dialog, *ui.paExportPath).contains(line));
    EXPECT_TRUE(screensTextFits(*note));
    const double ratio = with.devicePixelRatio();
    EXPECT_GT(screensInkPixels(with, line), static_cast<int>(60 * ratio * ratio));
    EXPECT_GT(screensMeanDifference(without, with, line), 2.0);
    // Nothing else of the panel moved for it.
    EXPECT_LT(screensMeanDifference(without, with, export_test::areaIn(dialog, *ui.edExportPath)), 0.5);
}

// The box of an export that failed on a full disk: what failed, the folder and the system's code, each
// line whole in the box.
TEST_F(VideoExportDialogScreenshot, FailedOnAFullDiskBoxReadsWhole)
{
    const std::string folder = "/media/usb-stick/Exports";
    const QString text =
        ExportRun::failedBoxText(ExportRun::writeFailureText(ENOSPC, folder), ExportRun::errorCodeText(ENOSPC));
    EXPECT_EQ(text.toStdString(),
              "Export failed:\n\nThe disk is full: " + folder + "\nError Code: " + ExportRun::errorCodeText(ENOSPC));
    const std::unique_ptr<QCustomMessageBox> shownBox = CtrlExport::failureBox(text);
    QCustomMessageBox& box = *shownBox;
    ASSERT_TRUE(export_test::showAndWait(box));
    const QImage shown = export_test::windowPixels(box);
    ASSERT_FALSE(shown.isNull());
    export_test::saveScreenshot(shown, "export_failed_disk_full");
    QLabel* label = nullptr;
    for (QLabel* candidate : box.findChildren<QLabel*>()) {
        if (candidate->text() == text) {
            label = candidate;
        }
    }
    ASSERT_NE(label, nullptr) << "the box shows the text as it is";
    EXPECT_TRUE(screensTextFits(*label));
    const QRect area = export_test::areaIn(box, *label);
    EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(area));
    const double ratio = shown.devicePixelRatio();
    EXPECT_GT(screensInkPixels(shown, area), static_cast<int>(300 * ratio * ratio));
}

}  // namespace
