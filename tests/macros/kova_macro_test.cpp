// Macros: the AND/OR condition with its time window, the re-trigger guard, the three ways an action is
// performed, waits with their resume and stop, placeholders, and the copies. The clock is injected, so
// no test sleeps through a window or a wait.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TSignal;

// 2025-12-09, a whole day count, so second offsets stay exact enough.
constexpr double kMacroDay0 = 46000.0;

// Date values count in days, so a second is 1/86400: atSecond(5) is 46000 + 5/86400. Near 46000 a
// double still resolves less than a microsecond, enough to tell 9.9 from 10 seconds.
double atSecond(double seconds)
{
    return kMacroDay0 + seconds / 86400.0;
}

// A macro with an injected clock, the expected signals "S0".."S<n-1>" (matched on their name only) and
// an action log filled by the executors and the sink.
class MacroFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads the member at each call, so a test moves time forward just by assigning
        // now.
        macro.nowUtc = [this] { return kova::TDateTime(now); };
        macro.name = "Gate alarm";
        macro.id = 42;
        macro.active = true;
    }

    // Takes the list's write lock itself, so it must not be called with that lock held. The index
    // in the name is what incoming("S0", ...) and the like are matched against.
    void expectSignals(int count)
    {
        kova::TWriteLocker writer(*macro.expectedSignals.lock);
        for (int i = 0; i < count; ++i) {
            auto* expected = new TSignal("S" + std::to_string(i));
            expected->parameters.clear();
            macro.expectedSignals.Add(expected);
        }
    }

    // A local action that logs its kind and goes on.
    TAction* addLocal(const std::string& kind, const std::string& value = "")
    {
        auto* action = new TAction(kind, false);
        action->setValueText(value);
        action->executor = [this](TAction* a) {
            ran.push_back(a->text + ":" + a->valueText());
            // Without this flag the run ends after the action; execute goes on to the next one
            // only when the executor has set it.
            a->proceed = true;
        };
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(action);
        return action;
    }

    // The executor hands the action to startWait and leaves proceed alone, so the run stops here
    // and the actions behind it are left to resumeIfDue.
    TAction* addWait(const std::string& seconds)
    {
        auto* action = new TAction("Wait", false);
        action->setValueText(seconds);
        action->executor = [this](TAction* a) { macro.startWait(a); };
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(action);
        return action;
    }

    // The flag true marks an action for the server. It gets no executor, so it needs installSink;
    // a test that leaves the sink out has to set an executor itself.
    TAction* addServer(const std::string& kind, const std::string& value)
    {
        auto* action = new TAction(kind, true);
        action->setValueText(value);
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(action);
        return action;
    }

    void installSink()
    {
        // The action is copied, because what the sink receives is a filled stand-alone action and
        // not the one in the macro's list; the tests look at it after the run is over.
        macro.actionSink = [this](TAction* action) {
            sent.emplace_back(*action);
            ran.push_back("sink " + action->text + ":" + action->valueText());
        };
    }

    // Builds a signal as it would arrive, triggered at the given second. markTriggered is
    // essential: processSignal ignores a signal without it. The record id reappears as EventId and
    // as "signalid".
    static TSignal incoming(const std::string& name, double seconds, uint64_t recordId = 7)
    {
        TSignal signal(name);
        signal.setServerId(1234);
        signal.setDeviceId(5);
        signal.setValue("on");
        signal.setString("ServerName", "Gate");
        signal.setString("DeviceName", "Cam 5");
        signal.recordId = recordId;
        signal.markTriggered(atSecond(seconds));
        return signal;
    }

    // Checks the flag and the timestamp, so a reset that cleared just one of the two would still
    // count as triggered.
    bool anyTriggered()
    {
        kova::TReadLocker reader(*macro.expectedSignals.lock);
        for (const TSignal* expected : macro.expectedSignals) {
            if (expected->triggered || expected->timestamp != 0) {
                return true;
            }
        }
        return false;
    }

    double now = atSecond(20);
    TMacro macro;
    std::vector<std::string> ran;
    std::vector<TAction> sent;
};

// One row of the firing table: the settings of the macro, which of its signals arrive and when,
// and whether one evaluation then runs the action.
struct MacroFiringCase {
    const char* title;
    bool conditionAnd;
    int timeout;
    int signalCount;
    // Per expected signal: the second it is triggered at, or none.
    std::vector<std::optional<double>> triggers;
    bool active;
    bool fires;
};

class MacroFiring : public MacroFixture, public ::testing::WithParamInterface<MacroFiringCase> {};

TEST_P(MacroFiring, FiresOnlyWhenConditionWindowAndGuardAgree)
{
    const MacroFiringCase& c = GetParam();
    macro.conditionAnd = c.conditionAnd;
    macro.timeout = c.timeout;
    macro.active = c.active;
    expectSignals(c.signalCount);
    addLocal("Count");
    // The list of triggers may be shorter than the number of expected signals; those without an
    // entry stay untriggered, like those with an empty one.
    for (size_t i = 0; i < c.triggers.size(); ++i) {
        if (c.triggers[i]) {
            macro.processSignal(incoming("S" + std::to_string(i), *c.triggers[i]));
        }
    }
    // processSignal just records the triggers; the condition is judged here, once, after all of
    // them are in.
    macro.evaluate();
    EXPECT_EQ(ran.size(), c.fires ? 1u : 0u) << c.title;
    // After firing, the signals and event values must be back to empty, or the next evaluation
    // would fire again on the same events.
    if (c.fires) {
        EXPECT_FALSE(anyTriggered()) << c.title << ": every expected signal is reset after firing";
        EXPECT_TRUE(macro.eventParameters.empty()) << c.title;
    }
}

// The window is the distance between the triggers: 15 - 0 is more than 10 and blocks, 5 - 0 fits.
// A timeout of 0 switches the window off, so even 5000 seconds apart fires, and -1 keeps the macro
// from firing although its one signal came. An empty signal list does not fire under AND either,
// where "all of none" could be taken as true.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroFiring,
    ::testing::Values(MacroFiringCase{"AND 10 s, 15 s apart", true, 10, 2, {0.0, 15.0}, true, false},
                      MacroFiringCase{"AND 10 s, 5 s apart", true, 10, 2, {0.0, 5.0}, true, true},
                      MacroFiringCase{"AND, one of two", true, 10, 2, {0.0, std::nullopt}, true, false},
                      MacroFiringCase{
                          "OR 10 s, only the third", false, 10, 3, {std::nullopt, std::nullopt, 3.0}, true, true},
                      MacroFiringCase{"OR, none triggered", false, 10, 3, {}, true, false},
                      MacroFiringCase{"timeout 0 ignores the window", true, 0, 2, {0.0, 5000.0}, true, true},
                      MacroFiringCase{"timeout -1 never fires", false, -1, 1, {0.0}, true, false},
                      MacroFiringCase{"AND without signals", true, 0, 0, {}, true, false},
                      MacroFiringCase{"OR without signals", false, 0, 0, {}, true, false},
                      MacroFiringCase{"inactive", false, 0, 1, {0.0}, false, false}),
    [](const ::testing::TestParamInfo<MacroFiringCase>& info) { return "case" + std::to_string(info.index); });

// The first evaluation finds S0 alone and must leave it triggered. If a failed evaluation reset
// the signals, S1 arriving a second later could not complete the AND.
TEST_F(MacroFixture, NotFiringKeepsTriggeredSignals)
{
    macro.conditionAnd = true;
    expectSignals(2);
    macro.processSignal(incoming("S0", 0));
    macro.evaluate();
    EXPECT_TRUE(anyTriggered());
    macro.processSignal(incoming("S1", 1));
    addLocal("Count");
    macro.evaluate();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MacroFixture, UntriggeredIncomingSignalIsIgnored)
{
    expectSignals(1);
    // Same name as the expected signal but without markTriggered; it must neither arm that signal
    // nor leave event values behind.
    TSignal signal("S0");
    macro.processSignal(signal);
    EXPECT_FALSE(anyTriggered());
    EXPECT_TRUE(macro.eventParameters.empty());
}

// The count runs on across the steps. The macro fires at 0; at 5 and 9.9 no more than 10 seconds
// have passed; at 10.5 it fires again. The last step also shows that a blocked attempt does not
// restart the period: measured from 9.9, just 0.6 seconds would have passed.
TEST_F(MacroFixture, ReTriggerGuardWaitsMoreThanTimeoutSinceLastFiring)
{
    macro.timeout = 10;
    expectSignals(1);
    addLocal("Count");
    const std::vector<std::pair<double, size_t>> steps = {{0, 1}, {5, 1}, {9.9, 1}, {10.5, 2}};
    for (const auto& [second, runs] : steps) {
        // The clock and the signal's own time move together, so the guard is the one thing that
        // can hold the macro back.
        now = atSecond(second);
        macro.processSignal(incoming("S0", second));
        macro.evaluate();
        EXPECT_EQ(ran.size(), runs) << "at second " << second;
    }
}

// The action sent is a copy that has its placeholders filled and the details of the event and the
// macro added as parameters.
TEST_F(MacroFixture, ServerActionGetsPlaceholdersCaseSensitiveAndEventDetails)
{
    vexor::test::ScopedLogCapture capture;
    installSink();
    expectSignals(1);
    TAction* original = addServer("SetOutput", "%EventName% at %ServerName% / %eventname% / %DeviceName%");
    macro.processSignal(incoming("S0", 0, 99));
    macro.evaluate();
    ASSERT_EQ(sent.size(), 1u);
    const TAction& copy = sent[0];
    EXPECT_EQ(copy.valueText(), "S0 at Gate / %eventname% / Cam 5");
    EXPECT_EQ(copy.parameters.at("value").type, "string");
    EXPECT_EQ(copy.getString("signaleventname"), "S0");
    EXPECT_EQ(copy.getString("signaleventvalue"), "on");
    EXPECT_EQ(copy.getString("macroname"), "Gate alarm");
    EXPECT_EQ(copy.getString("macroid"), "42");
    EXPECT_EQ(copy.parameters.at("macroid").type, "int");
    const std::string signalText = copy.getString("signal");
    // The signal is written as key=value pairs in sorted key order. Its value appears twice, under
    // EventValue and under the signal's own name, here S0=on.
    EXPECT_NE(signalText.find("DeviceId=5;DeviceName=Cam 5;EventId=99;EventName=S0;EventValue=on;"), std::string::npos)
        << signalText;
    EXPECT_NE(signalText.find(";S0=on;ServerId=1234;ServerName=Gate;"), std::string::npos) << signalText;
    // The listed action keeps its placeholders; filled in place, it would repeat the values of
    // this event at every later firing.
    EXPECT_EQ(original->valueText(), "%EventName% at %ServerName% / %eventname% / %DeviceName%");
    EXPECT_TRUE(capture.sink().contains("info", "MACRO: macro 'Gate alarm', send action 'SetOutput' to server"));
}

// The title is taken after the placeholders are filled. Taken earlier it would read "%EventValue%"
// instead of "on".
TEST_F(MacroFixture, TagVideoStartGetsItsTitleFromTheFilledValue)
{
    installSink();
    expectSignals(1);
    addServer("TagVideoStart", "%EventValue%");
    macro.processSignal(incoming("S0", 0));
    macro.evaluate();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].getString("title"), "on");
}

// With no sink set, an action meant for the server falls back to its own executor and is logged as
// executed, not as sent.
TEST_F(MacroFixture, WithoutSinkServerActionsRunOnTheSpot)
{
    vexor::test::ScopedLogCapture capture;
    TAction* action = addServer("SetOutput", "1");
    action->executor = [this](TAction* a) {
        ran.push_back("local " + a->text);
        a->proceed = true;
    };
    macro.runNow();
    EXPECT_EQ(ran, std::vector<std::string>{"local SetOutput"});
    EXPECT_TRUE(
        capture.sink().contains("info", "MACRO: macro 'Gate alarm', action 'SetOutput' with value '1' executed"));
}

// The wait starts at second 0, so it is not due at 4.9 and is due at 5.5. The event values are
// emptied when the run stops at the wait, which is why a placeholder behind it is filled with
// nothing and "[%EventName%]" becomes "[]".
TEST_F(MacroFixture, WaitResumesAfterItsSecondsWithEmptyPlaceholders)
{
    installSink();
    expectSignals(1);
    addWait("5");
    addServer("SetOutput", "[%EventName%]");
    addLocal("After");
    now = atSecond(0);
    macro.processSignal(incoming("S0", 0));
    macro.evaluate();
    EXPECT_TRUE(macro.waiting);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(anyTriggered()) << "a macro stopped at a wait is reset as well";
    now = atSecond(4.9);
    macro.resumeIfDue();
    EXPECT_TRUE(macro.waiting);
    now = atSecond(5.5);
    macro.resumeIfDue();
    EXPECT_FALSE(macro.waiting);
    EXPECT_EQ(ran, (std::vector<std::string>{"sink SetOutput:[]", "After:"}));
}

// A value that is no number counts as no waiting time, so moving the clock by one millisecond is
// enough to make it due.
TEST_F(MacroFixture, WaitWithoutNumberResumesAtFirstCheck)
{
    addWait("soon");
    addLocal("After");
    macro.runNow();
    ASSERT_TRUE(macro.waiting);
    now += 0.001 / 86400.0;
    macro.resumeIfDue();
    EXPECT_EQ(ran, std::vector<std::string>{"After:"});
}

TEST_F(MacroFixture, StopWhileWaitingDropsTheRest)
{
    addWait("100");
    addLocal("After");
    macro.runNow();
    ASSERT_TRUE(macro.waiting);
    // Stopping also sets continueNow, so the next resumeIfDue handles the wait at once instead of
    // after 100 seconds. It ends the wait and, because of the stop, does not run what follows.
    macro.setStopRequested(true);
    EXPECT_TRUE(macro.continueNow);
    macro.resumeIfDue();
    EXPECT_FALSE(macro.waiting);
    EXPECT_TRUE(ran.empty());
}

TEST_F(MacroFixture, ActionWithoutExecutorEndsTheRun)
{
    {
        // The lock is held for this block alone, since addLocal takes it again right after.
        kova::TWriteLocker writer(*macro.actions.lock);
        // With no executor nothing sets proceed, so the run ends here and "After" is not reached.
        macro.actions.Add(new TAction("Nothing", false));
    }
    addLocal("After");
    macro.runNow();
    EXPECT_TRUE(ran.empty());
}

// An index past the end is how a finished run looks: no action is left, and the cleanup of the
// event values still happens.
TEST_F(MacroFixture, ExecuteBeyondLastActionOnlyEmptiesEventParameters)
{
    addLocal("Count");
    macro.eventParameters["EventName"] = "x";
    {
        kova::TReadLocker reader(*macro.actions.lock);
        macro.execute(5);
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(macro.eventParameters.empty());
}

// A manual run does not count as a firing. lastTrigger stays 0, so it does not hold back the next
// firing by a signal through the re-trigger guard.
TEST_F(MacroFixture, RunNowIgnoresSignalsAndKeepsLastTrigger)
{
    expectSignals(1);
    addLocal("Count");
    macro.runNow();
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(macro.lastTrigger.value(), 0.0);
}

// runNow respects a stop request made earlier, and the stopped run returns before the step that
// empties the event values.
TEST_F(MacroFixture, StopRequestedBeforeRunKeepsEventParameters)
{
    addLocal("Count");
    macro.eventParameters["EventName"] = "x";
    macro.setStopRequested(true);
    macro.runNow();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(macro.eventParameters.size(), 1u);
}

// Unlike runNow, evaluate starts by withdrawing an old stop request; otherwise a macro stopped
// once would stay silent for later signals.
TEST_F(MacroFixture, EvaluateClearsAnEarlierStopRequest)
{
    expectSignals(1);
    addLocal("Count");
    macro.setStopRequested(true);
    macro.processSignal(incoming("S0", 0));
    macro.evaluate();
    EXPECT_EQ(ran.size(), 1u);
}

// The exception passes through execute and evaluate to the caller. The step that empties the event
// values is skipped on the way out, so they are still there afterwards.
TEST_F(MacroFixture, SinkExceptionLeavesExecuteWithEventParameters)
{
    macro.actionSink = [](TAction*) { throw std::runtime_error("link gone"); };
    expectSignals(1);
    addServer("SetOutput", "1");
    macro.processSignal(incoming("S0", 0));
    EXPECT_THROW(macro.evaluate(), std::runtime_error);
    EXPECT_EQ(macro.eventParameters["EventName"], "S0");
}

TEST_F(MacroFixture, PluginActionRunsOnACompletedCopy)
{
    expectSignals(1);
    // Marked for the server on purpose: the "plugin." kind outweighs that flag, so its executor
    // runs locally even though a sink is installed.
    auto* plugin = new TAction("plugin.lights", true);
    plugin->setValueText("%EventName%");
    plugin->executor = [this](TAction* a) {
        // The event's details are already in the copy when the executor sees it: the record id 321
        // as "signalid" and the trigger time as text with milliseconds.
        ran.push_back(a->valueText() + " " + a->getString("signalid") + " " + a->getString("signaltimestamp"));
        a->proceed = true;
    };
    {
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(plugin);
    }
    installSink();
    macro.processSignal(incoming("S0", 0, 321));
    macro.evaluate();
    EXPECT_TRUE(sent.empty()) << "plug-in actions never go to the server";
    EXPECT_EQ(ran, std::vector<std::string>{"S0 321 " + kova::TDateTime(atSecond(0)).dateTimeStringMs()});
    EXPECT_EQ(plugin->valueText(), "%EventName%");
}

TEST_F(MacroFixture, PluginNotificationsTakeTheFirstQualifyingSignal)
{
    {
        kova::TWriteLocker writer(*macro.expectedSignals.lock);
        // The expected signal is triggered directly, without processSignal, so the ids and the
        // time can come from nowhere but the list of expected signals.
        auto* expected = new TSignal("S0");
        expected->parameters.clear();
        expected->setServerId(77);
        expected->setDeviceId(3);
        expected->markTriggered(atSecond(0));
        macro.expectedSignals.Add(expected);
    }
    auto* notify = new TAction("plugin.notifications.push", false);
    notify->executor = [](TAction* a) { a->proceed = true; };
    {
        kova::TWriteLocker writer(*macro.actions.lock);
        macro.actions.Add(notify);
    }
    macro.evaluate();
    // The fields are read from the listed action itself, which this kind of plug-in action has
    // filled in place.
    EXPECT_EQ(notify->getString("ServerId"), "77");
    EXPECT_EQ(notify->getString("DeviceId"), "3");
    // The time is that of the trigger, second 0, and not the clock's current second 20.
    EXPECT_EQ(notify->getString("ImageTimestamp"), kova::TDateTime(atSecond(0)).dateTimeStringMs());
}

// waitAction points into the macro's own action list. Assigning another macro replaces that list,
// so the pointer and the waiting flag must be cleared, or resumeIfDue would follow a pointer to an
// action that is gone.
TEST_F(MacroFixture, ReplacingActionsWhileWaitingEndsTheWait)
{
    addWait("100");
    addLocal("After");
    macro.runNow();
    ASSERT_TRUE(macro.waiting);
    TMacro replacement;
    // Gives the replacement the test clock, so the macro still runs on it after the assignment.
    replacement.nowUtc = macro.nowUtc;
    macro = replacement;
    EXPECT_FALSE(macro.waiting);
    EXPECT_EQ(macro.waitAction, nullptr);
    macro.resumeIfDue();
    EXPECT_TRUE(ran.empty());
}

// Settings, tag, signals and actions are copied; the state of a run is not. Event values and the
// index 1 set here must come out as empty and -1, so a copy made in the middle of a run starts
// from the beginning.
TEST_F(MacroFixture, CopiesAreDeepAndStartWithANewRunState)
{
    expectSignals(2);
    addLocal("Count", "3");
    macro.tag[0] = 0xAB;
    macro.eventParameters["EventName"] = "x";
    macro.currentIndex = 1;
    TMacro copy(macro);
    EXPECT_EQ(copy.name, "Gate alarm");
    EXPECT_EQ(copy.id, 42);
    EXPECT_EQ(copy.tag[0], 0xAB);
    ASSERT_EQ(copy.expectedSignals.Count(), 2);
    ASSERT_EQ(copy.actions.Count(), 1);
    // Different pointers with the same content: each macro has its own action objects, and
    // changing one leaves the other alone.
    EXPECT_NE(copy.actions[0], macro.actions[0]);
    EXPECT_EQ(copy.actions[0]->valueText(), "3");
    EXPECT_TRUE(copy.eventParameters.empty());
    EXPECT_EQ(copy.currentIndex, -1);

    // After the move the source must be an empty macro, with no lists, name or profile left, and
    // not one that still shares actions with the target.
    TMacro moved(std::move(copy));
    EXPECT_EQ(moved.actions.Count(), 1);
    EXPECT_EQ(copy.actions.Count(), 0);  // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_EQ(copy.expectedSignals.Count(), 0);
    EXPECT_TRUE(copy.name.empty());
    EXPECT_EQ(copy.profileId, 0);
}

}  // namespace
