// A frame with everything an operator sees drawn over video: the selection border, an analytics zone, a
// camera label and an analytics SVG overlay. The picture is saved for a person to look at
// ($VEXOR_BINARY_DIR/test-output/media_overlay/overlay_frame.png); its overlay pixels are checked by the
// drawing rules.
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/overlay_objects.h"
#include "common/media/overlay/overlay_text.h"
#include "common/media/overlay/svg_renderer.h"

#include "tests/media_overlay/overlay_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <iostream>

namespace {

using vexor::test::bytesAt;
using vms_common::graphics::OpenCVPainter;
using vms_common::graphics::RyxBitmap;
using vms_common::graphics::SvgRenderer;
using vms_common::graphics::TRyxBitmapPolygon;
using vms_common::graphics::TRyxBitmapRectangle;
using vms_common::graphics::TRyxBitmapText;
using Bytes = std::array<uint8_t, 3>;

// A dim grey-blue scene with a lighter horizon, so overlays stand out as they do over video.
void paintScene(RyxBitmap& frame, int width, int height)
{
    frame.setFormat(0);
    frame.resize(width, height, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = frame.plane(0) + int64_t(y) * frame.stride(0);
        for (int x = 0; x < width; ++x) {
            const int light = y < height / 3 ? 150 - y / 3 : 70 + (x % 64 < 32 ? 10 : 0);
            row[3 * x] = uint8_t(light + 30);
            row[3 * x + 1] = uint8_t(light + 10);
            row[3 * x + 2] = uint8_t(light);
        }
    }
}

TEST(OverlayPicture, FrameWithBordersZoneTextAndSvg)
{
    RyxBitmap frame;
    paintScene(frame, 640, 360);
    RyxBitmap scene;
    scene.copyFrom(frame);

    // Selection border: three solid rectangles, each one pixel further in.
    TRyxBitmapRectangle border;
    border.setColor(0x00C0FF);  // orange-yellow
    border.setSolidBorder(true);
    for (int i = 0; i < 3; ++i) {
        border.setRect(i, i, 639 - i, 359 - i);
        border.draw(frame);
    }

    // A detection zone, filled at 60 % transparency.
    TRyxBitmapPolygon zone;
    for (auto p : {std::pair{80, 200}, {260, 170}, {300, 320}, {60, 330}}) {
        zone.points().Add(new vms_common::math::Point2D<int>(p.first, p.second));
    }
    zone.setColor(0x0000FF);
    zone.setTransparency(60);
    zone.setFilled(true);
    zone.draw(frame);

    // The camera label on an opaque background.
    TRyxBitmapText label;
    label.font().name = "Tahoma";
    label.font().size.setPointSize(10);
    label.font().style = 1;
    label.font().color = 0xFFFFFF;
    label.setTransparentBackground(false);
    label.setBackgroundColor(0x202020);
    label.drawAt(10, 10, "Entrance north  2024-05-17 14:03:22", frame);

    // The analytics overlay of a detected person.
    OpenCVPainter painter(frame);
    SvgRenderer renderer(&painter, 0, 0, 640, 360);
    renderer.render("<svg viewBox=\"0 0 1280 720\">"
                    "<polygon points=\"800,200 1000,200 1000,600 800,600\" style=\"fill:none\" "
                    "stroke=\"rgb(0,255,0)\" stroke-width=\"2\"/>"
                    "<line x1=\"700\" y1=\"650\" x2=\"1200\" y2=\"650\" stroke=\"rgb(255,0,255)\" stroke-width=\"3\"/>"
                    "<text x=\"800\" y=\"150\">person</text></svg>",
                    640, 360, {{"person", "Person 97%"}});

    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    const QString folder = QString::fromUtf8(binary ? binary : ".") + "/test-output/media_overlay";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QImage image(frame.plane(0), frame.width(), frame.height(), frame.stride(0), QImage::Format_BGR888);
    const QString path = folder + "/overlay_frame.png";
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    std::cout << "overlay picture: " << path.toStdString() << std::endl;

    // Border: the colour itself on the three outer rings, the scene inside them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bytesAt(frame, 320, i), (Bytes{0x00, 0xC0, 0xFF}));
        EXPECT_EQ(bytesAt(frame, 639 - i, 180), (Bytes{0x00, 0xC0, 0xFF}));
    }
    EXPECT_EQ(bytesAt(frame, 320, 3), bytesAt(scene, 320, 3));
    // Zone: red blended at 60 % over the scene, integer rule.
    const Bytes below = bytesAt(scene, 150, 280);
    const Bytes inZone = bytesAt(frame, 150, 280);
    EXPECT_EQ(inZone[0], uint8_t(0 - (0 - below[0]) * 60 / 100));
    EXPECT_EQ(inZone[2], uint8_t(255 - (255 - below[2]) * 60 / 100));
    // Label: only white glyphs and the dark background in its box.
    label.createFont();
    const auto extent = label.textSize();
    int white = 0;
    for (int y = 10; y < 10 + extent.height; ++y) {
        for (int x = 10; x < 10 + extent.width; ++x) {
            const Bytes b = bytesAt(frame, x, y);
            EXPECT_TRUE(b == (Bytes{0xFF, 0xFF, 0xFF}) || b == (Bytes{0x20, 0x20, 0x20})) << x << "," << y;
            white += b[0] == 0xFF;
        }
    }
    EXPECT_GT(white, 50);
    // SVG: the person's box outlined in green (its inside keeps the scene), the line in magenta.
    EXPECT_EQ(bytesAt(frame, 450, 100), (Bytes{0x00, 0xFF, 0x00}));
    EXPECT_EQ(bytesAt(frame, 450, 200), bytesAt(scene, 450, 200));
    EXPECT_EQ(bytesAt(frame, 500, 325), (Bytes{0xFF, 0x00, 0xFF}));
}

}  // namespace
