/*
 * Fits a decoded picture into a box and returns it as a QImage with its own pixels: the size is
 * computed first, the picture converted into a reused member bitmap, then copied out, so a later
 * call cannot alter an image already returned.
 */
#include "client/viewer/controllers/edge_preview_image.h"

#include "common/media/bitmap/bitmap_conversion.h"
#include "common/media/bitmap/ryx_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vg = vms_common::graphics;

QSize edgePreviewSize(int width, int height, const QSize& box)
{
    if (width <= 0 || height <= 0 || box.width() <= 0 || box.height() <= 0) {
        return {};
    }
    // The same rounding as QSize::scaled with Qt::KeepAspectRatio: the box's height first.
    const int64_t fittedWidth = int64_t(box.height()) * width / height;
    // 1920 x 1080 in 200 x 150 gives width 266, too wide, so the result is 200 x 112; 640 x 480
    // gives exactly 200 and returns here.
    if (fittedWidth <= box.width()) {
        // Integer division yields 0 for a very narrow picture (1 x 1000 gives 150 / 1000), hence
        // the minimum of 1.
        return {static_cast<int>(std::max<int64_t>(fittedWidth, 1)), box.height()};
    }
    const int64_t fittedHeight = int64_t(box.width()) * height / width;
    return {box.width(), static_cast<int>(std::max<int64_t>(fittedHeight, 1))};
}

EdgePreviewScaler::EdgePreviewScaler()
    : contexts_(std::make_unique<vg::ScaleContextCache>()), scaled_(std::make_unique<vg::RyxBitmap>())
{
}

EdgePreviewScaler::~EdgePreviewScaler() = default;

QImage EdgePreviewScaler::scale(const vg::RyxBitmap& picture, const QSize& box)
{
    const QSize size = edgePreviewSize(picture.width(), picture.height(), box);
    if (size.isEmpty() || vg::avPixelFormat(picture.format()) < 0 || picture.plane(0) == nullptr) {
        return {};
    }
    const vg::ScaleTarget target{size.width(), size.height(), vg::RGB24};
    if (!contexts_->convert(picture, *scaled_, vg::Nearest, &target)) {
        return {};
    }
    // Copied row by row out of the bitmap, whose planes the scaler may write a little beyond.
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull()) {
        return {};
    }
    // Pixel bytes only: QImage pads rows to four bytes (450 used of 452 at width 150), and the
    // bitmap has its own stride.
    const int rowBytes = size.width() * 3;
    for (int y = 0; y < size.height(); ++y) {
        std::memcpy(image.scanLine(y), scaled_->plane(0) + static_cast<ptrdiff_t>(y) * scaled_->stride(0),
                    static_cast<size_t>(rowBytes));
    }
    return image;
}
