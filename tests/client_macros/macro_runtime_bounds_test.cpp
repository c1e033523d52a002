// The command API's actions that cannot run (nothing works the queue off, as while a box is open): the
// queue of "API" holds its bound and refuses the rest with a line a second at most, the lines about the
// actions stop at their minute's share, and the viewer macros' own runs are still taken.
#include "client/macros/runtime/api_action_sequences.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core_client::MacroActionHandler;

size_t boundsLinesStartingWith(vexor::test::ScopedLogCapture& log, const std::string& start)
{
    size_t count = 0;
    for (const auto& line : log.sink().lines()) {
        count += line.text.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST(ViewerMacroEngineBounds, TheCommandApisQueueHoldsItsBoundAndRefusesTheRest)
{
    vexor::test::ScopedLogCapture log;
    client_macros::ViewerMacroEngine engine;
    const auto start = std::chrono::steady_clock::now();
    size_t refused = 0;
    size_t firstRefused = 0;
    for (size_t i = 0; i < 3000; ++i) {
        TAction action("selectnextpanel", false);
        action.setValueText(std::to_string(i));
        action.endOfSequence = true;
        if (!engine.executeApiAction(action)) {
            firstRefused = refused++ == 0 ? i : firstRefused;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        kova::TMutexLocker locker(engine.actionHandler().mutex);
        EXPECT_EQ(engine.actionHandler().pending.size(), MacroActionHandler::kMaxPendingPerMacro);
    }
    EXPECT_EQ(refused, 3000 - MacroActionHandler::kMaxPendingPerMacro);
    EXPECT_EQ(firstRefused, MacroActionHandler::kMaxPendingPerMacro);
    EXPECT_LE(boundsLinesStartingWith(log, "MACRO: macro 'API' has 1024 actions waiting"),
              static_cast<size_t>(1 + seconds));
    EXPECT_EQ(boundsLinesStartingWith(log, "MACRO: API action 'selectnextpanel'"),
              client_macros::ClientMacroActionHandler::kApiLinesPerMinute);

    // Another macro's run is still taken beside the full queue.
    TAction own("selectnextpanel", false);
    kova::TypedList<TAction*> run(false);
    run.Add(&own);
    EXPECT_TRUE(engine.actionHandler().queueMacroActions("Lobby", 3, run, {}, true));
}

// Large actions that cannot run (a box is open): what an account's connections hold waiting is bounded in
// bytes across all of them, whatever its count of actions; beyond, each is refused; another account's
// action is still taken, and so is the first of a connection once its account's queue is empty.
TEST(ViewerMacroEngineBounds, AnAccountsLargeActionsHoldItsBytesOnlyAcrossItsConnections)
{
    vexor::test::ScopedLogCapture log;
    client_macros::ViewerMacroEngine engine;
    const std::string large(1024 * 1024, 'x');
    size_t taken = 0;
    size_t refused = 0;
    for (int i = 0; i < 64; ++i) {
        TAction action("selectnextpanel", false);
        action.setValueText(large);
        action.endOfSequence = true;
        // Four connections of one account, in turn.
        (engine.executeApiAction(action, "API:" + std::to_string(i % 4), "demo") ? taken : refused) += 1;
    }
    size_t held = 0;
    {
        kova::TMutexLocker locker(engine.actionHandler().mutex);
        for (const auto& item : engine.actionHandler().pending) {
            held += vms_common::kova_core_client::macroActionBytes(item->action);
        }
    }
    RecordProperty("bytes_held", static_cast<int>(held));
    EXPECT_LE(held, MacroActionHandler::kMaxPendingBytesPerAccount);
    EXPECT_GE(taken, MacroActionHandler::kMaxPendingBytesPerAccount / large.size() - 1);
    EXPECT_EQ(taken + refused, 64u);
    EXPECT_GE(boundsLinesStartingWith(log, "MACRO: the actions of account 'demo' hold"), 1u);

    TAction other("selectnextpanel", false);
    other.setValueText(large);
    other.endOfSequence = true;
    EXPECT_TRUE(engine.executeApiAction(other, "API:9", "demo-admin"));
    engine.actionHandler().clearQueue();
    EXPECT_TRUE(engine.executeApiAction(other, "API:0", "demo"));
}

// Open sequences of an account hold a bounded number of bytes, across its connections; another connection's
// sequence of the same id is its own.
TEST(ViewerMacroEngineBounds, OpenSequencesOfAnAccountAreBoundedAndApartFromAnothersOfTheSameId)
{
    vexor::test::ScopedLogCapture log;
    client_macros::ApiActionSequences sequences;
    const std::string large(1024 * 1024, 'x');
    for (int i = 0; i < 40; ++i) {
        TAction part("selectnextpanel", false);
        part.setValueText(large);
        part.setSequenceId(5);
        EXPECT_TRUE(sequences.add(part, "API:1", "demo").empty());
    }
    TAction mine("selectnextpanel", false);
    mine.setValueText("mine");
    mine.setSequenceId(5);
    mine.endOfSequence = true;
    const std::vector<TAction> done = sequences.add(mine, "API:2", "demo-admin");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].valueText(), "mine");

    TAction end("selectnextpanel", false);
    end.setSequenceId(5);
    end.endOfSequence = true;
    // Grown beyond the bytes, the first connection's sequence was dropped whole.
    EXPECT_TRUE(sequences.add(end, "API:1", "demo").empty());
    EXPECT_GE(boundsLinesStartingWith(log, "MACRO: API sequence 5 dropped: more than"), 1u);
    // Many sequences of the account's four connections: the oldest go beyond the bytes.
    for (int id = 10; id < 40; ++id) {
        TAction part("selectnextpanel", false);
        part.setValueText(large);
        part.setSequenceId(id);
        sequences.add(part, "API:" + std::to_string(id % 4), "demo");
    }
    EXPECT_LE(sequences.openSequences(), client_macros::ApiActionSequences::kMaxBytesPerAccount / large.size());
}

}  // namespace
