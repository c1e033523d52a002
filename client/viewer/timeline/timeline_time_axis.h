// The time axis the timeline views share. Both views paint into pixmaps 400 columns wider than their labels
// (200 columns of margin each side): pixmap column p is label x = p - 200. The panel's pixel table gives
// each column three moments:
//   kind 0  UTC at the column's centre (hit tests, clicks, drags),
//   kind 1  UTC at its left edge (the centre minus half a column),
//   kind 2  that left edge in local time (ticks, labels and day lines fall on local clock times).
// The table covers columns 0 to W + 400 around the playback moment, which sits in the centre column
// (W + 400) / 2, that is at label x = W / 2; each column is scale / 30 seconds.
//
//   auto table = std::make_shared<TimelinePixelTable>();
//   table->fill(state.currentDateTime, state.scale, ribbon.timeRibbonWidth());
//   ribbon.setPixelDateTime(TimelinePixelTable::reader(table));   // what the views call pixelDateTime
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

// (column, kind) -> day count; 0.0 for a column outside the table or another kind.
using TimelinePixelDateTime = std::function<double(int column, int kind)>;

enum TimelineColumnKind { kTimelineColumnCentre = 0, kTimelineColumnLeft = 1, kTimelineColumnLeftLocal = 2 };

// Columns of margin on each side of a view's label in its pixmap.
constexpr int kTimelineMargin = 200;

// Tick intervals in seconds by scale; the major interval is also the label interval.
struct TimelineTickIntervals {
    int minor = 0;
    int major = 0;
};
TimelineTickIntervals timelineTickIntervals(int scale);

class TimelinePixelTable {
public:
    // Columns 0 to width + 400, all of them whatever the width (a strip wider than 3695 pixels too).
    void fill(double currentDateTime, int scale, int width);
    double value(int column, int kind) const;
    int columns() const { return static_cast<int>(columns_.size()); }

    // A pixelDateTime reading the table (kept alive by the function object).
    static TimelinePixelDateTime reader(std::shared_ptr<const TimelinePixelTable> table);

private:
    std::vector<std::array<double, 3>> columns_;
};
