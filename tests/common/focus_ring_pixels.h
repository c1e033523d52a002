// Whether a grab shows the keyboard focus ring (vexor::ui::KeyboardFocusRing) round a widget: the band of the
// theme's accent that it draws on both sides of the widget's edge, which a grab from before the focus came
// there does not show.
//
//   const double drawn = vexor::test::focusRingDrawn(before, after, rectInGrab, ratio);
//   EXPECT_GE(drawn, 0.7);
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vexor::test {

// The ring's colour, the theme's accent #c2cd23, with room for blending and the grab's rounding.
inline bool focusRingColour(QRgb pixel)
{
    return std::abs(qRed(pixel) - 0xc2) <= 24 && std::abs(qGreen(pixel) - 0xcd) <= 24 &&
           std::abs(qBlue(pixel) - 0x23) <= 32;
}

// For each side of the widget's rectangle (device pixels of the grabs, which are of one size) that lies in the
// grab: of the rows (or columns) of the ring's band along it, kWidth device-independent pixels either side of
// the edge, the one with the largest share of pixels in the accent that were not in it before. The smallest of
// these shares over the sides: 1 when the ring is drawn whole, near 0 when nothing changed. -1 when no side lies
// in the grab.
inline double focusRingDrawn(const QImage& before, const QImage& after, const QRect& rect, double ratio,
                             int ringWidth = 2)
{
    const int band = std::max(1, static_cast<int>(std::lround(ringWidth * ratio)));
    const QRect image = after.rect();
    const auto share = [&](int x0, int y0, int dx, int dy, int length) {
        int changed = 0;
        int all = 0;
        for (int step = 0; step < length; ++step) {
            const int x = x0 + dx * step;
            const int y = y0 + dy * step;
            if (!image.contains(x, y)) {
                continue;
            }
            ++all;
            const bool now = focusRingColour(after.pixel(x, y));
            const bool then = before.rect().contains(x, y) && focusRingColour(before.pixel(x, y));
            changed += now && !then ? 1 : 0;
        }
        return all == 0 ? -1.0 : static_cast<double>(changed) / all;
    };
    double smallest = 2.0;
    const auto side = [&](bool horizontal, int edge, int from, int length) {
        double best = -1.0;
        for (int offset = -band; offset < band; ++offset) {
            const double value =
                horizontal ? share(from, edge + offset, 1, 0, length) : share(edge + offset, from, 0, 1, length);
            best = std::max(best, value);
        }
        if (best >= 0.0) {
            smallest = std::min(smallest, best);
        }
    };
    side(true, rect.top(), rect.left(), rect.width());
    side(true, rect.bottom() + 1, rect.left(), rect.width());
    side(false, rect.left(), rect.top(), rect.height());
    side(false, rect.right() + 1, rect.top(), rect.height());
    return smallest > 1.5 ? -1.0 : smallest;
}

}  // namespace vexor::test
