// LiveLayoutReport: the layout status this client reports to the recording servers, and the status of
// other clients it applies to their monitors. The live mode's root controller owns it and hands it out
// (TCtrlMainViewer::layoutReport); it reads the layout controller, the monitors and the servers of that
// controller.
//
// Not a QObject. Everything runs on the UI thread except layoutStatusReceived, which only copies the text
// and posts it to the UI thread (object code 112).
#pragma once

#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCtrlMainViewer;

namespace vms_common::kova_core_client {
class TKovaServer;
}  // namespace vms_common::kova_core_client

class LiveLayoutReport {
public:
    // The layout status report to the servers.
    static constexpr uint32_t kLayoutStatusCommand = 0x4003010A;
    // At most one report per half second unless forced (0.5 s as a day count).
    static constexpr double kLayoutReportPacing = 5.787037037037037e-6;
    // Object code of a function posted to the UI thread.
    static constexpr int kPostFunction = 112;

    // viewer outlives this.
    explicit LiveLayoutReport(TCtrlMainViewer& viewer);
    // Posted functions that still wait find the report gone.
    ~LiveLayoutReport();
    LiveLayoutReport(const LiveLayoutReport&) = delete;
    LiveLayoutReport& operator=(const LiveLayoutReport&) = delete;

    // The layout controller's status text becomes the pending report. The text (with the restore files the
    // controller writes beside it) is built once for the changes of one turn of the event loop: a show
    // reports each of its panels' statuses, and building the text of every panel for each made a layout's
    // show cost the square of its panels. Without an application object it is built at once.
    void reportCurrentLayout(bool force);
    // The text of the reported changes, built now if a build is still queued.
    const std::string& layoutStatusText();
    // Builds the text of the reported changes now if a build is still queued.
    void flushLayoutStatus();
    // A pending report goes to the servers that have not taken it yet, at most every half second; a forced
    // one goes to all at once. Done when every server took it.
    void sendLayoutReport();
    // A new server list: every server is to take the report.
    void serverListChanged() { reportedTo_.clear(); }
    // Drops the servers no longer in the list from those that took the report, before another server could
    // be made at a gone one's address.
    void forgetRemovedServers();
    // Any thread: only copies the text and posts it to the UI thread, where applyLayoutStatus runs.
    void layoutStatusReceived(const std::string& text);
    // The "layoutstatus" document of the servers: remote monitors of the clients it lists show the layouts
    // named; a monitor matches when its address is one of the client's addresses, its name equals the
    // monitor's name and it is another client's monitor. Any change notifies the monitors model (code 3).
    void applyLayoutStatus(const std::string& text);
    // An "OperatorEvent" signal with the value for the device, stamped now, raised through the main controller.
    void raiseOperatorEvent(uint64_t serverId, int32_t deviceId, const std::string& value);

    kova::TDateTime lastLayoutReport;
    // Zero: nothing pending.
    kova::TDateTime layoutChangedAt;
    bool layoutReportForced = false;

private:
    TCtrlMainViewer& viewer_;
    // The servers that took the report being sent; only compared, never used (one may be gone).
    std::vector<vms_common::kova_core_client::TKovaServer*> reportedTo_;
    // Read through layoutStatusText(), which builds a text still queued first.
    std::string layoutStatusText_;
    // A change was reported and its text is not built yet; a build is queued on the event loop.
    bool layoutStatusQueued_ = false;
    // Released first in the destructor: functions posted earlier find it expired and do nothing.
    std::shared_ptr<char> alive_;
};
