// Polygon texts from layout and map files: any text reads into points without reading past its parts, and
// what was read writes and reads back to the same number of points, each within six significant digits;
// every coordinate is a finite number.
#include "client/widgets/helpers/ui_helpers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool polygonFuzzClose(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    if (std::isinf(a) || std::isinf(b)) {
        return a == b;
    }
    return std::fabs(a - b) <= std::fabs(a) * 1e-5 + 1e-300;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QPolygonF polygon = polygonFromText(text);
    const int parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts).size();
    if (polygon.size() != parts / 2) {
        std::abort();
    }
    for (const QPointF& point : polygon) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
            std::abort();
        }
    }
    const QPolygonF back = polygonFromText(polygonToText(polygon));
    if (back.size() != polygon.size()) {
        std::abort();
    }
    for (int i = 0; i < polygon.size(); ++i) {
        if (!polygonFuzzClose(polygon[i].x(), back[i].x()) || !polygonFuzzClose(polygon[i].y(), back[i].y())) {
            std::abort();
        }
    }
    return 0;
}
