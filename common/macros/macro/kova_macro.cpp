/*
 * Decides when a macro fires and runs its actions in order. processSignal marks the expected
 * signals that match and fills eventParameters; evaluate tests the marks against the condition and
 * the time window, runs the list through execute and then resets the signals. execute sends an
 * action to the sink, runs it here, or runs a filled copy for a plugin. A wait ends the loop and
 * leaves currentIndex behind, from which resumeIfDue carries on. execute takes no lock itself: its
 * callers hold the read lock of actions.
 */
#include "common/macros/macro/kova_macro.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "common/base/strings/macro_variables.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/functions/model_functions.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

// Date values count in days, so a difference times this gives seconds.
constexpr double kSecondsPerDay = 86400.0;

// A whole decimal text of the type; 0 for anything else.
template <typename Number>
Number macroWholeNumber(const std::string& text)
{
    // "30" gives 30, while "", " 30", "30s" and a number too large for the type give 0. "-5" is -5
    // for a signed type and 0 for an unsigned one.
    Number value = 0;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, value);
    return (error == std::errc() && next == end) ? value : 0;
}

// Clones each item, so that two macros do not share a signal or an action. Null slots are copied
// as null, which keeps the indexes equal. The lists must differ, since the target is cleared
// before the source is read.
template <typename T>
void macroDeepCopy(kova::TSharedSafeTypedList<T*>& target, const kova::TSharedSafeTypedList<T*>& source)
{
    kova::TWriteLocker writer(*target.lock);
    target.Clear();
    kova::TReadLocker reader(*source.lock);
    for (T* item : source) {
        target.Add(item ? new T(*item) : nullptr);
    }
}

}  // namespace

TMacro::TMacro()
    : expectedSignals(true), actions(true), placeholderNames{"EventId",  "EventName",  "EventValue", "extravalue",
                                                             "ServerId", "ServerName", "DeviceId",   "DeviceName"},
      nowUtc([] { return kova::TDateTime::nowUtc(); })
{
}

TMacro::TMacro(const TMacro& other) : TMacro()
{
    copySettingsFrom(other);
}

TMacro& TMacro::operator=(const TMacro& other)
{
    if (this != &other) {
        copySettingsFrom(other);
        // The action list has just been replaced, so waitAction would point at an action no longer
        // in it, and the copied waiting flag belongs to the other macro's run.
        waiting = false;
        waitAction = nullptr;
    }
    return *this;
}

// Copies first and then empties the source under its own locks. Going through the copy ties the
// "Wait" executors to the new object, and the source keeps its lists and locks, so it can be
// assigned to again.
TMacro::TMacro(TMacro&& other) noexcept : TMacro(static_cast<const TMacro&>(other))
{
    other.id = 0;
    other.name.clear();
    other.timeout = 0;
    other.profileId = 0;
    other.conditionAnd = false;
    other.active = false;
    other.valid = false;
    other.waiting = false;
    other.waitAction = nullptr;
    other.actionSink = nullptr;
    other.macroTimeout = 0;
    other.stopRequested = false;
    std::memset(other.tag, 0, sizeof other.tag);
    {
        kova::TWriteLocker writer(*other.expectedSignals.lock);
        other.expectedSignals.Clear();
    }
    kova::TWriteLocker writer(*other.actions.lock);
    other.actions.Clear();
}

TMacro& TMacro::operator=(TMacro&& other) noexcept
{
    if (this != &other) {
        *this = static_cast<const TMacro&>(other);
        // Built only for its side effect: the move constructor empties other, and the temporary
        // ends with the block. Without the self check above, the macro would empty itself.
        TMacro drained(std::move(other));
    }
    return *this;
}

TMacro::~TMacro() = default;

void TMacro::copySettingsFrom(const TMacro& other)
{
    id = other.id;
    name = other.name;
    timeout = other.timeout;
    profileId = other.profileId;
    conditionAnd = other.conditionAnd;
    active = other.active;
    valid = other.valid;
    waiting = other.waiting;
    actionSink = other.actionSink;
    macroTimeout = other.macroTimeout;
    stopRequested = other.stopRequested.load();
    std::memcpy(tag, other.tag, sizeof tag);
    placeholderNames = other.placeholderNames;
    nowUtc = other.nowUtc;
    macroDeepCopy(expectedSignals, other.expectedSignals);
    macroDeepCopy(actions, other.actions);
    // A copied "Wait" would still suspend the macro it was copied from.
    kova::TReadLocker reader(*actions.lock);
    // Only a "Wait" that already has an executor gets a new one. It captures this, so it is valid
    // just as long as this macro.
    for (TAction* action : actions) {
        if (action && action->text == "Wait" && action->executor) {
            action->executor = [this](TAction* wait) { startWait(wait); };
        }
    }
}

void TMacro::processSignal(const TSignal& incoming)
{
    if (!incoming.triggered) {
        return;
    }
    kova::TReadLocker reader(*expectedSignals.lock);
    for (TSignal* expected : expectedSignals) {
        // The loop does not stop at the first match: one incoming signal can mark several expected
        // ones. Keys of earlier signals stay, so with two signals needed EventName is the later
        // one's, while the values under both signal names are there.
        if (!expected || !expected->matches(incoming)) {
            continue;
        }
        expected->markTriggered(incoming.timestamp);
        const std::string recordId = std::to_string(incoming.recordId);
        eventParameters["ServerId"] = std::to_string(incoming.getServerId());
        eventParameters["DeviceId"] = std::to_string(incoming.getDeviceId());
        eventParameters["signalrecordid"] = recordId;
        eventParameters["signaltimestamp"] = kova::TDateTime(incoming.timestamp).dateTimeStringMs();
        // Written before the Event names, so a signal whose text is itself "EventName" cannot
        // replace that entry for good.
        eventParameters[incoming.text] = incoming.getValue();
        eventParameters["EventId"] = recordId;
        eventParameters["EventName"] = incoming.text;
        eventParameters["EventValue"] = incoming.getValue();
        eventParameters["DeviceName"] = incoming.getString("DeviceName");
        eventParameters["ServerName"] = incoming.getString("ServerName");
        eventParameters["extravalue"] = incoming.getString("extravalue");
    }
}

// The same match as in processSignal, but nothing is marked and the triggered flag of incoming is
// not looked at.
bool TMacro::expects(const TSignal& incoming) const
{
    kova::TReadLocker reader(*expectedSignals.lock);
    for (const TSignal* expected : expectedSignals) {
        if (expected && expected->matches(incoming)) {
            return true;
        }
    }
    return false;
}

void TMacro::evaluate(const std::vector<std::string>& chain)
{
    bool condition = false;
    {
        kova::TReadLocker reader(*expectedSignals.lock);
        // Infinity stands for "no signal triggered yet"; the current time then takes its place.
        double earliest = std::numeric_limits<double>::infinity();
        for (const TSignal* expected : expectedSignals) {
            if (expected && expected->triggered && expected->timestamp < earliest) {
                earliest = expected->timestamp;
            }
        }
        if (earliest == std::numeric_limits<double>::infinity()) {
            earliest = nowUtc().value();
        }
        // "And" starts from true only with a non-empty list, so a macro without expected signals
        // does not fire through evaluate. "Or" starts from false.
        condition = conditionAnd && expectedSignals.Count() > 0;
        for (const TSignal* expected : expectedSignals) {
            bool counts = expected && expected->triggered;
            // With a timeout of 10, signals 8 seconds apart both count; at 12 seconds the later
            // one does not. A timeout of 0 means no window.
            if (counts && timeout > 0) {
                counts = timeout > std::fabs(earliest - expected->timestamp) * kSecondsPerDay;
            }
            condition = conditionAnd ? (condition && counts) : (condition || counts);
        }
    }
    // The marks stay when evaluate returns here, so an "and" macro can gather its signals over
    // several calls. A negative timeout keeps it from firing.
    if (!active || !condition || timeout < 0) {
        return;
    }
    const kova::TDateTime now = nowUtc();
    // The timeout is also the least gap between two runs: with 10, a run due 4 seconds after the
    // last is put off with its marks kept. The absolute difference lets a run through when the
    // clock was set back by more than the timeout.
    if (timeout > 0 && !(std::fabs(now.value() - lastTrigger.value()) * kSecondsPerDay > timeout)) {
        return;
    }
    lastTrigger = now;
    runChain = chain;
    {
        kova::TReadLocker reader(*actions.lock);
        // A stop meant for an earlier run must not end this one. The notification parameters come
        // before execute, because the actions are run or copied there.
        stopRequested = false;
        setPluginNotificationParameters();
        execute(0);
    }
    // Reached also when the run stopped early or is waiting, so the next firing needs new signals.
    // The read lock of actions is released by now.
    kova::TWriteLocker writer(*expectedSignals.lock);
    for (TSignal* expected : expectedSignals) {
        if (expected) {
            expected->reset();
        }
    }
}

// Looks at neither active, the signals nor the timeout, and leaves lastTrigger and the marks
// alone, so the next evaluate decides as if this run had not happened.
void TMacro::runNow()
{
    kova::TReadLocker reader(*actions.lock);
    execute(0);
}

void TMacro::execute(int startIndex)
{
    if (stopRequested) {
        return;
    }
    bool goOn = true;
    for (int index = startIndex; index >= 0 && index < actions.Count(); ++index) {
        // Tested before currentIndex moves on: a "Wait" at index 2 ends the loop at index 3 with
        // currentIndex still 2, and the run resumes at 3.
        if (waiting || !goOn || stopRequested) {
            break;
        }
        currentIndex = index;
        TAction* action = actions[static_cast<size_t>(index)];
        if (!action) {
            continue;
        }
        // Found anywhere in the text. Plugin actions and "Wait" stay here even when marked as
        // server actions, and without a sink the server actions run here too.
        const bool plugin = action->text.find("plugin") != std::string::npos;
        if (actionSink && action->isServerAction && !plugin && action->text != "Wait") {
            sendToServer(*action);
        } else if (!plugin) {
            action->run();
            vms_common::logger::Logger::instance().infof("MACRO: macro '%s', action '%s' with value '%s' executed",
                                                         name.c_str(), action->text.c_str(),
                                                         action->valueText().c_str());
            goOn = action->proceed;
        } else {
            // Filling in overwrites the parameters, so the plugin gets a copy and the list keeps
            // its placeholders for the next run. Whether to go on is therefore read from the copy.
            TAction copy(*action);
            runPluginAction(copy);
            goOn = copy.proceed;
        }
    }
    eventParameters.clear();
}

void TMacro::sendToServer(const TAction& action)
{
    auto copy = std::make_unique<TAction>(action);
    // The order matters: the title below takes the filled value, and the signal texts are added
    // afterwards, so placeholders inside them are not replaced in turn.
    fillPlaceholders(*copy);
    if (copy->text == "TagVideoStart") {
        copy->setString("title", copy->valueText());
    }
    copy->setString("signaleventname", eventParameters["EventName"]);
    copy->setString("signaleventvalue", eventParameters["EventValue"]);
    copy->setString("signal", mapToText(eventParameters));
    copy->setString("macroname", name);
    copy->setParameter("macroid", "int", std::to_string(id));
    copy->macroChain = runChain;
    copy->macroChain.push_back(name);
    vms_common::logger::Logger::instance().infof("MACRO: macro '%s', send action '%s' to server", name.c_str(),
                                                 copy->text.c_str());
    // The copy is freed on return, so the sink must not keep the pointer.
    actionSink(copy.get());
}

void TMacro::runPluginAction(TAction& copy)
{
    fillPlaceholders(copy);
    // A missing or non-numeric id gives 0. Parsed as unsigned, so an id above 2147483647 keeps its
    // bits: 4294967295 becomes -1.
    copy.setSignalId(static_cast<int32_t>(macroWholeNumber<uint32_t>(eventParameters["signalrecordid"])));
    copy.setString("signaltimestamp", eventParameters["signaltimestamp"]);
    copy.run();
    vms_common::logger::Logger::instance().infof("MACRO: macro '%s', action '%s' with value '%s' executed",
                                                 name.c_str(), copy.text.c_str(), copy.valueText().c_str());
}

void TMacro::startWait(TAction* action)
{
    waitAction = action;
    waitStart = nowUtc();
    waiting = true;
    // Clears what an earlier stop request left, which would otherwise end this wait at once.
    continueNow = false;
    if (action) {
        action->proceed = true;
    }
}

void TMacro::resumeIfDue()
{
    if (!waiting) {
        return;
    }
    // The time is read from the action at each call. With "5" the run goes on once more than 5
    // seconds have passed; a text that is no whole number counts as 0. Without a wait action there
    // is nothing to wait for.
    if (waitAction && !continueNow) {
        const int64_t seconds = macroWholeNumber<int64_t>(waitAction->valueText());
        const double elapsed = nowUtc().value() - waitStart.value();
        if (!(elapsed > static_cast<double>(seconds) / kSecondsPerDay)) {
            return;
        }
    }
    continueNow = false;
    // Must be cleared before execute, whose loop would otherwise break on its first turn. A
    // further "Wait" may set it again.
    waiting = false;
    kova::TReadLocker reader(*actions.lock);
    execute(currentIndex + 1);
}

void TMacro::setStopRequested(bool stop)
{
    stopRequested = stop;
    // Lets a waiting macro finish without sitting out its time: the next resumeIfDue clears
    // waiting, and execute returns at once on stopRequested.
    if (stop) {
        continueNow = true;
    }
}

void TMacro::fillPlaceholders(TAction& action)
{
    // The webhook fills its URL and body itself, where each value can only land inside a path segment,
    // a query value or a string of the body; plain values spliced in here could change the request.
    std::string kind = action.text;
    // "POST" and "Post" count as well. The unsigned char matters, since tolower is undefined for
    // negative values.
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool webhook = kind == "get" || kind == "post" || kind == "put" || kind == "update" || kind == "delete";
    // setString writes to the action's parameters, so the loop walks a copy of them.
    const std::map<std::string, kova::NamedParameters::Parameter> snapshot = action.parameters;
    for (const auto& [parameterName, parameter] : snapshot) {
        if (webhook && (parameterName == "value" || parameterName == "Body")) {
            action.setString(parameterName, parameter.value);
        } else {
            action.setString(parameterName,
                             substituteMacroVariables(placeholderNames, parameter.value, eventParameters));
        }
    }
}

void TMacro::setPluginNotificationParameters()
{
    // Walks actions without locking; evaluate holds the read lock around this call.
    for (TAction* action : actions) {
        if (!action || action->text.find("plugin.notifications") == std::string::npos) {
            continue;
        }
        const TSignal* source = nullptr;
        {
            kova::TReadLocker reader(*expectedSignals.lock);
            for (const TSignal* expected : expectedSignals) {
                // The first signal in list order that names a server and a device wins: with a
                // triggered signal of device 0 first and one of device 5 second, the second is
                // used.
                if (expected && expected->getServerId() != 0 && expected->getDeviceId() > 0 &&
                    expected->timestamp > 0 && expected->triggered) {
                    source = expected;
                    break;
                }
            }
            // Done while the lock is held, as source points into the list.
            if (source) {
                action->setString("ServerId", std::to_string(source->getServerId()));
                action->setString("DeviceId", std::to_string(source->getDeviceId()));
                action->setString("ImageTimestamp", kova::TDateTime(source->timestamp).dateTimeStringMs());
                continue;
            }
        }
        // No signal qualified, so the values of the last match in processSignal are used.
        action->setString("ServerId", eventParameters["ServerId"]);
        action->setString("DeviceId", eventParameters["DeviceId"]);
        action->setString("ImageTimestamp", eventParameters["signaltimestamp"]);
    }
}

}  // namespace vms_common::kova_core
