// The macro thread: the bounded signal queue, the analytics value normalisation, how a signal is offered
// to the macros (MacroExecute, viewer and server filters, an exception in one macro), the queued actions'
// sequence groups, and signals reaching macros on the running thread while waits resume.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/thread/macro_thread.h"
#include "tests/common/recording_log_sink.h"

namespace {

using vms_common::kova_core::normaliseAnalyticsValue;
using vms_common::kova_core::OwnedSignal;
using vms_common::kova_core::TAction;
using vms_common::kova_core::TMacro;
using vms_common::kova_core::TMacroThread;
using vms_common::kova_core::TSignal;
using MacroList = kova::TSharedSafeTypedList<TMacro*>;

OwnedSignal macroThreadSignal(const std::string& name, const std::string& value = "")
{
    auto* signal = new TSignal(name);
    signal->setValue(value);
    signal->markTriggered();
    return OwnedSignal(signal);
}

// Records what ran, from whichever thread, and lets a test wait for a number of runs.
struct MacroRunLog {
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
        changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return entries.size() >= count; });
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

// An active macro expecting the signal by name that logs "<macro name>" when it runs.
TMacro* loggingMacro(const std::string& name, const std::string& signalName, MacroRunLog& log)
{
    auto* macro = new TMacro;
    macro->name = name;
    macro->active = true;
    auto* expected = new TSignal(signalName);
    expected->parameters.clear();
    macro->expectedSignals.Add(expected);
    auto* action = new TAction("Log", false);
    action->executor = [&log, name](TAction* a) {
        log.add(name);
        a->proceed = true;
    };
    macro->actions.Add(action);
    return macro;
}

TEST(MacroThread, QueueKeepsTheNewest1024AndDestroysTheOldest)
{
    std::mutex mutex;
    std::vector<int> destroyed;
    {
        TMacroThread thread(false);  // no macro list: every step only pauses
        for (int i = 0; i < 1030; ++i) {
            auto* signal = new TSignal("S" + std::to_string(i));
            thread.AddSignal(OwnedSignal(signal, [&, i](TSignal* s) {
                std::lock_guard<std::mutex> lock(mutex);
                destroyed.push_back(i);
                delete s;
            }));
        }
        EXPECT_EQ(thread.queuedSignalCount(), 1024u);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(destroyed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        thread.Terminate();
    }
    EXPECT_EQ(destroyed.size(), 1030u) << "the queued signals go with the thread";
}

TEST(MacroThread, DisabledThreadLeavesTheSignalWithTheCaller)
{
    TMacroThread thread(false);
    thread.signalsDisabled = true;
    OwnedSignal signal = macroThreadSignal("S");
    thread.AddSignal(std::move(signal));
    EXPECT_TRUE(signal);  // NOLINT(bugprone-use-after-move): a refused signal stays with the caller
    EXPECT_EQ(thread.queuedSignalCount(), 0u);
}

TEST(MacroThread, SignalWithoutDeleterIsRefusedAtOnce)
{
    TSignal signal("S");
    EXPECT_THROW(OwnedSignal(&signal, nullptr), std::invalid_argument);
}

struct AnalyticsValueCase {
    const char* signalName;
    const char* value;
    const char* expected;
};

class MacroThreadAnalyticsValue : public ::testing::TestWithParam<AnalyticsValueCase> {};

TEST_P(MacroThreadAnalyticsValue, KeepsTheFirstAreaAtTheLowestIndex)
{
    TSignal signal(GetParam().signalName);
    signal.setValue(GetParam().value);
    normaliseAnalyticsValue(signal);
    EXPECT_EQ(signal.getValue(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, MacroThreadAnalyticsValue,
                         ::testing::Values(AnalyticsValueCase{"PelmarVCA", "entered Zone 3, crossed Line 5", "Zone 3"},
                                           AnalyticsValueCase{"PelmarVCA", "crossed Line 12", "Line 1"},
                                           AnalyticsValueCase{"PelmarVCA", "crossed Line 9", "crossed Line 9"},
                                           AnalyticsValueCase{"Dorsk", "Left Object 2 near Zone 2", "Zone 2"},
                                           AnalyticsValueCase{"Dorsk", "Left Object 4", "Left Object 4"},
                                           AnalyticsValueCase{"Motion", "Zone 3", "Zone 3"},
                                           AnalyticsValueCase{"Motion", "crossed Line 12", "crossed Line 12"}),
                         [](const ::testing::TestParamInfo<AnalyticsValueCase>& info) {
                             return "row" + std::to_string(info.index);
                         });

TEST(MacroThread, AddSignalNormalisesBeforeQueuing)
{
    TMacroThread thread(false);
    thread.AddSignal(macroThreadSignal("Dorsk", "crossed Line 12"));
    kova::TMutexLocker handOver(thread.threadMutex);
    OwnedSignal taken = thread.InputKovaSignal();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.get()->getValue(), "Line 1");
}

TEST(MacroThread, MacroExecuteRunsTheNamedMacroIgnoringCaseAndSkipsWaitingOnesInViewerMode)
{
    MacroRunLog log;
    MacroList macros(true);
    macros.Add(loggingMacro("open gate", "Never", log));
    macros.Add(loggingMacro("other", "MacroExecute", log));
    TMacroThread thread(false);
    thread.macroList = &macros;

    OwnedSignal run = macroThreadSignal("MacroExecute", "OPEN GATE");
    thread.ProcessKovaSignalViewer(run);
    // "other" expects MacroExecute as an ordinary signal, so it fires too.
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"open gate", "other"}));

    macros[0]->waiting = true;
    OwnedSignal again = macroThreadSignal("MacroExecute", "open gate");
    thread.ProcessKovaSignalViewer(again);
    EXPECT_EQ(log.snapshot().size(), 3u);
    EXPECT_EQ(log.snapshot().back(), "other");
    macros[0]->waiting = false;
}

// A macro that executes another ("MacroExecute"), as the client's action handler does it: the action's
// chain goes with the signal it makes, and the signals are offered one after another.
struct MacroChainRig {
    explicit MacroChainRig(MacroRunLog& runs) : runs(runs) { thread.macroList = &macros; }
    ~MacroChainRig()
    {
        kova::TWriteLocker writer(*macros.lock);
        macros.Clear();
    }
    void add(const std::string& name, const std::vector<std::string>& executes)
    {
        auto* macro = new TMacro;
        macro->name = name;
        macro->active = true;
        auto* log = new TAction("Log", false);
        log->executor = [this, name](TAction* a) {
            runs.add(name);
            a->proceed = true;
        };
        macro->actions.Add(log);
        for (const std::string& target : executes) {
            auto* execute = new TAction("MacroExecute", true);
            execute->setString("value", target);
            macro->actions.Add(execute);
        }
        macros.Add(macro);
    }
    // Runs the named macro and every macro its chain of executions starts; the count of signals offered.
    int run(const std::string& first, int most)
    {
        thread.actionSink = [this](TAction* action) {
            if (action->text == "MacroExecute") {
                OwnedSignal signal = macroThreadSignal("MacroExecute", action->valueText());
                signal.get()->macroChain = action->macroChain;
                pending.push_back(std::move(signal));
            }
        };
        pending.push_back(macroThreadSignal("MacroExecute", first));
        int offered = 0;
        while (!pending.empty() && offered < most) {
            OwnedSignal signal = std::move(pending.front());
            pending.pop_front();
            thread.ProcessKovaSignalViewer(signal);
            ++offered;
        }
        return offered;
    }
    MacroRunLog& runs;
    MacroList macros{true};
    TMacroThread thread{false};
    std::deque<OwnedSignal> pending;
};

// A macro whose actions execute itself, or A that executes B that executes A, ran without end (thousands of
// runs a second, the UI thread never idle): a macro already running in the chain is not started again by
// it, a chain runs at most 16 macros, and each refusal is one log line naming the macro and its chain.
TEST(MacroThread, AMacroAlreadyInTheChainOfExecutedMacrosIsNotStartedAgain)
{
    struct ChainCase {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> macros;
        std::vector<std::string> runs;
        const char* refused;
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> long_;
    std::vector<std::string> longRuns;
    for (int i = 0; i < 20; ++i) {
        long_.push_back({"m" + std::to_string(i), {"m" + std::to_string(i + 1)}});
        if (i < 16) {
            longRuns.push_back("m" + std::to_string(i));
        }
    }
    const ChainCase cases[] = {
        {"itself", {{"A", {"A"}}}, {"A"}, "macro 'A' is not started again: it already runs in this chain (A > A)"},
        {"A, B, A", {{"A", {"B"}}, {"B", {"A"}}}, {"A", "B"}, "(A > B > A)"},
        {"ignoring case", {{"Gate", {"door"}}, {"Door", {"GATE"}}}, {"Gate", "Door"}, "macro 'Gate' is not started"},
        {"a fork that meets itself", {{"A", {"B", "C"}}, {"B", {}}, {"C", {"A"}}}, {"A", "B", "C"}, "(A > C > A)"},
        {"too long", long_, longRuns, "macro 'm16' is not started: its chain of executed macros is too long"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        vexor::test::ScopedLogCapture log;
        MacroRunLog runs;
        MacroChainRig rig(runs);
        for (const auto& [name, executes] : c.macros) {
            rig.add(name, executes);
        }
        EXPECT_LT(rig.run(c.macros.front().first, 1000), 1000) << "the chain did not end";
        EXPECT_EQ(runs.snapshot(), c.runs);
        EXPECT_TRUE(log->contains("warning", c.refused));
    }

    // Two executions of one macro side by side (not one inside the other) both run.
    vexor::test::ScopedLogCapture log;
    MacroRunLog runs;
    MacroChainRig rig(runs);
    rig.add("A", {"B", "B"});
    rig.add("B", {});
    rig.run("A", 1000);
    EXPECT_EQ(runs.snapshot(), (std::vector<std::string>{"A", "B", "B"}));
    EXPECT_FALSE(log->contains("warning", "not started"));
}

TEST(MacroThread, ServerModeOffersOnlyTheActiveProfilesMacros)
{
    MacroRunLog log;
    MacroList macros(true);
    macros.Add(loggingMacro("profile 1", "S", log));
    macros.Add(loggingMacro("profile -1", "S", log));
    macros[1]->profileId = -1;
    TMacroThread thread(true);
    thread.macroList = &macros;
    OwnedSignal signal = macroThreadSignal("S");
    thread.ProcessKovaSignalServer(signal);
    EXPECT_EQ(log.snapshot(), std::vector<std::string>{"profile -1"});
    OwnedSignal execute = macroThreadSignal("MacroExecute", "Profile 1");
    thread.ProcessKovaSignalServer(execute);
    EXPECT_EQ(log.snapshot().back(), "profile 1") << "MacroExecute passes the profile filter";
}

TEST(MacroThread, ExceptionInOneMacroIsLoggedOnceAndEndsThatSignalsRound)
{
    vexor::test::ScopedLogCapture capture;
    MacroRunLog log;
    MacroList macros(true);
    for (int i = 1; i <= 5; ++i) {
        macros.Add(loggingMacro("m" + std::to_string(i), "S", log));
    }
    auto throws = std::make_shared<bool>(true);
    macros[2]->actions[0]->executor = [throws, &log](TAction* a) {
        if (*throws) {
            *throws = false;
            throw std::runtime_error("output gone");
        }
        log.add("m3");
        a->proceed = true;
    };
    TMacroThread thread(false);
    thread.macroList = &macros;
    OwnedSignal first = macroThreadSignal("S");
    thread.ProcessKovaSignalViewer(first);
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"m1", "m2"}));
    size_t lines = 0;
    for (const auto& line : capture.sink().lines()) {
        lines += line.text == "ProcessKovaSignalViewer failed with exception: output gone" ? 1 : 0;
    }
    EXPECT_EQ(lines, 1u);
    OwnedSignal second = macroThreadSignal("S");
    thread.ProcessKovaSignalViewer(second);
    EXPECT_EQ(log.snapshot().size(), 7u);
}

TEST(MacroThread, QueuedActionsRunInSequenceGroupsWithAPauseBetween)
{
    TMacroThread thread(false);
    std::vector<std::string> events;
    thread.sleepMs = [&](int milliseconds) { events.push_back("sleep " + std::to_string(milliseconds)); };
    const std::vector<int> sequences = {0, 0, 3, 3, 0};
    std::vector<TAction*> taken;
    for (size_t i = 0; i < sequences.size(); ++i) {
        TAction* action = thread.actionPool->Get();
        action->setSequenceId(sequences[i]);
        action->executor = [&events, i](TAction* a) {
            events.push_back("run " + std::to_string(i));
            a->proceed = i != 2;  // the first action of group 3 fails
        };
        thread.actionQueue->Add(action);
        taken.push_back(action);
    }
    thread.runQueuedActions();
    EXPECT_EQ(events, (std::vector<std::string>{"run 0", "run 1", "sleep 100", "run 2", "sleep 100", "run 4"}));
    EXPECT_EQ(thread.actionQueue->Count(), 0);
    EXPECT_GE(thread.actionPool->FreeCount(), 1);
}

TEST(MacroThread, RunningThreadFiresMacrosAndResumesWaitsThenPauses)
{
    MacroRunLog log;
    MacroList macros(true);
    TMacro* macro = loggingMacro("gate", "S", log);
    auto* wait = new TAction("Wait", false);
    wait->setValueText("0");
    wait->executor = [macro](TAction* a) { macro->startWait(a); };
    macro->actions.Add(wait);
    auto* after = new TAction("After", false);
    after->executor = [&log](TAction* a) {
        log.add("after");
        a->proceed = true;
    };
    macro->actions.Add(after);
    macros.Add(macro);

    TMacroThread thread(false);
    thread.setThreadName("ViewerMacroThread");
    thread.macroList = &macros;
    thread.AddSignal(macroThreadSignal("S"));
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.snapshot(), (std::vector<std::string>{"gate", "after"}));
    thread.AddSignal(macroThreadSignal("S"));
    ASSERT_TRUE(log.waitFor(4));
    thread.Terminate();
    EXPECT_EQ(thread.name(), "ViewerMacroThread");
}

// Four producers queue signals while the owner replaces the macros under the list's write lock and the
// macros wait and resume on the thread.
TEST(MacroThread, ProducersOwnerAndThreadShareTheListSafely)
{
    MacroRunLog log;
    MacroList macros(true);
    auto makeMacro = [&log, &macros](int round) {
        TMacro* macro = loggingMacro("m" + std::to_string(round), "S", log);
        auto* wait = new TAction("Wait", false);
        wait->setValueText("0");
        wait->executor = [macro](TAction* a) { macro->startWait(a); };
        macro->actions.Insert(0, wait);
        macros.Add(macro);
    };
    {
        kova::TWriteLocker writer(*macros.lock);
        makeMacro(0);
    }
    TMacroThread thread(false);
    thread.sleepMs = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    thread.macroList = &macros;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&thread] {
            for (int i = 0; i < 200; ++i) {
                thread.AddSignal(macroThreadSignal("S"));
            }
        });
    }
    for (int round = 1; round <= 20; ++round) {
        kova::TWriteLocker writer(*macros.lock);
        macros.Clear();
        makeMacro(round);
    }
    for (std::thread& producer : producers) {
        producer.join();
    }
    // Either this signal fires the macro, or the macro waits and its resume logs.
    const size_t before = log.snapshot().size();
    thread.AddSignal(macroThreadSignal("S"));
    EXPECT_TRUE(log.waitFor(before + 1));
    thread.Terminate();
}

}  // namespace
