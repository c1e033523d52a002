#include "client/widgets/helpers/bounded_image.h"

#include "common/base/scaling/picture_size_limit.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace widgets {

QImage decodeBoundedImage(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return QImage();
    }
    QByteArray data = bytes;  // shares the bytes; QBuffer wants a modifiable array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || !kova::pictureSizeAllowed(size.width(), size.height())) {
        return QImage();
    }
    return reader.read();
}

}  // namespace widgets
