// The observable list of every monitor of the running client (this computer's screens, decoders, other
// clients' monitors). It owns its monitors: removing one deletes it. The monitors controller is the only one
// that adds, removes, sorts and selects; views read it and learn of changes through the coded
// notification (codes below; a view ignores the codes it does not handle). Tags compare exactly, byte for
// byte. No operation here notifies: the controller does after its changes.
//
//   MonitorsModel model;
//   model.monitors.Add(monitor);     // owned from here on
//   model.sortMonitors();
//   model.renumberScreens();
//   model.setSelectedMonitor("0");
//   model.notifyViews(MonitorsModel::kSelectionChanged);
//
// UI thread only; no lock.
#pragma once

#include "client/macros/convert/macro_monitor_list.h"
#include "client/mainwindow/bar/monitor_selector.h"
#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"

#include <QString>

#include <functional>
#include <string>

class TKovaMonitor;

// It is also the monitor list the macro editors offer and name monitors from (MacroMonitorList).
class MonitorsModel : public GenericModel, public MonitorsModelState, public MacroMonitorList {
public:
    // The codes the views are notified with.
    static constexpr int kSelectionChanged = 1;
    static constexpr int kMonitorsAdded = 2;
    static constexpr int kMonitorDataChanged = 3;
    static constexpr int kMonitorRemoved = 4;

    MonitorsModel();
    // Deletes the monitors.
    ~MonitorsModel() override;
    MonitorsModel(const MonitorsModel&) = delete;
    MonitorsModel& operator=(const MonitorsModel&) = delete;

    int getMonitorCount() const;
    // Null for a negative index or one not below the count.
    TKovaMonitor* getMonitor(int index) const;
    // The first monitor whose selected flag is set; null when none.
    TKovaMonitor* getSelectedMonitor() const;
    // Its tag; empty when none is selected.
    std::string getSelectedMonitorTag() const;
    // The same as a Qt text (refreshing that monitor's tag text).
    QString getSelectedMonitorTagText() const;
    // The position of the first monitor with the selected tag; -1 when none is selected.
    int getSelectedIndex() const;
    int indexOfTag(const std::string& tag) const;
    // Empty outside 0 to count - 1.
    std::string tagAt(int index) const;
    TKovaMonitor* findMonitor(const std::string& tag) const;
    TKovaMonitor* findMonitorIf(const std::function<bool(TKovaMonitor*)>& predicate) const;
    // Case-sensitive; refreshes the tag text of each monitor it passes.
    TKovaMonitor* findMonitorByTagText(const QString& text) const;
    TKovaMonitor* findMonitorByAddress(const std::string& address) const;
    TKovaMonitor* findMonitorByAddressAndName(const std::string& address, const std::string& name) const;
    // False when no monitor has the tag (the selection stays); else that monitor alone is selected.
    bool setSelectedMonitor(const std::string& tag);
    // Clears every selected flag, then selects the first monitor whose tag text equals the text; null (and
    // nothing selected) when none.
    TKovaMonitor* selectMonitorByTagText(const QString& text);
    void clearSelection();
    // The monitor after the selected one, else the one before it, else null.
    TKovaMonitor* neighbourOfSelected() const;
    // Removes and deletes the first monitor with the tag, then numbers all; an unknown tag only renumbers.
    void removeMonitor(const std::string& tag);
    // Each monitor's position becomes its index + 1.
    void numberMonitors();
    // By kind, then by screen index (monitorOrderLess); equal keys in no fixed order.
    void sortMonitors();
    // Every monitor whose screen index differs from its position takes the position as screen index and
    // tag; a default name ("Monitor " + old index + 1) follows the new index.
    void renumberScreens();
    // Deletes every monitor.
    void clear();
    // The position of the first monitor shown at start-up; -1 when none.
    int startupMonitorIndex() const;
    // Monitors in use and not in the video wall; another client's monitor only while connected and usable.
    int usableMonitorCount() const;

    // The macro editors' view of the monitors, in list order: name, address and identifier of each.
    int monitorCount() const override;
    std::string monitorName(int index) const override;
    std::string monitorAddress(int index) const override;
    std::string monitorIdentifier(int index) const override;

    // ---- What the monitor bar reads: the selectable count chooses the strip (below five) or the drop-down.
    int selectableMonitorCount() const override { return usableMonitorCount(); }
    bool hasSelectedMonitor() const override { return getSelectedMonitor() != nullptr; }
    // The selected monitor's number; 0 when none is selected.
    int selectedMonitorNumber() const override;
    // The selected monitor's layout is shown here as a remote layout.
    bool selectedMonitorIsRemote() const override;

    // In list order; owned.
    kova::TypedList<TKovaMonitor*> monitors;
};
