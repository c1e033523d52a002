// Client macros hand their runs to the action handler: the pending entries of a run, the one call of
// execute posted to the UI thread (a QCoreApplication here), suspended macros compared by exact name,
// command-API actions that are never turned away, and the base execute that discards.
#include <gtest/gtest.h>

#include <QThread>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/thread/macro_thread.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/macros/macro_ui_thread.h"
#include "tests/macros/macro_webhook_performer.h"

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core_client::MacroActionHandler;
using vms_common::kova_core_client::MacroViewer;

// The base behaviour only: execute discards.
class DiscardingHandler : public MacroActionHandler {
public:
    ~DiscardingHandler() override = default;
};

// Builds a macro with one action per kind, each with a value such as "POST value", so that an
// entry can be traced back to its action. No handler is set; a test that wants its runs queued
// assigns one.
MacroViewer clientMacro(const std::string& name, int32_t id, const std::vector<std::string>& kinds)
{
    MacroViewer macro;
    macro.name = name;
    macro.id = id;
    for (const std::string& kind : kinds) {
        auto* action = new TAction(kind, false);
        action->setString("value", kind + " value");
        macro.actions.Add(action);
    }
    return macro;
}

// Posts are recorded, not delivered: the test sees exactly how many calls of execute were posted.
class MacroActionHandlerPosts : public ::testing::Test {
protected:
    // The recorder is a member, so it already exists when the pending calls are set up here and
    // outlives their shutdown in the destructor. No post can slip past it.
    MacroActionHandlerPosts()
    {
        vms_common::kova_core::initPendingCalls();
        vms_common::logger::Logger::instance().addSink(log_);
    }
    ~MacroActionHandlerPosts() override
    {
        vms_common::logger::Logger::instance().removeSink(log_);
        vms_common::kova_core::shutdownPendingCalls();
    }
    // Counts just the messages that carry a call to the main thread; other posts do not disturb
    // the numbers.
    size_t executePosts() const { return posts_.count(vms_common::kova_core::kMainThreadCallMessage); }

    vexor::test::PostRecorder posts_;
    std::shared_ptr<vexor::test::RecordingLogSink> log_ = std::make_shared<vexor::test::RecordingLogSink>();
};

// The three entries are added together and announced by one post, since a single execute works
// through everything pending. The macro's name, id and event values are repeated in each entry,
// because the run is over by the time they are performed.
TEST_F(MacroActionHandlerPosts, RunOfThreeActionsQueuesThreeEntriesFromTheFirstWithOneLastOfRun)
{
    DiscardingHandler handler;
    MacroViewer macro = clientMacro("Door", 7, {"SwitchLayout", "PlaySound", "POST"});
    macro.actionHandler = &handler;
    macro.eventParameters = {{"EventName", "Front door"}};
    {
        kova::TReadLocker reader(*macro.actions.lock);
        macro.execute(5);  // a client macro always hands over its whole list
    }
    ASSERT_EQ(handler.pending.size(), 3u);
    const char* kinds[] = {"SwitchLayout", "PlaySound", "POST"};
    for (size_t i = 0; i < 3; ++i) {
        const auto& entry = *handler.pending[i];
        EXPECT_EQ(entry.macroName, "Door");
        EXPECT_EQ(entry.macroId, 7);
        EXPECT_EQ(entry.action.text, kinds[i]);
        EXPECT_EQ(entry.action.valueText(), std::string(kinds[i]) + " value");
        EXPECT_EQ(entry.eventParameters.at("EventName"), "Front door");
        // Marks the end of the run, so whoever performs the entries can tell where one run stops
        // and the next begins.
        EXPECT_EQ(entry.lastOfRun, i == 2) << i;
    }
    EXPECT_NE(&handler.pending[0]->action, macro.actions[0]) << "entries hold copies";
    EXPECT_EQ(executePosts(), 1u);
}

// No entry means no lastOfRun mark either, yet the UI thread is still called once. That differs
// from a suspended macro, for which nothing is posted.
TEST_F(MacroActionHandlerPosts, EmptyRunQueuesNothingButStillPosts)
{
    DiscardingHandler handler;
    MacroViewer macro = clientMacro("Empty", 1, {});
    macro.actionHandler = &handler;
    macro.execute(0);
    EXPECT_TRUE(handler.pending.empty());
    EXPECT_EQ(executePosts(), 1u);
}

// A client macro has no local way to run its actions: without a handler the run has no effect, and
// it must cope with the null pointer.
TEST_F(MacroActionHandlerPosts, MacroWithoutHandlerQueuesNothing)
{
    MacroViewer macro = clientMacro("Loose", 1, {"POST"});
    macro.execute(0);
    EXPECT_EQ(executePosts(), 0u);
}

// The handler is a plain pointer shared by all copies, so it has to outlive them.
TEST_F(MacroActionHandlerPosts, CopiesKeepTheHandlerAndLoadedMacrosStartWithout)
{
    DiscardingHandler handler;
    MacroViewer macro = clientMacro("Door", 3, {"POST"});
    macro.actionHandler = &handler;
    MacroViewer copy(macro);
    EXPECT_EQ(copy.actionHandler, &handler);
    EXPECT_EQ(copy.actions.Count(), 1);
    MacroViewer assigned;
    assigned = macro;
    EXPECT_EQ(assigned.actionHandler, &handler);
    // Seen through a reference to the base type, the same macro picks the constructor for loaded
    // macros. That one takes over name and actions but leaves the handler null, to be set
    // afterwards.
    const vms_common::kova_core::TMacro& loaded = macro;
    MacroViewer fromLoaded(loaded);
    EXPECT_EQ(fromLoaded.actionHandler, nullptr);
    EXPECT_EQ(fromLoaded.name, "Door");
    EXPECT_EQ(fromLoaded.actions.Count(), 1);
}

// One row: the name that is suspended, the name that runs, whether the caller wants the suspension
// checked, and whether the actions are then queued.
struct SuspensionCase {
    const char* name;
    const char* suspendedName;
    const char* runName;
    bool checkSuspended;
    bool queued;
};

class MacroActionHandlerSuspension : public MacroActionHandlerPosts,
                                     public ::testing::WithParamInterface<SuspensionCase> {};

TEST_P(MacroActionHandlerSuspension, NamesCompareExactlyAndApiActionsPass)
{
    const SuspensionCase& c = GetParam();
    DiscardingHandler handler;
    handler.suspended[c.suspendedName] = {5, kova::TDateTime(), "waiting"};
    MacroViewer macro = clientMacro(c.runName, 4, {"PlaySound", "POST"});
    // Called directly and not through execute, because checkSuspended is a choice of the caller.
    handler.queueMacroActions(c.runName, 4, macro.actions, {}, c.checkSuspended);
    // The macro has two actions, and a run is taken or refused as a whole: two entries and one
    // post, or none of both.
    EXPECT_EQ(handler.pending.size(), c.queued ? 2u : 0u);
    EXPECT_EQ(executePosts(), c.queued ? 1u : 0u);
    const std::string line = std::string("Ignoring macro ") + c.runName + ", macro is suspended";
    // The debug line must appear exactly when the run is refused, so a macro that stays silent can
    // be explained from the log.
    EXPECT_EQ(log_->contains("debug", line), !c.queued);
}

// "door" is not held back by a suspended "Door", since names compare by letter case. In the last
// row even the same name passes, because the check is switched off.
INSTANTIATE_TEST_SUITE_P(Cases, MacroActionHandlerSuspension,
                         ::testing::Values(SuspensionCase{"same_name", "Door", "Door", true, false},
                                           SuspensionCase{"other_case", "Door", "door", true, true},
                                           SuspensionCase{"other_macro", "Door", "Gate", true, true},
                                           SuspensionCase{"api_while_api_suspended", "API", "API", false, true}),
                         [](const ::testing::TestParamInfo<SuspensionCase>& info) {
                             return std::string(info.param.name);
                         });

// Two runs of two actions leave four entries. The base execute performs none of them and still has
// to empty the list, or it would grow with each run.
TEST_F(MacroActionHandlerPosts, BaseExecuteDiscardsEverythingPending)
{
    DiscardingHandler handler;
    MacroViewer macro = clientMacro("Door", 1, {"A", "B"});
    handler.queueMacroActions("Door", 1, macro.actions, {}, true);
    handler.queueMacroActions("API", 0, macro.actions, {}, false);
    ASSERT_EQ(handler.pending.size(), 4u);
    handler.execute();
    EXPECT_TRUE(handler.pending.empty());
}

TEST(MacroActionHandler, PostedCallRunsOnTheQtMainThreadAndPerformsEveryEntry)
{
    vexor::test::MacroUiThread ui;
    vexor::test::WebhookPerformer performer;
    MacroViewer macro = clientMacro("Door", 9, {"SwitchLayout", "PlaySound", "Popup"});
    macro.actionHandler = &performer;
    // The run happens on another thread and is joined before the UI loop turns, so the entries can
    // be performed only by the posted call, not by the thread that queued them.
    std::thread macroThread([&] {
        kova::TReadLocker reader(*macro.actions.lock);
        macro.execute(0);
    });
    macroThread.join();
    ASSERT_TRUE(ui.runUntil([&] { return performer.performed().size() == 3; }));
    ASSERT_EQ(QThread::currentThread(), ui.app().thread()) << "the test's thread is the Qt main thread";
    const auto performed = performer.performed();
    for (const auto& entry : performed) {
        EXPECT_EQ(entry.thread, std::this_thread::get_id()) << entry.kind;
    }
    EXPECT_EQ(performed[2].kind, "Popup");
    EXPECT_TRUE(performed[2].lastOfRun);
    EXPECT_FALSE(performed[0].lastOfRun);
    // Three entries, one posted call.
    EXPECT_EQ(performer.executeCalls(), 1);
}

// Suspending applies at two points: queueMacroActions refuses new runs, and execute passes over
// entries queued before the suspension. A and B were already in the list, so they stay there in
// order while C is performed.
TEST(MacroActionHandler, EntriesOfASuspendedMacroWaitInOrderWhileOthersArePerformed)
{
    vexor::test::MacroUiThread ui;
    vexor::test::WebhookPerformer performer;
    MacroViewer door = clientMacro("Door", 1, {"A", "B"});
    MacroViewer gate = clientMacro("Gate", 2, {"C"});
    performer.queueMacroActions("Door", 1, door.actions, {}, true);
    {
        // The suspended names and the pending list are shared with other threads and are touched
        // under the handler's mutex. The block releases it before the handler is called again.
        kova::TMutexLocker locker(performer.mutex);
        performer.suspended["Door"] = {10, kova::TDateTime(), ""};
    }
    performer.queueMacroActions("Gate", 2, gate.actions, {}, true);
    // Each of the two runs posted its own call, so waiting for both proves that A and B were
    // passed over and not merely still to come.
    ASSERT_TRUE(ui.runUntil([&] { return performer.executeCalls() == 2; }));
    ASSERT_EQ(performer.performed().size(), 1u);
    EXPECT_EQ(performer.performed()[0].kind, "C");
    {
        kova::TMutexLocker locker(performer.mutex);
        ASSERT_EQ(performer.pending.size(), 2u);
        EXPECT_EQ(performer.pending[0]->action.text, "A");
        EXPECT_EQ(performer.pending[1]->action.text, "B");
        performer.suspended.erase("Door");
    }
    // Lifting the suspension does not post anything in this test, so execute is called by hand. A
    // and B follow C, giving the order C, A, B.
    performer.execute();
    ASSERT_EQ(performer.performed().size(), 3u);
    EXPECT_EQ(performer.performed()[1].kind, "A");
    EXPECT_EQ(performer.performed()[2].kind, "B");
}

// Four producers add signals while an owner thread replaces the client macros under the list's write
// lock; a server-side macro waits and resumes beside them; the UI thread performs the queued webhooks,
// reading the same list, and the webhook's worker sends them (to a refused port).
TEST(MacroActionHandler, ProducersOwnerMacroThreadUiThreadAndWebhookShareTheirDataSafely)
{
    using vms_common::kova_core::OwnedSignal;
    using vms_common::kova_core::TMacro;
    using vms_common::kova_core::TMacroThread;
    using vms_common::kova_core::TSignal;
    vexor::test::MacroUiThread ui;
    auto log = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(log);
    vexor::test::WebhookPerformer performer;
    kova::TSharedSafeTypedList<TMacro*> macros(true);
    performer.macros = &macros;
    // Replaces both macros under one write lock, so a reader sees the old pair or the new one, not
    // a half-filled list. Running and queued work must therefore not hold on to macros from this
    // list without its lock.
    const auto fill = [&](int round) {
        kova::TWriteLocker writer(*macros.lock);
        macros.Clear();
        // The names repeat every three rounds, so successive lists hold different macros that
        // often share a name with an earlier one.
        auto* client = new MacroViewer(clientMacro("Hook " + std::to_string(round % 3), round, {}));
        auto* post = new TAction("POST", false);
        post->setString("value", "http://127.0.0.1:1/hook/%EventName%?v=%EventValue%");
        post->setString("Body", R"({"value":"%EventValue%"})");
        client->actions.Add(post);
        client->active = true;
        client->expectedSignals.Add(new TSignal("S"));
        client->expectedSignals[0]->parameters.clear();
        client->actionHandler = &performer;
        macros.Add(client);
        auto* waiting = new TMacro;
        waiting->name = "Waiter";
        waiting->active = true;
        waiting->expectedSignals.Add(new TSignal("S"));
        waiting->expectedSignals[0]->parameters.clear();
        auto* wait = new TAction("Wait", false);
        // A wait of zero seconds is due at the next check, so the macro keeps going through wait
        // and resume while the list is being replaced.
        wait->setValueText("0");
        // The macro is captured by plain pointer. The executor belongs to an action in that same
        // macro's list, so it is not kept beyond the macro.
        wait->executor = [waiting](TAction* a) { waiting->startWait(a); };
        waiting->actions.Add(wait);
        waiting->actions.Add(new TAction("After", false));
        macros.Add(waiting);
    };
    fill(0);
    TMacroThread thread(false);
    thread.setThreadName("ViewerMacroThread");
    // Replaces the thread's pauses by one millisecond, so it takes the list's lock far more often
    // and meets the other threads.
    thread.sleepMs = [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    thread.macroList = &macros;
    const auto signal = [](int value) {
        auto* s = new TSignal("S");
        s->setValue(std::to_string(value));
        // A signal that is not marked as triggered would be ignored by both macros.
        s->markTriggered();
        return OwnedSignal(s);
    };
    std::vector<std::thread> producers;
    // Four producers with 100 signals each; the values p * 1000 + i do not overlap, so producer 2
    // sends 2000 to 2099.
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&thread, &signal, p] {
            for (int i = 0; i < 100; ++i) {
                thread.AddSignal(signal(p * 1000 + i));
            }
        });
    }
    std::thread owner([&] {
        for (int round = 1; round <= 20; ++round) {
            fill(round);
        }
    });
    // The UI thread delivers while the others run.
    EXPECT_TRUE(ui.runUntil([&] { return !performer.performed().empty(); }));
    owner.join();
    for (std::thread& producer : producers) {
        producer.join();
    }
    // The owner is finished and the list no longer changes, so a further signal must lead to at
    // least one more performed webhook.
    const size_t before = performer.performed().size();
    thread.AddSignal(signal(-1));
    ASSERT_TRUE(ui.runUntil([&] { return performer.performed().size() > before; }));
    // The name is filled in as "S", while the value after "v=" is left out of the comparison,
    // because which signal a run picked up varies.
    ASSERT_TRUE(ui.runUntil(
        [&] { return log->contains("debug", "Macro webhook POST failed, with uri: http://127.0.0.1:1/hook/S?v="); }));
    // The macro thread is stopped while the list, the performer and the log are still there; being
    // declared after the list and the performer, it is also destroyed before them.
    thread.Terminate();
    vms_common::logger::Logger::instance().removeSink(log);
}

}  // namespace
