// Pictures received from peers (thumbnails, device images) are decoded only when their header announces a
// size a screen can use: a header that claims 65500 x 65500 pixels must not make the UI thread allocate
// gigabytes or decode for minutes.
#pragma once

#include <QImage>

class QByteArray;

namespace widgets {

// Largest width or height decoded, and the largest number of pixels.
constexpr int kMaxImageSide = 16384;
constexpr qint64 kMaxImagePixels = 64LL * 1024 * 1024;

// The decoded picture (PNG, JPEG or any format Qt reads); a null image for bytes that are no picture or
// announce a size beyond the limits.
QImage decodeBoundedImage(const QByteArray& bytes);

}  // namespace widgets
