/*
 * Owns the viewer macros and lets a macro thread match signals against them. The macros live in
 * macros_, while the thread sees them through a locked list of bare pointers, so each replacement
 * has to keep the two in step. Requests to run a macro by name and keyboard keys become signals
 * for the thread; actions from outside bypass it and go through the sequence collector straight to
 * the action handler's queue. init has to come before the first signal, as it gives the thread its
 * list and binds the handler.
 */
#include "client/macros/runtime/viewer_macro_engine.h"

#include "common/base/lists/typed_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/thread/macro_thread.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/logger/logger_text.h"
#include "common/system/messages/message_poster.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace client_macros {

using vms_common::kova_core::OwnedSignal;
using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacroThread;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::MacroViewer;

ViewerMacroEngine::ViewerMacroEngine() : thread_(std::make_unique<TMacroThread>(false))
{
    thread_->setThreadName("ViewerMacroThread");
}

ViewerMacroEngine::~ViewerMacroEngine()
{
    // The thread reads the list and the macros: it goes first.
    thread_.reset();
    kova::TWriteLocker writer(*macroList_.lock);
    // The list points into macros_, which is destroyed later as a member; emptied here, it never
    // holds a pointer to a deleted macro.
    macroList_.Clear();
}

void ViewerMacroEngine::init(VexorClientControllers controllers)
{
    // The bundle is a by-value parameter, so these entries do not appear in the caller's copy.
    controllers.macros = &macroList_;
    controllers.macroEngine = this;
    actionHandler_.init(controllers);
    thread_->macroList = &macroList_;
}

void ViewerMacroEngine::stop()
{
    // The thread's macros act through the handler, so the thread ends before the handler is
    // unbound.
    thread_->Stop();
    actionHandler_.deinit();
}

void ViewerMacroEngine::setActive(bool active)
{
    // Signals are shut off before the queue is cleared, so that no newly signalled macro fills it
    // again. The thread's flag is the only record of the state; isActive reads it back inverted.
    thread_->signalsDisabled = !active;
    if (!active) {
        actionHandler_.clearQueue();
    }
}

bool ViewerMacroEngine::isActive() const
{
    return !thread_->signalsDisabled;
}

void ViewerMacroEngine::tick()
{
    actionHandler_.checkWaitingMacros();
}

void ViewerMacroEngine::addSignal(std::unique_ptr<TSignal> signal)
{
    // A refused signal stays with the caller's handle and is deleted here.
    OwnedSignal owned(signal.release());
    thread_->AddSignal(std::move(owned));
}

void ViewerMacroEngine::raiseKeyboardSignal(int key)
{
    auto signal = std::make_unique<TSignal>("OperatorEvent");
    // The fixed text takes 18 characters, a 32-bit int at most 11 and the terminator 1: 30 in all,
    // so 40 holds any key number.
    char value[40];
    std::snprintf(value, sizeof value, "PTZ.Keyboard.Key=F%d", key);
    signal->setValue(value);
    signal->markTriggered(kova::TDateTime::nowUtc());
    addSignal(std::move(signal));
}

bool ViewerMacroEngine::executeMacro(const std::string& name, const std::string& unlessSignal)
{
    {
        // One read lock covers the search and the look at the expected signals, since setMacros
        // could otherwise delete the macro in between. It is released before the signal is raised.
        kova::TReadLocker reader(*macroList_.lock);
        // Inactive macros are passed over, so an active "door" is found even behind an inactive
        // "Door".
        const auto named = std::find_if(macros_.begin(), macros_.end(), [&name](const auto& macro) {
            return macro->active && kova::sameText(macro->name, name);
        });
        if (named == macros_.end()) {
            vms_common::logger::Logger::instance().infof("MACRO: no active viewer macro '%s' to execute", name.c_str());
            return false;
        }
        // For a macro "Lobby.Door", an expected signal whose text is unlessSignal and whose value
        // is "Lobby.Door" means that signal will start it; false is then no failure.
        if (!unlessSignal.empty()) {
            MacroViewer& macro = **named;
            kova::TReadLocker expectedLock(*macro.expectedSignals.lock);
            for (const TSignal* expected : macro.expectedSignals) {
                if (expected != nullptr && expected->text == unlessSignal && expected->getValue() == name) {
                    return false;
                }
            }
        }
    }
    auto signal = std::make_unique<TSignal>("MacroExecute");
    signal->setValue(name);
    signal->markTriggered(kova::TDateTime::nowUtc());
    addSignal(std::move(signal));
    return true;
}

bool ViewerMacroEngine::terminateMacro(const std::string& name)
{
    // Unlike executeMacro, the match here is exact in case and takes inactive macros too.
    kova::TWriteLocker writer(*macroList_.lock);
    for (const auto& macro : macros_) {
        if (macro->name == name) {
            // Only a request: a macro held in a wait is let go by the next tick.
            macro->setStopRequested(true);
            return true;
        }
    }
    return false;
}

bool ViewerMacroEngine::setMacroActive(const std::string& name, bool active)
{
    // The id is taken out under the lock, so the record is built and posted without it.
    int32_t id = 0;
    {
        kova::TWriteLocker writer(*macroList_.lock);
        MacroViewer* found = nullptr;
        for (const auto& macro : macros_) {
            if (macro->name == name) {
                found = macro.get();
                break;
            }
        }
        if (!found) {
            return false;
        }
        // The local flag changes at once, without waiting for the server. The message goes out
        // even if the flag already had this value.
        found->active = active;
        id = found->id;
    }
    auto record = std::make_shared<ViewerMacroProperty>();
    record->macroId = id;
    record->name = "active";
    record->value = active ? "true" : "false";
    postObject(kViewerMacroPropertyMessage, record);
    return true;
}

void ViewerMacroEngine::setMacros(const std::vector<MacroViewer>& macros)
{
    {
        // The list is emptied under one lock and filled under a second, so the copying in between
        // holds up no reader. A lookup during that gap finds no macro.
        kova::TWriteLocker writer(*macroList_.lock);
        macroList_.Clear();
    }
    // Nothing points into the old macros any more: the thread reaches them only through the list.
    std::vector<std::unique_ptr<MacroViewer>> fresh;
    fresh.reserve(macros.size());
    for (const MacroViewer& macro : macros) {
        // Each copy has its own heap object, so the pointers in the list stay valid when the
        // vectors are swapped.
        fresh.push_back(std::make_unique<MacroViewer>(macro));
        fresh.back()->actionHandler = &actionHandler_;
    }
    kova::TWriteLocker writer(*macroList_.lock);
    // From here fresh holds the old macros, which nothing in the list refers to.
    macros_.swap(fresh);
    for (const auto& macro : macros_) {
        macroList_.Add(macro.get());
    }
    // The old macros go after the list holds the new ones (still under the lock: no reader sees them).
    fresh.clear();
}

bool ViewerMacroEngine::executeApiAction(const TAction& action)
{
    // Callers of this form share the name "API", and with it one queue and one wait.
    return executeApiAction(action, "API", std::string());
}

bool ViewerMacroEngine::executeApiAction(const TAction& action, const std::string& macroName,
                                         const std::string& account)
{
    // An action that only extends an open sequence counts as taken; false comes solely from a
    // refused queueing.
    bool taken = true;
    // The callers are the command API's and the link's threads: nothing may escape into them.
    vms_common::logger::guardedCall("ViewerMacroEngine::executeApiAction", [&] {
        if (actionHandler_.writesLine("API")) {
            vms_common::logger::Logger::instance().infof("MACRO: API action '%s' with value '%s' received",
                                                         vms_common::logger::outsideValue(action.text).c_str(),
                                                         vms_common::logger::outsideValue(action.valueText()).c_str());
        }
        // Empty while the sequence is still open; the action that completes it brings the whole
        // run, which is queued in one call.
        std::vector<TAction> ready = apiSequences_.add(action, macroName, account);
        if (ready.empty()) {
            return;
        }
        // The list only points into ready, so ready must neither grow nor go away while the list
        // is in use.
        kova::TypedList<TAction*> list(false);
        for (TAction& each : ready) {
            list.Add(&each);
        }
        taken = actionHandler_.queueMacroActions(macroName, 0, list, {}, false, {}, account);
    });
    return taken;
}

size_t ViewerMacroEngine::dropConnectionActions(const std::string& macroName)
{
    // Counts both places an action can wait: 2 in open sequences and 3 in the queue give 5.
    const size_t dropped = apiSequences_.dropSource(macroName) + actionHandler_.dropMacroActions(macroName);
    if (dropped > 0) {
        vms_common::logger::Logger::instance().infof("MACRO: %zu actions of macro '%s' dropped, its connection closed",
                                                     dropped, macroName.c_str());
    }
    return dropped;
}

}  // namespace client_macros
