// The still pictures of the edge-recording screen: a decoded picture scaled to fit a box (200 x 150 for the
// recordings' previews) keeping its aspect ratio, with the fast (nearest-pixel) transformation, as a QImage,
// the form in which a picture made on the media engine's threads may cross to the UI thread.
//
//   EdgePreviewScaler scaler;                         // keeps its libswscale contexts
//   QImage image = scaler.scale(*picture.bitmap(), QSize(200, 150));
//
// One scaler belongs to one thread at a time (the edge-recording step calls it one picture after another).
#pragma once

#include <QImage>
#include <QSize>

#include <memory>

namespace vms_common::graphics {
class RyxBitmap;
class ScaleContextCache;
}  // namespace vms_common::graphics

// The size of a width x height picture fitted into the box, keeping the aspect ratio (at least 1 x 1); an
// empty size for an empty picture or box.
QSize edgePreviewSize(int width, int height, const QSize& box);

class EdgePreviewScaler {
public:
    EdgePreviewScaler();
    ~EdgePreviewScaler();
    EdgePreviewScaler(const EdgePreviewScaler&) = delete;
    EdgePreviewScaler& operator=(const EdgePreviewScaler&) = delete;

    // An RGB888 image of the picture fitted into the box; a null image for an empty or unknown bitmap or
    // when the scaler refuses it.
    QImage scale(const vms_common::graphics::RyxBitmap& picture, const QSize& box);

private:
    std::unique_ptr<vms_common::graphics::ScaleContextCache> contexts_;
    std::unique_ptr<vms_common::graphics::RyxBitmap> scaled_;
};
