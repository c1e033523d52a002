#include "client/monitors/monitor_window_relay.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"

MonitorWindowRelay::MonitorWindowRelay(MonitorsCtrl& monitors) : monitors_(monitors)
{
}

void MonitorWindowRelay::connect(TKovaMonitor& monitor)
{
    monitor.screenWindow().onDeviceChosen = [this](const QString& name) {
        if (onShowDevice) {
            onShowDevice(name);
        }
    };
    monitor.screenWindow().onDeviceGroupChosen = [this](const QString& name) {
        if (onShowDeviceGroup) {
            onShowDeviceGroup(name);
        }
    };
    monitor.screenWindow().onLayoutChosen = [this](const QString& tag, const QString& uid) {
        if (!tag.isEmpty()) {
            monitors_.selectMonitorByTagText(tag);
        }
        TKovaMonitor* selected = monitors_.model().getSelectedMonitor();
        if (selected != nullptr && onShowLayout) {
            onShowLayout(selected->tagText(), uid);
        }
    };
    monitor.screenWindow().onMultiLayoutChosen = [this](const QString& tag, const QString& uid) {
        if (!tag.isEmpty()) {
            monitors_.selectMonitorByTagText(tag);
        }
        if (onShowMultiLayout) {
            onShowMultiLayout(uid);
        }
    };
    monitor.screenWindow().onSystemEventsChosen = [this](const QString& text) {
        if (onShowSystemEvents) {
            onShowSystemEvents(text);
        }
        if (menuItemChosen) {
            menuItemChosen(text);
        }
    };
}

void MonitorWindowRelay::connectClose(TKovaMonitor& monitor)
{
    monitor.screenWindow().setCloseHandler([this] {
        if (onMonitorWindowClosed) {
            onMonitorWindowClosed();
        }
    });
}
