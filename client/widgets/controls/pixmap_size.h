#pragma once

class QPixmap;

// Replaces the pixmap by one of the requested size (content undefined) when its size differs; otherwise
// leaves it alone, so a buffer drawn into every frame is allocated once.
void ensurePixmapSize(QPixmap& pixmap, int width, int height);
