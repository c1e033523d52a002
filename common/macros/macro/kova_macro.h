// One automation rule: when its expected signals occur (all of them, or any one of them, within a time
// window), the macro performs its actions in order. Server actions are copied, completed with the details
// of the triggering signal and handed to the action sink; plug-in actions are copied, completed and run on
// the spot; every other action runs through its own executor. A "Wait" action suspends the macro until
// the macro thread's resume check finds its time has passed.
//
//   TMacro macro;
//   macro.conditionAnd = true;
//   macro.timeout = 10;                                   // signal window and re-trigger guard, seconds
//   { kova::TWriteLocker w(*macro.expectedSignals.lock); macro.expectedSignals.Add(new TSignal("AlarmInput1")); }
//   macro.actionSink = [&](TAction* action) { link.send(*action); };
//   macro.processSignal(incoming);                        // on the macro thread only
//   macro.evaluate();                                     // fires when the condition holds
//
// Only the macro thread (and code running inside execute: the sink and the executors) touches the event
// parameters, the wait state and currentIndex; stopRequested may be set from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {

class TAction;
class TSignal;

class TMacro {
public:
    using ActionSink = std::function<void(TAction*)>;
    using Clock = std::function<kova::TDateTime()>;

    TMacro();
    // Settings, the sink, the clock and deep copies of the signals and actions; the run state
    // (event parameters, last trigger, wait start and action, current index, continueNow) stays new.
    TMacro(const TMacro& other);
    // As the copy constructor. Replacing the action list ends a wait: waiting false, no wait action,
    // so nothing keeps pointing into the old list.
    TMacro& operator=(const TMacro& other);
    // As a copy, then the source is left with its settings zero, its name and sink empty and both
    // lists cleared.
    TMacro(TMacro&& other) noexcept;
    TMacro& operator=(TMacro&& other) noexcept;
    virtual ~TMacro();

    // Records a triggered incoming signal on every expected signal it matches, with its details in
    // eventParameters.
    void processSignal(const TSignal& incoming);
    // Whether the incoming signal is one of the expected signals (triggered or not).
    bool expects(const TSignal& incoming) const;
    // Fires the macro when it is active, its condition holds and the re-trigger guard lets it; then
    // resets every expected signal. The run continues chain (empty: a chain of its own), the chain of the
    // macros whose actions raised the signal that completed the condition.
    void evaluate(const std::vector<std::string>& chain = {});
    // Runs the macro from its first action regardless of its signals.
    void runNow();
    // Performs the actions from startIndex on; the caller holds the read lock of actions.
    virtual void execute(int startIndex);
    // The executor of a "Wait" action: the macro waits from now on.
    void startWait(TAction* action);
    // Ends a wait whose time has passed, or at once after continueNow, and goes on with the next action.
    void resumeIfDue();
    // True also ends a wait at the next resume check.
    void setStopRequested(bool stop);
    // Replaces the placeholders of every parameter of the action by the event parameters, except the
    // URL ("value") and "Body" of the webhook kinds (GET, POST, PUT, UPDATE, DELETE in any case), which
    // the webhook fills safely; every parameter has type "string" afterwards.
    void fillPlaceholders(TAction& action);

    std::string name;
    // Seconds: the window within which the signals must have occurred, and the shortest time between
    // two firings; 0 turns both off, negative never fires.
    int32_t timeout = 0;
    bool conditionAnd = false;
    // Owning, each with its own reader/writer lock. (Qt reserves the word "signals" for itself.)
    kova::TSharedSafeTypedList<TSignal*> expectedSignals;
    kova::TSharedSafeTypedList<TAction*> actions;
    int32_t profileId = 1;
    // The details of the signals matched since the macro last ran; emptied at the end of execute.
    std::map<std::string, std::string> eventParameters;
    int32_t id = 0;
    bool active = false;
    bool valid = false;
    kova::TDateTime lastTrigger;
    bool waiting = false;
    kova::TDateTime waitStart;
    // An entry of actions; not owned.
    TAction* waitAction = nullptr;
    ActionSink actionSink;
    int32_t currentIndex = -1;
    int32_t macroTimeout = 0;
    std::atomic<bool> continueNow{false};
    std::atomic<bool> stopRequested{false};
    uint8_t tag[16] = {};
    std::vector<std::string> placeholderNames;
    // The macros whose actions started this run, outermost first (empty for a run that a server, a device,
    // the operator or a timer started); the actions it hands on carry it with this macro's name added, so
    // that a macro already running in the chain is not started again by it.
    std::vector<std::string> runChain;
    // The current UTC time; tests replace it so that waits and windows need no sleeping.
    Clock nowUtc;

private:
    void copySettingsFrom(const TMacro& other);
    void setPluginNotificationParameters();
    void sendToServer(const TAction& action);
    void runPluginAction(TAction& copy);
};

}  // namespace vms_common::kova_core
