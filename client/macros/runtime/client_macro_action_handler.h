// Performs, inside the viewer, the actions of the viewer macros and of the command API. Each action names
// an operation by text; the handler keeps a table of operations keyed by the lower-case name. A name in
// the table runs on the viewer's controllers, a name that contains "plugin" goes to the plug-in operation,
// and every other action is forwarded to the recording servers.
//
//   ClientMacroActionHandler handler;           // table complete, no controller yet
//   handler.init(controllers);                  // all twelve set; callbacks installed on the exporter
//   handler.queueMacroActions("API", 0, actions, {}, false);   // any thread; execute runs on the UI thread
//   ...every 200 ms: handler.checkWaitingMacros();
//   handler.deinit();                           // controllers null, callbacks empty
//
// One line per action is logged, beginning "MACRO: "; for the command API's actions (macro "API", which
// come from outside at any rate) the first kApiLinesPerMinute lines a minute, then one line a minute
// counting the others. After a failed action the rest of that run is skipped. A "wait" action holds back the rest of its macro (other macros go on) until the tick releases
// it or the macro is terminated; while it waits, new runs of that macro are refused. Its value is a number
// of seconds, at most kLongestWaitSeconds (kLongestApiWaitSeconds for the command API's macros, "API" and
// each connection's "API:<connection>", whose actions run apart from each other's).
//
// UI thread, except the base's queuing. Lock order: the macro list's lock before the queue mutex. The
// operations run outside the queue mutex; the four that open modal boxes and dialogs run nested event
// loops, in which a posted execute may run nested (each execute keeps its own skip flag). At most one such
// box is open at a time: another one asked for meanwhile is not shown (logged). Inside a box's loop only
// the viewer macros' actions run; an action of the command API ("API") and those queued after it wait
// until the box has closed.
#pragma once

#include "client/macros/runtime/client_macro_controllers.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/system/datetime/date_time.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vms_common::action_webhook {
class WebHook;
}
namespace vms_common::kova_core_client {
class TDeviceViewer;
}
namespace vms_common::logger {
class LogRateLimit;
}

namespace client_macros {

class ClientMacroActionHandler : public vms_common::kova_core_client::MacroActionHandler {
public:
    using PendingMacroAction = vms_common::kova_core_client::PendingMacroAction;
    using Operation = std::function<bool(PendingMacroAction&)>;
    static constexpr std::size_t kApiLinesPerMinute = 300;
    static constexpr uint32_t kLongestWaitSeconds = 24u * 60u * 60u;
    static constexpr uint32_t kLongestApiWaitSeconds = 5u * 60u;

    ClientMacroActionHandler();
    ~ClientMacroActionHandler() override;

    // Copies the twelve pointers and installs the exporter's three callbacks.
    void init(const VexorClientControllers& controllers);
    // Empties the waiting entries and the callbacks init installed; every controller pointer becomes null.
    void deinit();

    // Works off the queue. UI thread.
    void execute() override;
    // Drops every queued action.
    void clearQueue();
    // Whether a line about an action of the macro is written (always, but for the command API's beyond its
    // lines of the minute; a minute's count held back is written first). Any thread.
    bool writesLine(const std::string& macroName) const;
    // The 200 ms tick: releases at most one waiting macro whose time is up or whose termination is pending.
    void checkWaitingMacros();

    // Each macro of that name (ignoring case) fills its placeholders in the action's parameters with the
    // event parameters. Web-request URLs and bodies are left to the web-request sender, which encodes what
    // it puts in.
    void applyMacroVariables(const std::string& macroName, vms_common::kova_core::TAction& action,
                             const std::map<std::string, std::string>& eventParameters);
    // To the server the action's server id names, or to every server for id 0; nothing without servers.
    void sendToServers(PendingMacroAction& item);
    // The id of the server whose host is the servers' current host; 0 when none.
    uint64_t currentServerId();

    // ---- Viewer signals: a copy of the catalogue's signal goes to the macro thread (nothing when the
    // catalogue has no signal of that name or the handler is not bound).
    // "RegionClick", "UserButtonClick", "MapPolygonClick", "layoutChangedTo".
    void raiseTextSignal(const std::string& name, const std::string& text);
    // "DeviceSelected", "DeviceDeselected".
    void raiseDeviceSignal(const std::string& name,
                           const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    // The devicetype text of a camera brand id.
    static const char* deviceTypeOfBrand(int brandId);

    // ---- The exporter's three callbacks
    void sendExportAction(const vms_common::kova_core::TAction& action);
    void tagVideoFromExport(const vms_common::kova_core::TAction& action);
    void sendExportEvent(const std::string& text);

    const VexorClientControllers& controllers() const { return controllers_; }
    size_t operationCount() const { return actions_.size(); }
    bool hasOperation(const std::string& lowerCaseName) const { return actions_.count(lowerCaseName) != 0; }

    // The reply text to the command-API peer whose connection's macro ("API:<connection>") queued an
    // action; set by the owner, which reaches the command API. Empty: no peer is told. UI thread.
    std::function<void(const std::string& macroName, const std::string& text)> answerPeer;

    // ---- Replaceable by tests
    // The current UTC time.
    std::function<kova::TDateTime()> nowUtc;
    // Plays a sound the sound file list holds; false for any other name.
    std::function<bool(const std::string& name)> playSound;

private:
    // Registers the operations of one group.
    void registerViewOperations();
    void registerDeviceOperations();
    void registerOperation(const std::string& name, Operation operation);

    // The first queued item of a macro that does not wait, taken out of the queue; null when none, and
    // while a box is open also when that item is the command API's.
    std::unique_ptr<PendingMacroAction> takeNextAction();
    // Under the macro list's write lock: whether a macro of that name has a pending termination; its queued
    // items are removed and the request cleared.
    bool takeTermination(const std::string& macroName);
    // Runs one item; false when it failed.
    bool runItem(PendingMacroAction& item);

    // Operations shared by several names.
    bool waitOperation(PendingMacroAction& item);
    bool tagVideo(PendingMacroAction& item);
    bool pluginFunction(PendingMacroAction& item);
    bool showMessageBox(PendingMacroAction& item);
    bool triggerSignal(PendingMacroAction& item);
    bool webRequest(PendingMacroAction& item);
    // Sends under the servers' read lock: to every server, or to the one of that id.
    void sendUnderLock(vms_common::kova_core::TAction& action, bool everyServer, uint64_t serverId);

    // True, with a log line, while one of the boxes and dialogs the actions open is open.
    bool dialogAlreadyOpen(const PendingMacroAction& item) const;

    // Sets the flag for its lifetime.
    class DialogScope {
    public:
        explicit DialogScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~DialogScope() { flag_ = false; }
        DialogScope(const DialogScope&) = delete;
        DialogScope& operator=(const DialogScope&) = delete;

    private:
        bool& flag_;
    };

    std::map<std::string, Operation> actions_;
    VexorClientControllers controllers_;
    std::unique_ptr<vms_common::action_webhook::WebHook> webHook_;
    // True while a box or dialog of an action is open ("showmessagebox", "showsystemwarningdialog",
    // "showexportimagedialog", "showbookmarkdialog"): at most one is open at a time, and the actions of the
    // command API wait until it has closed instead of running inside its event loop.
    bool dialogOpen_ = false;
    std::unique_ptr<vms_common::logger::LogRateLimit> apiLines_;
};

}  // namespace client_macros
