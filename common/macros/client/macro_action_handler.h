// Client macros do not run their actions on the macro thread: a MacroViewer hands every action of a run to
// its MacroActionHandler, which keeps them in a pending list and has its execute run on the UI thread.
// The client's subclass performs the actions there; the base only discards them.
//
//   class Performer : public MacroActionHandler {
//       void execute() override { ... take the oldest entry under mutex, perform it outside ... }
//   };
//   Performer handler;
//   MacroViewer macro;                      // loaded from ini text, then
//   macro.actionHandler = &handler;         // set by the owner of the macro list
//   ...                                     // the macro thread runs the macro: handler.pending fills up,
//                                           // and one call of handler.execute is posted to the UI thread
//   handler.queueMacroActions("API", 0, actions, {}, false);   // command-API actions, never suspended
//
// The pending list is bounded per macro name: a run that would bring a macro's waiting actions beyond
// kMaxPendingPerMacro is refused whole (a run is always taken while none of its macro waits), with one log
// line a second at most; so actions that keep coming while they cannot run (the command API's, while a box
// is open) hold a bounded queue. Actions from outside also name the account they came from, and the bytes
// an account's actions hold while they wait are bounded by kMaxPendingBytesPerAccount: a peer with several
// connections, each queueing under a macro of its own, holds no more than one.
//
// Lock order: mutex, then the main-thread call list (queueMacroActions posts while holding mutex).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::logger {
class LogRateLimit;
}

namespace vms_common::kova_core_client {

class MacroActionHandler;

// A client macro: its runs go to the action handler as a whole, from the first action.
class MacroViewer : public kova_core::TMacro {
public:
    MacroViewer() = default;
    // A client macro with the settings, signals and actions of a loaded macro; no handler yet.
    explicit MacroViewer(const kova_core::TMacro& loaded);
    MacroViewer(const MacroViewer& other);
    MacroViewer& operator=(const MacroViewer& other);
    ~MacroViewer() override;

    // Called on the macro thread with the read lock of actions held. Ignores startIndex: a client macro
    // always hands over its whole action list, each action with the run's chain and this macro's name.
    // Does nothing without a handler.
    void execute(int startIndex) override;

    // Where the actions go; not owned. Null in freshly loaded copies until the owner sets it.
    MacroActionHandler* actionHandler = nullptr;
};

// One queued action with the context of the run that produced it.
struct PendingMacroAction {
    PendingMacroAction(std::string macroName, int32_t macroId, const kova_core::TAction& action,
                       std::map<std::string, std::string> eventParameters);

    std::string macroName;  // "API", or "API:<connection>" for actions of the command API
    int32_t macroId = 0;
    kova_core::TAction action;
    std::map<std::string, std::string> eventParameters;
    // The account of an action from outside (empty for the viewer's own) and what the action holds.
    std::string account;
    std::size_t bytes = 0;
    // The last action of one run: after a failed action the performer skips up to and including it.
    bool lastOfRun = false;
};

// What the subclass's "wait" action writes for a suspended macro.
struct MacroSuspension {
    int32_t waitTime = 0;
    kova::TDateTime time;
    std::string text;
};

// About what an action holds in memory: its texts and parameters.
std::size_t macroActionBytes(const kova_core::TAction& action);

class MacroActionHandler {
public:
    static constexpr std::size_t kMaxPendingPerMacro = 1024;
    static constexpr std::size_t kMaxPendingBytesPerAccount = 8u * 1024u * 1024u;

    MacroActionHandler();
    virtual ~MacroActionHandler() = 0;
    MacroActionHandler(const MacroActionHandler&) = delete;
    MacroActionHandler& operator=(const MacroActionHandler&) = delete;

    // Any thread; the caller keeps the list from changing (a macro's run holds its read lock, which is not
    // taken again here: a second read lock could wait behind a queued writer). Appends a copy of every
    // action with a copy of the event parameters, marks the last one lastOfRun, and posts one call of
    // execute to the UI thread, also for an empty list. With checkSuspended, a run of a macro whose exact
    // name is suspended is dropped with a debug line and nothing is posted. Every queued copy carries
    // macroChain (the macros of the run's chain, the running macro last; empty for actions from outside), so
    // that what its actions start is checked against that chain. False, nothing queued or posted, for a
    // dropped run and for one beyond the macro's bound, or (with an account) beyond the account's bytes;
    // a run is always taken while nothing of its macro or account waits. An allocation failure propagates;
    // the mutex is released.
    bool queueMacroActions(const std::string& macroName, int32_t macroId,
                           const kova::TypedList<kova_core::TAction*>& actions,
                           const std::map<std::string, std::string>& eventParameters, bool checkSuspended,
                           const std::vector<std::string>& macroChain = {}, const std::string& account = {});

    // Any thread: the macro's waiting actions and its suspension go, and with them what they held of their
    // account's bytes; the number of actions dropped. For a source that is gone (a closed command-API
    // connection), whose queued actions must not go on steering the client.
    std::size_t dropMacroActions(const std::string& macroName);

    // UI thread. The base discards every pending entry without performing it.
    virtual void execute();

    // Guarded by mutex.
    std::deque<std::unique_ptr<PendingMacroAction>> pending;
    kova::TMutex mutex;
    // Names compare exactly. Guarded by mutex; filled and emptied by the subclass.
    std::map<std::string, MacroSuspension> suspended;

private:
    // The lines of refused runs, one a second.
    std::unique_ptr<vms_common::logger::LogRateLimit> refusedLog_;
};

}  // namespace vms_common::kova_core_client
