#include "client/widgets/previews/osd_style_preview.h"
#include "client/widgets/previews/osm_label.h"
#include "client/widgets/previews/scaled_label.h"

#include "tests/fakes/fake_bitmap_drawing.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class PreviewWidgetsTest : public ::testing::Test, protected widgets_test::WithApp {};

TEST_F(PreviewWidgetsTest, PreviewLabelStyleCarriesColoursOpacityAndSize)
{
    OsdStylePreviewLabel preview;
    preview.backgroundColor = QColor(10, 20, 30);
    preview.backgroundAlpha = static_cast<int>(50 * 2.55);
    preview.fontColor = QColor(255, 255, 255);
    preview.fontSize = 12;
    setPreviewStyleEnabled(&preview, true);
    const QString style = preview.styleSheet();
    EXPECT_TRUE(style.contains("rgba(10, 20, 30, 127)")) << style.toStdString();
    EXPECT_TRUE(style.contains("color: rgb(255, 255, 255)")) << style.toStdString();
    EXPECT_TRUE(style.contains("font-size: 12pt")) << style.toStdString();
    setPreviewStyleEnabled(&preview, false);
    EXPECT_TRUE(preview.styleSheet().isEmpty());
}

TEST_F(PreviewWidgetsTest, PreviewLabelOnScreen)
{
    OsdStylePreviewLabel preview;
    preview.setObjectName("previewFrame");
    preview.resize(160, 60);
    auto* caption = new QLabel("Camera 1", &preview);
    caption->setObjectName("previewLabel");
    caption->setGeometry(10, 10, 140, 40);
    preview.backgroundColor = QColor(10, 20, 30);
    preview.backgroundAlpha = 255;
    preview.fontColor = Qt::white;
    preview.fontSize = 12;
    preview.applyStyle();
    const QImage shot = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, "osd_style_preview_label");
    EXPECT_EQ(qRgb(10, 20, 30), shot.pixel(2, 2));
}

TEST_F(PreviewWidgetsTest, LatencyCrossWinsOverTheBorder)
{
    OsdStylePreviewImage image;
    image.resize(120, 80);
    image.borderColor = Qt::blue;
    image.borderShown = true;
    image.borderWidth = 4;
    image.latencyWarningShown = true;
    image.latencyWidth = 4;
    image.setAutoFillBackground(true);
    QPalette palette = image.palette();
    palette.setColor(QPalette::Window, Qt::white);
    image.setPalette(palette);
    QImage shot = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, "osd_style_preview_latency");
    EXPECT_EQ(qRgb(255, 0, 0), shot.pixel(1, 40));  // The red frame, inside the widget.
    EXPECT_EQ(qRgb(255, 0, 0), shot.pixel(60, 40));  // The crossing of the diagonals.
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(60, 10));

    image.latencyWarningShown = false;
    shot = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, "osd_style_preview_border");
    EXPECT_EQ(qRgb(0, 0, 255), shot.pixel(0, 40));  // 4 pixels of the 8-wide pen lie inside.
    EXPECT_EQ(qRgb(0, 0, 255), shot.pixel(3, 40));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(4, 40));
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(60, 40));

    image.borderShown = false;
    shot = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(0, 40));
}

TEST_F(PreviewWidgetsTest, ScaledLabelFitsTheHeightWithinItsBounds)
{
    ScaledLabel label;
    label.resize(300, 100);
    label.setText("00");  // Narrower than three line heights: the fitting size passes the height.
    label.setPercentage(100);
    label.setMaximumPixelSize(150);
    label.grab();
    const int fitted = label.lastPixelSize();
    QFont font = label.font();
    font.setPixelSize(fitted);
    EXPECT_NEAR(100, QFontMetrics(font).height(), 3);  // The line height is the widget's height.
    // The pixel size is the one of that line height, whatever the face's own ratio of the two.
    QFont nextSize = font;
    nextSize.setPixelSize(fitted + 3);
    EXPECT_GT(QFontMetrics(nextSize).height(), 100);

    label.setMaximumPixelSize(40);
    label.grab();
    EXPECT_EQ(40, label.lastPixelSize());

    label.setText(QString());
    label.grab();
    EXPECT_EQ(10, label.lastPixelSize());  // The minimum.
    EXPECT_EQ(75, ScaledLabel().percentage());
}

TEST_F(PreviewWidgetsTest, OsmLabelDrawsBoxesOverTheSampleAndStopsWhileHidden)
{
    QOSMLabel label;
    label.resize(400, 296);
    vexor::fakes::FakeBitmapDrawing drawing;
    label.setDrawing(&drawing);
    struct Objects : IVcaObjects {
    } objects;
    EXPECT_EQ(&drawing, label.setController(&objects));
    EXPECT_EQ(400, drawing.width);
    EXPECT_EQ(296, drawing.height);
    EXPECT_EQ(&objects, drawing.source);

    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_TRUE(label.refreshTimer()->isActive());
    EXPECT_EQ(QOSMLabel::kRefreshMilliseconds, label.refreshTimer()->interval());
    const int draws = drawing.draws;
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing.draws >= draws + 3; }, 5000));  // Repainted by the timer.
    // The sample is taken once per show, not at every paint.
    EXPECT_EQ(1, label.backgroundLoads());
    const QImage shot = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, "osm_label");
    EXPECT_EQ(qRgb(255, 0, 0), shot.pixel(30, 20));  // The drawing's box.
    EXPECT_NE(qRgb(255, 0, 0), shot.pixel(200, 200));  // The sample picture.

    widgets_test::press(&label, QPoint(12, 13));
    ASSERT_EQ(1u, drawing.mouse.seen.size());
    EXPECT_EQ(QPointF(12, 13), drawing.mouse.seen[0].position);

    label.hide();
    EXPECT_FALSE(label.refreshTimer()->isActive());
    label.resize(200, 100);
    label.show();
    EXPECT_TRUE(label.refreshTimer()->isActive());
    EXPECT_EQ(200, label.background().width());
    EXPECT_EQ(100, label.background().height());
}

TEST_F(PreviewWidgetsTest, OsmLabelWithoutDrawingShowsTheSample)
{
    QOSMLabel label;
    label.resize(100, 74);
    const QImage shot = label.grab().toImage();
    EXPECT_EQ(100, label.background().width());
    EXPECT_FALSE(label.refreshTimer()->isActive());  // Not shown.
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
