#include "client/app/live_video_wall_ctrl.h"

#include "client/monitors/kova_monitor.h"

#include <QWidget>

LiveVideoWallCtrl::LiveVideoWallCtrl()
{
    controller_.setLayouts([this] {
        std::vector<TLayout*> layouts;
        if (layouts_ != nullptr) {
            layouts.assign(layouts_->begin(), layouts_->end());
        }
        return layouts;
    });
    controller_.onShowLayout = [this](TKovaMonitor* monitor, const std::string& name) {
        if (layoutChosenForMonitor && layouts_ != nullptr && layouts_->findByName(name) != nullptr) {
            layoutChosenForMonitor(monitor, name);
        }
    };
    controller_.onRemoteControl = [this](TKovaMonitor* monitor) {
        return remoteMonitorChosen ? remoteMonitorChosen(monitor) : false;
    };
    controller_.onDecoderControl = [this](TKovaMonitor* monitor) {
        if (monitorChosen) {
            monitorChosen(monitor);
        }
    };
    // The live panel opens at the top-left corner of the primary monitor's window.
    controller_.onBeforeShow = [this] {
        TKovaMonitor* primary = monitors_ != nullptr ? monitors_->getPrimaryMonitor() : nullptr;
        if (primary != nullptr && primary->window() != nullptr) {
            view_.setPosition(primary->window()->mapToGlobal(QPoint(0, 0)));
        }
    };
}

void LiveVideoWallCtrl::setMonitors(MonitorsCtrl* monitors)
{
    monitors_ = monitors;
    controller_.setMonitorsModel(monitors != nullptr ? &monitors->model() : nullptr);
}

ILayoutMonitorView* LiveVideoWallCtrl::monitorAt(const QPoint& globalPosition)
{
    if (monitors_ == nullptr) {
        return nullptr;
    }
    for (ILayoutMonitorView* monitor : monitors_->monitors()) {
        QWidget* window = monitor != nullptr ? monitor->window() : nullptr;
        if (window != nullptr && QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(globalPosition)) {
            return monitor;
        }
    }
    return nullptr;
}

void LiveVideoWallCtrl::deleteMonitorFromVideowall(const std::string&, const std::string& name)
{
    controller_.deleteMonitorFromVideowall(name);
}
