/*
 * Checks a label that scales its picture and reports mouse buttons through callbacks, and a crop
 * selector that keeps a rectangle within its own area and darkens the rest. The label tests share
 * a fixture with a 400 x 300 picture and compare sizes worked out from the label less its border.
 * The selector tests write cropRect directly, which corrects nothing; the rectangle is brought
 * inside by clampCropRect(), by setSelectorGeometry() or when the selector is painted.
 */
#include "client/widgets/pictures/custom_image.h"
#include "client/widgets/pictures/image_crop_selector.h"

#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CustomImageTest : public ::testing::Test, protected widgets_test::WithApp {
protected:
    CustomImageTest()
    {
        // A border of 1 pixel on each side leaves 200 x 200. The 400 x 300 picture is halved to
        // 200 x 150 and centred, so its top is at 1 + (200 - 150) / 2 = 26.
        image_.resize(202, 202);
        image_.setPicture(QPixmap::fromImage(widgets_test::solidImage(400, 300, Qt::blue)));
    }

    QCustomImage image_;
};

TEST_F(CustomImageTest, KeepsTheAspectRatioAndCentresThePicture)
{
    EXPECT_EQ(QSize(400, 300), image_.pictureSize());
    EXPECT_EQ(QSize(200, 150), image_.shownSize());
    EXPECT_EQ(QRect(1, 26, 200, 150), image_.pictureRect());
}

TEST_F(CustomImageTest, ResizeInWidthEmitsPictureResizedOnlyWhenScaled)
{
    image_.show();  // A hidden widget gets its resize events only when shown.
    QSignalSpy resized(&image_, &QCustomImage::pictureResized);
    image_.resize(102, 202);  // Mode 2: a wide picture shrinks in both directions.
    EXPECT_EQ(QSize(100, 75), image_.shownSize());
    EXPECT_EQ(1, resized.count());

    // Mode 0 shows the picture at its own size, so the label's width no longer matters and no
    // signal is due.
    image_.setScaleMode(0);
    const QSize plain = image_.shownSize();
    EXPECT_EQ(QSize(400, 300), plain);
    // Counted after the mode change, so that a signal sent by the change itself does not enter the
    // comparison.
    const int before = resized.count();
    image_.resize(302, 202);
    EXPECT_EQ(plain, image_.shownSize());
    EXPECT_EQ(before, resized.count());

    image_.setScaleMode(1);  // Stretched over the label less the border.
    EXPECT_EQ(QSize(300, 200), image_.shownSize());
    EXPECT_TRUE(image_.hasScaledContents());
}

TEST_F(CustomImageTest, OnlyASelectableImageIsSelected)
{
    // Ignored rather than remembered: the image is not selectable yet.
    image_.setSelected(true);
    EXPECT_FALSE(image_.isSelected());
    image_.setSelectable(true);
    image_.setProperty("selected", true);  // Through the property, as the style sheet sees it.
    EXPECT_TRUE(image_.isSelected());
    // Withdrawing selectability also drops a selection already made.
    image_.setSelectable(false);
    EXPECT_FALSE(image_.isSelected());
}

TEST_F(CustomImageTest, ReleasesCallTheirButtonsCallbackWhereverThePressWas)
{
    std::vector<std::string> calls;
    // No left button is used below, so a "left" entry in the list would mean a release went to the
    // wrong callback.
    image_.onLeftClick = [&](QCustomImage*) { calls.push_back("left"); };
    image_.onMiddleClick = [&](QCustomImage*) { calls.push_back("middle"); };
    image_.onRightClick = [&](QCustomImage*) { calls.push_back("right"); };
    image_.onPress = [&](QCustomImage*, int x, int y) {
        calls.push_back("press " + std::to_string(x) + "," + std::to_string(y));
    };
    widgets_test::press(&image_, QPoint(5, 6), Qt::RightButton);
    widgets_test::release(&image_, QPoint(150, 150), Qt::RightButton);  // Not a click of the label.
    EXPECT_EQ((std::vector<std::string>{"press 5,6", "right"}), calls);
    calls.clear();
    // A release without any press before it still calls its callback.
    widgets_test::release(&image_, QPoint(1, 1), Qt::MiddleButton);
    EXPECT_EQ(std::vector<std::string>{"middle"}, calls);
}

class CropSelectorTest : public ::testing::Test, protected widgets_test::WithApp {};

// The last column and row a crop may reach in the 200 x 100 selector are 198 and 98.
// QRect::right() is left + width - 1, so a crop 80 wide that keeps its size moves to 198 - 79 =
// 119, while one that may be cut keeps its left edge at 150 and ends at 198. With keepSize the
// right edge wins: a crop 300 wide starts at 198 - 299 = -101, outside on the left.
TEST_F(CropSelectorTest, ClampsCropRectangles)
{
    struct Case {
        const char* name;
        QRect crop;
        bool keepSize;
        QRect expected;
    };
    const Case cases[] = {
        {"strictly inside", QRect(10, 10, 50, 40), false, QRect(10, 10, 50, 40)},
        {"past the right edge is cut", QRect(150, 20, 80, 30), false, QRect(QPoint(150, 20), QPoint(198, 49))},
        {"past the right edge moves left", QRect(150, 20, 80, 30), true, QRect(119, 20, 80, 30)},
        {"past the bottom moves up", QRect(10, 90, 20, 30), true, QRect(10, 69, 20, 30)},
        {"wider than the selector", QRect(0, 10, 300, 20), true, QRect(-101, 10, 300, 20)},
        {"touching the left edge", QRect(0, 10, 20, 20), false, QRect(0, 10, 20, 20)},
        {"negative corner", QRect(-5, -5, 20, 20), false, QRect(QPoint(0, 0), QPoint(14, 14))},
    };
    for (const Case& c : cases) {
        ImageCropSelector selector;
        selector.resize(200, 100);
        selector.cropRect = c.crop;
        selector.clampCropRect(c.keepSize);
        EXPECT_EQ(c.expected, selector.cropRect) << c.name;
    }
}

TEST_F(CropSelectorTest, PlacedOverThePictureItMovesTheCropInside)
{
    ImageCropSelector selector;
    selector.cropRect = QRect(150, 20, 80, 30);
    // The crop is relative to the selector, so the offset (1, 26) does not enter it. It keeps its
    // size and moves left, as clampCropRect(true) would do.
    selector.setSelectorGeometry(QRect(1, 26, 200, 150));
    EXPECT_EQ(QRect(1, 26, 200, 150), selector.geometry());
    EXPECT_EQ(QRect(119, 20, 80, 30), selector.cropRect);
}

TEST_F(CropSelectorTest, DarkensOutsideTheOutlinedCrop)
{
    QWidget host;
    host.resize(200, 150);
    // Makes the host paint its white palette colour, the known background for the blend computed
    // below.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    auto* selector = new ImageCropSelector(&host);
    // Plain setGeometry() leaves the crop alone, so the correction seen below comes from painting.
    selector->setGeometry(0, 0, 200, 150);
    selector->cropRect = QRect(40, 30, 100, 60);
    selector->cropRect.setRight(260);  // Past the right edge: cut back when painted.
    // Grabbing the host also paints its child selector, and that paint changes cropRect itself:
    // the crop is cut at 198, not moved, so its left edge stays at 40.
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    widgets_test::saveScreenshot(shot, "crop_selector");
    EXPECT_EQ(QRect(QPoint(40, 30), QPoint(198, 89)), selector->cropRect);
    // White under black at alpha 200: 255 x 55 / 255.
    const QRgb dark = shot.pixel(10, 10);
    EXPECT_NEAR(55, qRed(dark), 1);
    EXPECT_EQ(qRed(dark), qBlue(dark));
    // The mask removes the top byte, which is not part of the colour in Format_RGB32.
    EXPECT_EQ(0xFFFFFFu, shot.pixel(90, 60) & 0xFFFFFF);  // Inside: untouched.
    // The outline lies on the crop's own first row, y = 30, and first column, x = 40, not around
    // it.
    EXPECT_EQ(0xC3CE1Au, shot.pixel(90, 30) & 0xFFFFFF);  // The outline on the top edge.
    EXPECT_EQ(0xC3CE1Au, shot.pixel(40, 60) & 0xFFFFFF);  // And on the left edge.
}

}  // namespace
