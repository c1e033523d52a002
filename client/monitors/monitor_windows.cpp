#include "client/monitors/monitor_windows.h"

#include "client/monitors/display_monitors.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/system/logger/logger.h"

#include <QWidget>

#include <cstdint>

MonitorWindows::MonitorWindows(MonitorsCtrl& monitors) : monitors_(monitors)
{
}

bool MonitorWindows::isMonitorWindowVisible()
{
    TKovaMonitor* first = monitors_.model().findMonitorIf([](TKovaMonitor* monitor) {
        return monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive();
    });
    return first != nullptr && first->window() != nullptr && first->window()->isVisible();
}

void MonitorWindows::showMonitorWindows(bool show)
{
    for (TKovaMonitor* monitor : monitors_.model().monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive()) {
            monitor->screenWindow().showWindow(show);
        }
    }
}

void MonitorWindows::setMonitorBarsHidden(bool hidden)
{
    if (hidden == barsHidden_) {
        return;
    }
    barsHidden_ = hidden;
    for (TKovaMonitor* monitor : monitors_.model().monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            monitor->screenWindow().setMonitorBarHidden(hidden);
        }
    }
}

void MonitorWindows::updateTime(const kova::TDateTime& time)
{
    for (TKovaMonitor* monitor : monitors_.model().monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive()) {
            monitor->updateTime(time);
        }
    }
}

void MonitorWindows::checkDisplays()
{
    DisplayMonitorList found{};
    enumDisplayMonitors(collectDisplayMonitor, reinterpret_cast<intptr_t>(&found));
    if (found.count > lastDisplayCount_) {
        for (TKovaMonitor* monitor : monitors_.model().monitors) {
            const int x = monitor->left();
            const int y = monitor->top();
            const int width = monitor->width();
            const int height = monitor->height();
            monitor->setX(0);
            monitor->setY(0);
            monitor->setWidth(0);
            monitor->setHeight(0);
            monitor->setX(x);
            monitor->setY(y);
            monitor->setWidth(width);
            monitor->setHeight(height);
        }
    }
    lastDisplayCount_ = found.count;
}

void MonitorWindows::setUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    TKovaMonitor* primary = monitors_.getPrimaryMonitor();
    vms_common::logger::Logger::instance().debugf("MonitorWindows::setUserProfile primary montor exists=%s",
                                                  primary != nullptr ? "true" : "false");
    if (primary != nullptr) {
        primary->screenWindow().setUserProfile(profile);
    }
    // The other windows' live menus offer what the user may choose, as the primary one does; their bars
    // keep their mode buttons hidden.
    for (TKovaMonitor* monitor : monitors_.model().monitors) {
        if (monitor != primary && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            monitor->screenWindow().setLiveMenuProfile(profile);
        }
    }
}

void MonitorWindows::setLiveMenuMode(int mode)
{
    for (TKovaMonitor* monitor : monitors_.model().monitors) {
        if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            monitor->screenWindow().setLiveMenuMode(mode);
        }
    }
}

void MonitorWindows::setBarUserProfile(const vms_common::kova_core_client::UserProfile& profile)
{
    if (TKovaMonitor* primary = monitors_.getPrimaryMonitor()) {
        primary->screenWindow().setMonitorBarProfile(profile);
    }
}

MonitorBarView* MonitorWindows::primaryMonitorBar()
{
    TKovaMonitor* primary = monitors_.getPrimaryMonitor();
    return primary != nullptr ? primary->screenWindow().monitorBar() : nullptr;
}
