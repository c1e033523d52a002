#include "common/base/scaling/layout_scaler.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {

std::atomic<int> g_screenDpi{96};

// Saturates at the int32 range: a large rectangle scaled up (a layout text from outside) stays a number.
int32_t floorToInt(double value)
{
    const double floored = std::floor(value);
    if (floored <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (floored >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(floored);
}

}  // namespace

bool LayoutScaler::calculate()
{
    const double sw = source.width();
    const double sh = source.height();
    const double tw = target.width();
    const double th = target.height();
    if (sw <= 0 || sh <= 0) {
        valid = false;
        return false;
    }
    if (fillTarget) {
        result = {0, 0, target.width(), target.height()};
        scaleX = tw / sw;
        scaleY = th / sh;
        valid = true;
        return true;
    }
    if (!noShortcut && sh != th && sh / sw == th / tw) {
        result = {0, 0, target.width(), target.height()};
        scaleX = tw / sw;
        scaleY = th / sh;
        valid = true;
        return true;
    }
    const double ratio = sh / sw;
    const double fittedHeight = std::floor(tw * ratio);
    if (th < fittedHeight) {
        // The target is relatively wider: full height, centred horizontally.
        const double fittedWidth = std::floor(th / ratio);
        const int32_t offset = fittedWidth < tw ? floorToInt((tw - fittedWidth) * 0.5) : 0;
        result = {offset, 0, offset + static_cast<int32_t>(fittedWidth), target.height()};
        scaleX = fittedWidth / sw;
        scaleY = th / sh;
    } else {
        // Relatively taller or equal: full width, aligned at the top.
        result = {0, 0, target.width(), static_cast<int32_t>(fittedHeight)};
        scaleX = tw / sw;
        scaleY = fittedHeight / sh;
    }
    valid = true;
    return true;
}

LayoutRect LayoutScaler::mapRect(const LayoutRect& rect) const
{
    if (!valid) {
        return rect;
    }
    const double l = rect.left;
    const double t = rect.top;
    return {floorToInt(l * scaleX), floorToInt(t * scaleY), floorToInt(l * scaleX + (rect.right - l) * scaleX),
            floorToInt(t * scaleY + (rect.bottom - t) * scaleY)};
}

FontSize::FontSize() : dpi(g_screenDpi.load())
{
}

void FontSize::setScreenDpi(int dpi)
{
    if (dpi > 0) {
        g_screenDpi.store(dpi);
    }
}

int FontSize::screenDpi()
{
    return g_screenDpi.load();
}

int FontSize::pixelHeightFor(int pointSize, int dpi)
{
    return -(pointSize * dpi) / 72;
}

void FontSize::setPointSize(int points)
{
    pointSize = points;
    pixelHeight = pixelHeightFor(points, dpi);
}
