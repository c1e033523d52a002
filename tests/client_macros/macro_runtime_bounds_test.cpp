// The command API's actions that cannot run (nothing works the queue off, as while a box is open): the
// queue of "API" holds its bound and refuses the rest with a line a second at most, the lines about the
// actions stop at their minute's share, and the viewer macros' own runs are still taken.
#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

}  // namespace
