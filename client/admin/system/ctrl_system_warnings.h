// The unhandled system events of the recording servers (an unclean client shutdown, failover, system
// events, restore, storage and database trouble): kept until the operator dismisses them, listed in the
// "System Events" dialog with a follow-up note from "EventFollowup.ini", acknowledged back to their servers
// and dismissed, each step written as an operator audit line.
//
//   CtrlSystemWarnings warnings;
//   warnings.setServerList(servers.serverList());            // not owned
//   warnings.setActionCallback([&](TAction* a) { engine.executeApiAction(*a); });
//   warnings.init();                                         // headers, follow-up notes, view callbacks
//   warnings.setParentWindow(primaryMonitorWindow);
//   warnings.addSignal(signal);                              // every signal the client receives
//   warnings.showSystemEventView();                          // the menu entry, posted message 50
//
// Every row of the table carries the serial number of its event (Qt::UserRole of column 0), and the
// handlers find events by it, so that an action never reaches another event than the one shown even when
// the table lags behind the kept events. While the dialog is open, a refill is asked for at most once per
// 10 s; an event that arrives within that time arms one timer for the end of it, so it is shown without
// waiting for a further event.
//
// UI thread only.
#pragma once

#include "client/admin/system_warnings_dialog.h"
#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace kova {
class TIniFile;
}
namespace vms_common::kova_core {
class TAction;
class TSignal;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TKovaServerList;
}

class CtrlSystemWarnings {
public:
    // The dialog's code for "show the events" (postMessage, both numbers 0).
    static constexpr int kShowViewMessage = 50;
    static constexpr size_t kMaxEvents = 100;
    // 10 s in days.
    static constexpr double kRefreshThrottleDays = 10.0 / 86400.0;

    struct Event {
        uint64_t serial = 0;
        std::unique_ptr<vms_common::kova_core::TSignal> signal;
    };

    CtrlSystemWarnings();
    ~CtrlSystemWarnings();
    CtrlSystemWarnings(const CtrlSystemWarnings&) = delete;
    CtrlSystemWarnings& operator=(const CtrlSystemWarnings&) = delete;

    // Not owned; may be null (every event is then of an unknown server).
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) { servers_ = servers; }
    // Receives the "ShowSystemWarningDialog" action; may be empty.
    void setActionCallback(std::function<void(vms_common::kova_core::TAction*)> callback);
    // The column headers, the follow-up notes, the view's callbacks.
    void init();
    // The view becomes a frameless window of that widget.
    void setParentWindow(QWidget* window);
    // Keeps a copy of one of the six system signals that is not handled yet and not kept already.
    void addSignal(const vms_common::kova_core::TSignal& signal);
    // Refills the table, keeps the selected row, shows the dialog and writes "ShowSystemEventView".
    void showSystemEventView();
    bool isViewVisible() const;
    void closeView();
    // Clears the view's three callbacks: its buttons do nothing from then on.
    void disconnectView();

    // The three button handlers (also reached through the view's callbacks).
    void acknowledgeSelected();
    void dismissSelected();
    void updateDetails();
    // The deferred refresh is due: posts message 50 and restarts the throttle.
    void refreshDue();

    // The note for an event: the section "<name>/<value>" when its note is not empty, else "<name>".
    std::string followupFor(const std::string& name, const std::string& value) const;
    // Reads the follow-up file (encrypted or plain) into the notes; a missing file leaves none.
    void loadFollowups(const std::string& path);
    // The notes of an ini already read.
    void readFollowups(const kova::TIniFile& ini);

    TfoSystemWarnings& view() { return view_; }
    const std::vector<Event>& events() const { return events_; }
    const kova::StringList& followups() const { return followups_; }
    kova::TDateTime lastRefresh() const { return lastRefresh_; }

    // ---- What tests replace (set before init).
    // The current UTC time; kova::TDateTime::nowUtc by default.
    std::function<kova::TDateTime()> clock;
    // Asks whether an unhandled event is to be acknowledged before it is dismissed; true for Yes. By
    // default a framed warning box with Yes and No.
    std::function<bool(const QString& text)> askAcknowledge;
    // Tells the operator that something could not be done. By default a framed warning box.
    std::function<void(const QString& text)> inform;
    // Arms the single deferred refresh in that many milliseconds; by default a single-shot timer that
    // calls refreshDue.
    std::function<void(int milliseconds)> armRefresh;
    // The follow-up file; "<settings folder>/EventFollowup.ini" when empty.
    std::string followupPath;

private:
    struct Selected {
        int row;
        uint64_t serial;
    };

    void connectView();
    void clearDetails();
    void refillTable();
    // The selected rows, each once, in selection order, with the serial each carries.
    std::vector<Selected> selectedRows() const;
    // -1 when no kept event has that serial.
    int indexOfSerial(uint64_t serial) const;
    int indexOfRow(int row) const;
    bool containsSignal(const vms_common::kova_core::TSignal& signal) const;
    // False (and the event stays unhandled) when its server is not in the list.
    bool acknowledgeSignal(vms_common::kova_core::TSignal& event);
    std::string serverDescription(uint64_t serverId) const;
    void audit(const char* format) const;

    TfoSystemWarnings view_;
    std::vector<Event> events_;  // arrival order, oldest first
    vms_common::kova_core_client::TKovaServerList* servers_ = nullptr;  // not owned
    kova::StringList followups_;  // "<section>=<note>"
    kova::TDateTime lastRefresh_{0.0};
    std::function<void(vms_common::kova_core::TAction*)> actionCallback_;
    uint64_t nextSerial_ = 1;
    bool refreshArmed_ = false;
    QTimer* refreshTimer_ = nullptr;  // owned by the view
};
