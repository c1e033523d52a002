// Pictures received from peers (thumbnails, device images) are decoded only when their header announces a
// size a screen can use: a header that claims 65500 x 65500 pixels must not make the UI thread allocate
// gigabytes or decode for minutes.
#pragma once

#include <QImage>

class QByteArray;

namespace widgets {

// The decoded picture (PNG, JPEG or any format Qt reads); a null image for bytes that are no picture or
// announce a size beyond the picture size limit (common/base/scaling/picture_size_limit.h).
QImage decodeBoundedImage(const QByteArray& bytes);

}  // namespace widgets
