#include "client/monitors/display_monitors.h"

#include "client/monitors/kova_monitor.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

int collectDisplayMonitor(DisplayMonitorHandle monitor, void* /*deviceContext*/, const DisplayRect* rect, intptr_t data)
{
    auto* list = reinterpret_cast<DisplayMonitorList*>(data);
    if (list == nullptr || list->count < 0 || list->count >= DisplayMonitorList::kCapacity) {
        return 0;
    }
    DisplayMonitorEntry& entry = list->entries[static_cast<size_t>(list->count)];
    entry.monitor = monitor;
    entry.rect = rect != nullptr ? *rect : DisplayRect{};
    ++list->count;
    return 1;
}

DisplayRect displayRectOf(int x, int y, int width, int height)
{
    return DisplayRect{x, y, x + width, y + height};
}

bool enumDisplayMonitors(DisplayMonitorCallback callback, intptr_t data)
{
    if (callback == nullptr) {
        return true;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const DisplayRect rect = displayRectOf(geometry.x(), geometry.y(), geometry.width(), geometry.height());
        if (callback(screen, nullptr, &rect, data) == 0) {
            return false;
        }
    }
    return true;
}

bool monitorOrderLess(const TKovaMonitor* a, const TKovaMonitor* b)
{
    if (a->kind() != b->kind()) {
        return a->kind() < b->kind();
    }
    return a->screenIndex() < b->screenIndex();
}
