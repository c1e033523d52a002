// LiveMonitors: the live mode's side of the monitors controller's monitors: the layouts' list of them and the
// primary one, the primary bar's drops of layouts, the monitors' texts of the user, the live menu's choices,
// the remote layout's mirror of another client's monitor and the layout that monitor reports; and the
// callbacks into the viewer emptied before it goes.
//
//   viewer.liveMonitors().monitorListChanged();     // the monitors made, changed or gone
//   viewer.liveMonitors().setRemoteMonitor(&monitor);
//
// UI thread only.
#pragma once

#include <string>
#include <vector>

class ILayoutMonitorView;
class QString;
class QWidget;
class TCtrlMainViewer;

class LiveMonitors {
public:
    // The viewer outlives this part (it owns it).
    explicit LiveMonitors(TCtrlMainViewer& viewer);

    // The monitors of the monitors controller; empty without one.
    std::vector<ILayoutMonitorView*> monitorList() const;
    ILayoutMonitorView* primaryMonitor() const;
    QWidget* primaryWindow() const;
    // The layouts take the monitors controller's list again (the monitors made at start, those of a user's
    // monitors text, those gone at a logout), and the primary bar's drops reach them.
    void monitorListChanged();
    void setMonitorsSource(const std::string& text);
    // Only for exactly "System Events": the system events dialog.
    void menuItemChosen(const QString& item);
    // False without a remote layout or while it is busy; otherwise it mirrors the monitor, which is asked
    // for its layouts.
    bool setRemoteMonitor(ILayoutMonitorView* monitor);
    // Code 51: a monitor of another client reported its layout ("-": none; otherwise the first section of
    // its ini names one of the layouts).
    void remoteMonitorLayoutReceived(ILayoutMonitorView* monitor);
    // Before the viewer goes: the monitors' and the bar's callbacks that reach it are emptied.
    void unbindMonitors();

private:
    // The primary monitor bar's drops of layouts and multi-layouts on its monitor selector (the bar is looked up
    // again whenever the monitors change).
    void bindPrimaryBarDrops();

    TCtrlMainViewer& viewer_;
};
