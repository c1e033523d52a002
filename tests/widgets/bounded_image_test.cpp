#include "client/widgets/helpers/bounded_image.h"

#include "tests/widgets/widgets_test_support.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The CRC-32 of PNG chunks (polynomial 0xEDB88320).
quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A PNG whose header announces the given size, followed by a tiny, truncated picture.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8;  // bit depth
    fields[9] = 6;  // RGBA
    ihdr.append(fields, 13);
    char length[4];
    qToBigEndian(quint32(13), length);
    png.append(length, 4);
    png.append(ihdr);
    char crc[4];
    qToBigEndian(pngCrc(ihdr), crc);
    png.append(crc, 4);
    return png;
}

}  // namespace

TEST(BoundedImage_parser, PicturesDecodeAndOversizedHeadersAreRefusedUnread)
{
    const QImage small =
        widgets::decodeBoundedImage(widgets_test::encodeImage(widgets_test::solidImage(160, 90, Qt::red), "PNG"));
    EXPECT_EQ(small.size(), QSize(160, 90));
    EXPECT_EQ(widgets::decodeBoundedImage(widgets_test::encodeImage(widgets_test::solidImage(40, 30, Qt::blue), "JPEG"))
                  .size(),
              QSize(40, 30));

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(widgets::decodeBoundedImage(pngClaiming(65500, 65500)).isNull());
    EXPECT_TRUE(widgets::decodeBoundedImage(pngClaiming(16385, 10)).isNull());
    EXPECT_TRUE(widgets::decodeBoundedImage(pngClaiming(16384, 16384)).isNull());  // too many pixels
    EXPECT_LT(clock.elapsed(), 2000);

    // Whole, valid pictures: one side beyond the limit is refused although it would decode.
    QImage wide(16385, 4, QImage::Format_Mono);
    wide.fill(0);
    EXPECT_TRUE(widgets::decodeBoundedImage(widgets_test::encodeImage(wide, "PNG")).isNull());
    QImage widest(16384, 4, QImage::Format_Mono);
    widest.fill(0);
    EXPECT_EQ(widgets::decodeBoundedImage(widgets_test::encodeImage(widest, "PNG")).size(), QSize(16384, 4));

    EXPECT_TRUE(widgets::decodeBoundedImage(QByteArray()).isNull());
    EXPECT_TRUE(widgets::decodeBoundedImage(QByteArray("not a picture")).isNull());
    EXPECT_TRUE(widgets::decodeBoundedImage(pngClaiming(100, 100)).isNull());  // header only, no pixels
}
