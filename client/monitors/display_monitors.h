// The displays of the desktop and the order of monitors.
//
// The displays are counted by an enumeration that reports each of Qt's screens, in Qt's order, to a
// callback with the screen and its rectangle in virtual-desktop coordinates (right = x + width,
// bottom = y + height, so a rectangle's right and bottom lie just outside it). collectDisplayMonitor is the
// callback that fills a DisplayMonitorList; the monitors controller reads only its count:
//
//   DisplayMonitorList found{};
//   enumDisplayMonitors(collectDisplayMonitor, reinterpret_cast<intptr_t>(&found));
//   if (found.count > lastCount) { ...apply every window's geometry again... }
//
// monitorOrderLess orders the monitors model: this computer's screens first, then decoders, then other
// clients' monitors, each group by screen index (a monitor without one, -1, first).
//
// UI thread only (Qt's screens).
#pragma once

#include <array>
#include <cstdint>

class TKovaMonitor;

// A rectangle as the desktop reports a display's: left and top inside, right and bottom just outside.
struct DisplayRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The desktop's handle of a display (here the QScreen); compared, never dereferenced by the collector.
using DisplayMonitorHandle = const void*;

struct DisplayMonitorEntry {
    DisplayMonitorHandle monitor = nullptr;
    DisplayRect rect;
};

// The result of one enumeration; lives on the caller's side for that one call, zero-filled before it.
struct DisplayMonitorList {
    static constexpr int32_t kCapacity = 16;
    // Filled entries, from index 0 in the order the desktop reports the displays; the rest stay zero.
    int32_t count = 0;
    std::array<DisplayMonitorEntry, kCapacity> entries{};
};

// The enumeration's callback: the display, a drawing context (unused, null here), the display's rectangle
// and the caller's data word. Returns non-zero to go on, 0 to end the enumeration.
using DisplayMonitorCallback = int (*)(DisplayMonitorHandle monitor, void* deviceContext, const DisplayRect* rect,
                                       intptr_t data);

// The callback for a DisplayMonitorList whose address is the data word. A full list (16 entries) stores
// nothing and ends the enumeration (0); otherwise the next entry takes the handle and a copy of the
// rectangle, the count grows, and the enumeration goes on (1).
int collectDisplayMonitor(DisplayMonitorHandle monitor, void* deviceContext, const DisplayRect* rect, intptr_t data);

// Reports every screen of QGuiApplication::screens() to the callback, synchronously and in Qt's order,
// until all are reported or the callback returns 0. False only when the callback ended it early.
bool enumDisplayMonitors(DisplayMonitorCallback callback, intptr_t data);

// The rectangle of a screen's geometry (x, y, width, height) in the enumeration's form.
DisplayRect displayRectOf(int x, int y, int width, int height);

// True when a comes before b: smaller kind first, then the smaller screen index (both signed). A strict weak
// order: monitors equal in both keys are equivalent. Neither may be null.
bool monitorOrderLess(const TKovaMonitor* a, const TKovaMonitor* b);
