/*
 * Checks the copies between QImage and RyxBitmap in both directions. An RGB32 image becomes a
 * BGR24 bitmap, and BGR24 and RGB24 bitmaps become images of the same byte order. The other
 * formats tried are refused, with false and an unchanged bitmap one way and a null image the
 * other.
 */
#include "client/widgets/helpers/ui_helpers.h"

#include "common/media/bitmap/ryx_bitmap.h"

#include <QImage>

#include <gtest/gtest.h>

using vms_common::graphics::RyxBitmap;

namespace {

// A 5-pixel-wide picture: 15 bytes of pixels per row, padded to 16 in a bitmap.
QImage testImage(QImage::Format format)
{
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Each channel depends on the position, so swapped colours, axes or rows change the
            // values. Pixel (2, 1) gets red 21, green 102 and blue 201.
            image.setPixel(x, y, qRgb(10 * x + y, 100 + x, 200 + y));
        }
    }
    return image.convertToFormat(format);
}

}  // namespace

TEST(ImageBitmap, Rgb32ImageBecomesABgr24BitmapRowByRowAtTheBitmapsStride)
{
    RyxBitmap bitmap;
    // Starts from another format, so the check below proves that the conversion sets it.
    bitmap.setFormat(vms_common::graphics::YUV420P);
    ASSERT_TRUE(imageToBitmap(testImage(QImage::Format_RGB32), bitmap));
    EXPECT_EQ(bitmap.format(), vms_common::graphics::BGR24);
    EXPECT_EQ(bitmap.width(), 5);
    EXPECT_EQ(bitmap.height(), 3);
    // The row pointer below relies on this stride; stepping by 15 would shift every later row by a
    // byte.
    ASSERT_EQ(bitmap.stride(0), 16);
    const uint8_t* row1 = bitmap.plane(0) + 16;
    EXPECT_EQ(row1[3 * 2], 201);  // blue of pixel (2, 1)
    EXPECT_EQ(row1[3 * 2 + 1], 102);  // green
    EXPECT_EQ(row1[3 * 2 + 2], 21);  // red
    // Red 42, green 104 and blue 202: pixel() puts red in the high byte although blue comes first
    // in memory.
    EXPECT_EQ(bitmap.pixel(4, 2), 0x2a68caU);
}

TEST(ImageBitmap, OtherImageFormatsLeaveTheBitmapUntouched)
{
    for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_Grayscale8}) {
        RyxBitmap bitmap;
        bitmap.setFormat(vms_common::graphics::RGB24);
        ASSERT_TRUE(bitmap.resize(2, 2, false));
        // A known pixel shows whether a refused image still wrote into the bitmap.
        bitmap.setPixel(1, 1, 1, 2, 3);
        EXPECT_FALSE(imageToBitmap(testImage(format), bitmap)) << format;
        EXPECT_EQ(bitmap.format(), vms_common::graphics::RGB24);
        EXPECT_EQ(bitmap.width(), 2);
        EXPECT_EQ(bitmap.pixel(1, 1), 0x010203U);
    }
    RyxBitmap bitmap;
    EXPECT_FALSE(imageToBitmap(QImage(), bitmap));
    EXPECT_EQ(bitmap.width(), 0);
}

TEST(ImageBitmap, TwentyFourBitBitmapsComeBackAsImagesOfTheirByteOrder)
{
    RyxBitmap bitmap;
    ASSERT_TRUE(imageToBitmap(testImage(QImage::Format_RGB32), bitmap));
    const QImage bgr = bitmapToImage(bitmap);
    EXPECT_EQ(bgr.format(), QImage::Format_BGR888);
    // Images of different formats never compare equal, so the result is converted back before the
    // comparison.
    EXPECT_EQ(bgr.convertToFormat(QImage::Format_RGB32), testImage(QImage::Format_RGB32));

    // The same bytes read as RGB24 swap red and blue.
    RyxBitmap rgb;
    rgb.setFormat(vms_common::graphics::RGB24);
    ASSERT_TRUE(rgb.resize(5, 3, false));
    rgb.setPixel(0, 0, 0x11, 0x22, 0x33);
    const QImage image = bitmapToImage(rgb);
    EXPECT_EQ(image.format(), QImage::Format_RGB888);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x11, 0x22, 0x33));
}

TEST(ImageBitmap, OtherBitmapFormatsAndEmptyBitmapsGiveNoImage)
{
    RyxBitmap gray;
    gray.setFormat(vms_common::graphics::GRAY8);
    ASSERT_TRUE(gray.resize(7, 5, false));
    EXPECT_TRUE(bitmapToImage(gray).isNull());
    RyxBitmap yuv;
    yuv.setFormat(vms_common::graphics::YUV420P);
    ASSERT_TRUE(yuv.resize(8, 8, false));
    EXPECT_TRUE(bitmapToImage(yuv).isNull());
    EXPECT_TRUE(bitmapToImage(RyxBitmap()).isNull());
}
