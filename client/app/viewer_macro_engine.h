// The client's macro engine as the main controller and the dispatcher reach it: its macro thread, the client
// macro actions and the macro viewers. The engine itself comes with the macro execution; UI thread only.
#pragma once

#include <functional>
#include <string>

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core {
class TAction;
class TSignal;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
struct ApiActionSource;
class IMacroApiClient;
class TCtrlUserServerConnection;
}  // namespace vms_common::kova_core_client
class CtrlServers;
class TCtrlMainAdmin;
class TCtrlMainViewer;
class MonitorsCtrl;

class ViewerMacroEngine {
public:
    virtual ~ViewerMacroEngine() = default;
    // Ends the macro thread and clears its queue.
    virtual void stop() = 0;
    // An action received over the command API or the user-server link; false when it was refused (the
    // queue of the command API's actions is full).
    virtual bool executeApiAction(const vms_common::kova_core::TAction& action) = 0;
    // An action of one command-API connection: it runs in the connection's own macro and counts against its
    // account; false when it was refused.
    virtual bool executeConnectionAction(const vms_common::kova_core::TAction& action,
                                         const vms_common::kova_core_client::ApiActionSource& source) = 0;
    // Where an action's outcome goes back to the command-API peer whose macro ("API:<connection>") queued
    // it (an export refused); nothing by default.
    virtual void setPeerAnswer(std::function<void(const std::string& macroName, const std::string& text)> /*answer*/) {}
    // The connection closed: what it queued in its macro (and its open sequences) is dropped.
    virtual void dropConnectionActions(const vms_common::kova_core_client::ApiActionSource& source) = 0;
    // Deactivated, it stops reacting and drops its pending actions.
    virtual void setActive(bool active) = 0;
    // The 200 ms step.
    virtual void periodicStep(const kova::TDateTime& now) = 0;
    // A button panel was pressed: the viewer macro of that name runs, once (the press's "UserButtonClick"
    // signal already runs a macro that waits for it).
    virtual void executeMacro(const std::string& macroName) = 0;
    // A signal for the macro thread (a copy is queued).
    virtual void queueSignal(const vms_common::kova_core::TSignal& signal) = 0;
    // The monitors the client macro actions drive (with the controllers of setViewerParts), and the link
    // the macros go through (not owned; each may be null).
    virtual void init(MonitorsCtrl* monitors, vms_common::kova_core_client::TCtrlUserServerConnection* userServer) = 0;
    // Raises the keyboard function-key signal "PTZ.Keyboard.Key=F%d" for key n.
    virtual void keyboardFunctionKey(int key) = 0;
    // Before init: the live and setup modes' controllers the macro actions drive and the receiver of the
    // viewer macro list that feeds the engine (not owned; each may be null). By default ignored.
    virtual void setViewerParts(TCtrlMainViewer* /*viewer*/, TCtrlMainAdmin* /*admin*/, CtrlServers* /*servers*/,
                                vms_common::kova_core_client::IMacroApiClient* /*macroApi*/)
    {
    }
};
