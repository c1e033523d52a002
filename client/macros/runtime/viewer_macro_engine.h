// Runs the viewer macros: the macros the user server keeps for the operator and this client executes. A
// macro thread ("ViewerMacroThread") matches signals against them; the client macro action handler
// performs their actions on the viewer. Single actions from outside (the command API, the user-server
// link, the viewer) run under the macro name "API" once their sequence is complete.
//
//   ViewerMacroEngine engine;                 // the thread starts with its first signal
//   engine.init(controllers);                 // adds the macro list and itself, binds the handler
//   engine.setMacros(listFromUserServer);     // UI thread, after every change of the list
//   engine.raiseKeyboardSignal(12);           // "PTZ.Keyboard.Key=F12"
//   engine.executeMacro("Lobby.Door");        // a button panel's macro, by its name
//   engine.executeApiAction(action);          // any thread
//   ...every 200 ms: engine.tick();
//   engine.stop();
//
// A changed active flag reaches the user server as object message 120 with a ViewerMacroProperty.
// Threads: executeApiAction from any thread; everything else on the UI thread. The macro list is the only
// way other threads reach the macros: it is changed under its write lock, read under its read lock.
#pragma once

#include "client/macros/runtime/api_action_sequences.h"
#include "client/macros/runtime/client_macro_action_handler.h"
#include "client/macros/runtime/client_macro_controllers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::kova_core {
class TMacroThread;
class TSignal;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class MacroViewer;
}

namespace client_macros {

// The payload of object message 120: a property of a viewer macro to store for the user.
struct ViewerMacroProperty {
    int32_t macroId = 0;
    std::string name;
    std::string value;
};
constexpr int kViewerMacroPropertyMessage = 120;

class ViewerMacroEngine {
public:
    ViewerMacroEngine();
    ~ViewerMacroEngine();
    ViewerMacroEngine(const ViewerMacroEngine&) = delete;
    ViewerMacroEngine& operator=(const ViewerMacroEngine&) = delete;

    // Once every controller exists: the bundle gets the macro list and this engine, the handler is bound,
    // the thread matches against the list.
    void init(VexorClientControllers controllers);
    // Ends the thread, then unbinds the handler.
    void stop();
    // Off: the thread refuses every signal and the queued client actions are dropped.
    void setActive(bool active);
    bool isActive() const;
    // The 200 ms tick: a wait that ran out, or whose macro was terminated, ends.
    void tick();
    // "OperatorEvent" with the value "PTZ.Keyboard.Key=F<key>" for the macro thread.
    void raiseKeyboardSignal(int key);
    // The signal goes to the macro thread, which owns it from here on (deleted at once when refused).
    void addSignal(std::unique_ptr<vms_common::kova_core::TSignal> signal);
    // Runs the viewer macro of that name (ignoring case) at once, whatever its signals: the signal
    // "MacroExecute" with the name goes to the macro thread. A macro that waits for the signal unlessSignal
    // with the same value (the user button a press also signals) is left to that signal, so that one press
    // runs it once. False, and nothing raised, when no active macro has that name or it is left to the signal.
    bool executeMacro(const std::string& name, const std::string& unlessSignal = std::string());
    // The first macro of exactly that name gets a terminate request; false when there is none.
    bool terminateMacro(const std::string& name);
    // The first macro of exactly that name gets the flag, and message 120 tells the user server; false,
    // and nothing posted, when there is none.
    bool setMacroActive(const std::string& name, bool active);
    // Replaces the viewer macros; each runs its actions through the handler.
    void setMacros(const std::vector<vms_common::kova_core_client::MacroViewer>& macros);
    // Any thread: an action from outside, queued under "API" once its sequence is complete. False when its
    // run was refused (the queue of "API" is full).
    bool executeApiAction(const vms_common::kova_core::TAction& action);
    // The same for one command-API connection: its sequences and its macro (macroName, "API:<connection>")
    // are its own, so that its "wait" holds back only its own actions, and what it queues counts against
    // the account's bytes. False when its run was refused (its queue or the account's bytes are full).
    bool executeApiAction(const vms_common::kova_core::TAction& action, const std::string& macroName,
                          const std::string& account);

    // Any thread: the connection's macro (macroName, "API:<connection>") is closed for good: its open
    // sequences, its waiting actions and its wait go, and so does what they held of the account's bytes.
    // The number of actions dropped.
    size_t dropConnectionActions(const std::string& macroName);

    ClientMacroActionHandler& actionHandler() { return actionHandler_; }
    vms_common::kova_core::TMacroThread& thread() { return *thread_; }
    MacroList& macroList() { return macroList_; }
    ApiActionSequences& apiSequences() { return apiSequences_; }

private:
    // Destroyed in reverse: the thread first (it reads the list), then the list, the sequences, the
    // macros and the handler.
    ClientMacroActionHandler actionHandler_;
    // Changed on the UI thread only, while macroList_ does not point into it or under its write lock.
    std::vector<std::unique_ptr<vms_common::kova_core_client::MacroViewer>> macros_;
    ApiActionSequences apiSequences_;
    MacroList macroList_{false};
    std::unique_ptr<vms_common::kova_core::TMacroThread> thread_;
};

}  // namespace client_macros
