// The live mode's view of the monitors controller's monitors.
#include "client/app/live_monitors.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/mainwindow/bar/monitor_bar_view.h"
#include "client/viewer/controllers/edge_layout_controllers.h"
#include "client/viewer/controllers/remote_layout.h"

LiveMonitors::LiveMonitors(TCtrlMainViewer& viewer) : viewer_(viewer)
{
}

std::vector<ILayoutMonitorView*> LiveMonitors::monitorList() const
{
    return viewer_.monitorsCtrl != nullptr ? viewer_.monitorsCtrl->monitors() : std::vector<ILayoutMonitorView*>();
}

ILayoutMonitorView* LiveMonitors::primaryMonitor() const
{
    for (ILayoutMonitorView* monitor : monitorList()) {
        if (monitor->isPrimary()) {
            return monitor;
        }
    }
    return nullptr;
}

QWidget* LiveMonitors::primaryWindow() const
{
    ILayoutMonitorView* primary = primaryMonitor();
    return primary != nullptr ? primary->window() : nullptr;
}

void LiveMonitors::bindPrimaryBarDrops()
{
    MonitorBarView* bar =
        viewer_.monitorsCtrl != nullptr ? viewer_.monitorsCtrl->windows().primaryMonitorBar() : nullptr;
    if (bar == nullptr) {
        return;
    }
    bar->onLayoutDropped = [this](const QString& monitorTag, const QString& layoutTag) {
        viewer_.ctrlLayout->placement().showLayoutOnTaggedMonitor(monitorTag, layoutTag);
    };
    bar->onMultiLayoutDropped = [this](const QString& name) {
        if (viewer_.multiLayoutCtrl) {
            viewer_.multiLayoutCtrl->showMultiLayoutByName(name);
        }
    };
}

void LiveMonitors::unbindMonitors()
{
    if (viewer_.monitorsCtrl == nullptr) {
        return;
    }
    viewer_.monitorsCtrl->onMonitorRemoving = nullptr;
    viewer_.monitorsCtrl->relay().onShowDevice = nullptr;
    viewer_.monitorsCtrl->relay().onShowDeviceGroup = nullptr;
    viewer_.monitorsCtrl->relay().onShowLayout = nullptr;
    viewer_.monitorsCtrl->relay().onShowMultiLayout = nullptr;
    if (MonitorBarView* bar = viewer_.monitorsCtrl->windows().primaryMonitorBar()) {
        bar->onLayoutDropped = nullptr;
        bar->onMultiLayoutDropped = nullptr;
    }
}

void LiveMonitors::monitorListChanged()
{
    viewer_.ctrlLayout->setLayoutMonitors(monitorList());
    // The primary monitor may be another one now, or its window new.
    bindPrimaryBarDrops();
    if (viewer_.ctrlEdgeRecording) {
        viewer_.ctrlEdgeRecording->setLayoutMonitors(viewer_.ctrlLayout->hooks().monitors);
    }
    if (viewer_.ctrlLayoutKovaSearch) {
        viewer_.ctrlLayoutKovaSearch->setMonitors(viewer_.monitorsCtrl);
    }
}

void LiveMonitors::setMonitorsSource(const std::string& text)
{
    if (viewer_.monitorsCtrl != nullptr) {
        viewer_.monitorsCtrl->setMonitorsSource(text);
        monitorListChanged();
    }
}

void LiveMonitors::menuItemChosen(const QString& item)
{
    if (item == QLatin1String("System Events") && viewer_.ctrlSystemWarnings) {
        viewer_.ctrlSystemWarnings->showSystemEventView();
    }
}

bool LiveMonitors::setRemoteMonitor(ILayoutMonitorView* monitor)
{
    TLayoutRemote* remote = viewer_.ctrlLayout->hooks().remoteLayout.get();
    if (remote == nullptr || remote->isBusy()) {
        return false;
    }
    remote->setRemoteKovaMonitor(monitor);
    if (monitor != nullptr && viewer_.monitorsCtrl != nullptr) {
        viewer_.monitorsCtrl->requestLayouts(monitor);
    }
    return true;
}

void LiveMonitors::remoteMonitorLayoutReceived(ILayoutMonitorView* monitor)
{
    const std::vector<ILayoutMonitorView*> monitors = monitorList();
    if (monitor == nullptr || std::find(monitors.begin(), monitors.end(), monitor) == monitors.end()) {
        return;
    }
    const std::string text = viewer_.monitorsCtrl->remoteLayoutText(monitor);
    std::string name;
    monitor->setLayout(remoteLayoutName(text, name) ? viewer_.ctrlLayout->hooks().layouts.findByName(name) : nullptr);
    viewer_.monitorsCtrl->notifyModel(MonitorsCtrl::kMonitorLayoutChanged);
    if (viewer_.videoWallCtrl != nullptr) {
        viewer_.videoWallCtrl->updateVideoWallButton();
    }
}
