#include "client/viewer/timeline/timeline_time_axis.h"

#include <algorithm>
#include <utility>

#include "common/system/datetime/date_time.h"

TimelineTickIntervals timelineTickIntervals(int scale)
{
    switch (scale) {
    case 1:
    case 2:
    case 5:
    case 10:
        return {15, 60};
    case 20:
    case 30:
    case 60:
        return {75, 300};
    case 120:
    case 300:
    case 600:
        return {450, 1800};
    case 900:
    case 1800:
    case 3600:
        return {3600, 14400};
    default:
        return {21600, 86400};
    }
}

void TimelinePixelTable::fill(double currentDateTime, int scale, int width)
{
    const int count = std::max(width, 0) + 2 * kTimelineMargin + 1;
    const int centre = (count - 1) / 2;
    const double column = scale / 30.0 / 86400.0;
    columns_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double middle = currentDateTime + (i - centre) * column;
        const double left = middle - column / 2;
        columns_[static_cast<size_t>(i)] = {middle, left, kova::TDateTime(left).utcToLocal().value()};
    }
}

double TimelinePixelTable::value(int column, int kind) const
{
    if (column < 0 || column >= columns() || kind < 0 || kind > 2) {
        return 0.0;
    }
    return columns_[static_cast<size_t>(column)][static_cast<size_t>(kind)];
}

TimelinePixelDateTime TimelinePixelTable::reader(std::shared_ptr<const TimelinePixelTable> table)
{
    return [table = std::move(table)](int column, int kind) { return table ? table->value(column, kind) : 0.0; };
}
