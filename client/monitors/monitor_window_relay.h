// What the monitors' windows ask for, relayed to the owner's callbacks: a device, a device group, a layout or
// a multi-layout chosen in a window's live menu, the system events, a window closed; and what the selection of
// a hardware decoder tells the live mode. A layout or multi-layout chosen for another monitor selects that
// monitor first.
//
//   monitors.relay().onShowLayout = [&](const QString& tag, const QString& uid) { layouts.show(tag, uid); };
//
// Each callback is skipped while empty. UI thread only.
#pragma once

#include <QString>

#include <functional>

class ILayoutMonitorView;
class MonitorsCtrl;
class TKovaMonitor;

class MonitorWindowRelay {
public:
    // The controller is not owned and outlives this; nothing of it is read before a window asks.
    explicit MonitorWindowRelay(MonitorsCtrl& monitors);

    // The monitor's window hands what its live menu chooses to the callbacks below.
    void connect(TKovaMonitor& monitor);
    // A local monitor's window: its close reaches onMonitorWindowClosed.
    void connectClose(TKovaMonitor& monitor);

    std::function<void(TKovaMonitor*)> onHardwareDecoderSelected;
    std::function<void(const QString& name)> onShowDevice;
    std::function<void(const QString& name)> onShowDeviceGroup;
    std::function<void(const QString& tag, const QString& uid)> onShowLayout;
    std::function<void(const QString& uid)> onShowMultiLayout;
    std::function<void(const QString& text)> onShowSystemEvents;
    // Given to every local monitor's window as its close handler when the screens are matched.
    std::function<void()> onMonitorWindowClosed;

    // Set by the live mode.
    std::function<void(ILayoutMonitorView* monitor)> monitorChosen;
    std::function<void()> decoderClosed;
    std::function<void(const QString& item)> menuItemChosen;
    std::function<void(const QString& name)> multiLayoutChosen;

private:
    MonitorsCtrl& monitors_;  // Not owned.
};
