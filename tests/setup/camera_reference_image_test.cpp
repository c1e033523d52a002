// The reference image panel of the camera pages' strip with the program's style sheet: while the camera has
// no reference image it says so in grey on its black, instead of being a second black picture; once a
// picture comes it shows the picture alone.
#include "client/setup/camera/setup_devices_cameras_detail_live_image_view.h"
#include "common/model/analytics/images/database_image.h"
#include "tests/common/client_style_sheet.h"
#include "tests/setup/camera_detail_view_fixture.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <string>

namespace {

using namespace camera_detail_test;

// Pixels of the panel's part of the window grab that are clearly lighter than its black (text or picture).
int referenceLightPixels(QWidget& window, QWidget& panel)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QImage shot = widgets_test::grabWindowPixels(window);
    const qreal ratio = window.devicePixelRatioF();
    const QRect area(panel.mapTo(&window, QPoint(0, 0)) * ratio, panel.size() * ratio);
    int light = 0;
    for (int y = area.top() + 2; y < area.bottom() - 1; ++y) {
        for (int x = area.left() + 2; x < area.right() - 1; ++x) {
            light += qGray(shot.pixel(x, y)) > 100 ? 1 : 0;
        }
    }
    return light;
}

// A JPEG of one light grey.
std::string referenceJpeg()
{
    QImage image(332, 220, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
}

class CameraReferenceImage : public CameraDetailViewTest {
protected:
    void SetUp() override { qApp->setStyleSheet(vexor::test::clientStyleSheet()); }
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

TEST_F(CameraReferenceImage, WithoutAReferenceImageThePanelSaysSoAndAPictureReplacesTheText)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    SetupDevicesCamerasDetailLiveImageView strip;
    view.setLiveImageView(&strip);
    strip.resize(1022, 255);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QWidget& panel = *strip.getRefImagePanel();
    // The controller's answer to a camera without reference image.
    view.showThumbnail(nullptr);
    const auto* text = panel.findChild<QLabel*>(QStringLiteral("laNoReferenceImage"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("No reference image"));
    const int withText = referenceLightPixels(strip, panel);
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(strip), "camera_no_reference_image", "setup");
    EXPECT_GT(withText, 30) << "the panel shows its text, not black alone";
    EXPECT_LT(withText, panel.width() * panel.height() / 10);

    vms_common::kova_core::TDatabaseImage picture;
    const std::string jpeg = referenceJpeg();
    picture.width = 332;
    picture.height = 220;
    picture.setJpegData(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    view.showThumbnail(&picture);
    EXPECT_FALSE(text->isVisible());
    widgets_test::saveScreenshot(widgets_test::grabWindowPixels(strip), "camera_reference_image", "setup");
    EXPECT_GT(referenceLightPixels(strip, panel), panel.width() * panel.height() / 2) << "the picture shows";

    view.showThumbnail(nullptr);
    EXPECT_TRUE(text->isVisible());
    view.setLiveImageView(nullptr);
}

}  // namespace
