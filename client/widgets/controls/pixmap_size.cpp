#include "client/widgets/controls/pixmap_size.h"

#include <QPixmap>

void ensurePixmapSize(QPixmap& pixmap, int width, int height)
{
    if (pixmap.width() != width || pixmap.height() != height) {
        pixmap = QPixmap(width, height);
    }
}
