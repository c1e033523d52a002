// The client macro action handler's queue walk over the real viewer controllers: operation names in any
// letter case, the skip after a failure, waits released by the tick while other macros go on, terminated
// waits, plug-in names, the unbound handler, and the tables of monitor, zoom, text and sound operations.
#include "client/admin/system/alarm_sounds.h"
#include "client/export/controller/export_controller.h"
#include "client/macros/runtime/client_macro_texts.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/system/datetime/date_time.h"
#include "tests/client_macros/macro_runtime_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using macro_runtime_test::macroAction;
using macro_runtime_test::MacroRuntimeFixture;
using vms_common::kova_core::TAction;
using vms_common::kova_core_client::MacroViewer;

// Each test gets a fixture of its own, so the log, the queue and the clock start afresh and line
// counts can be exact.
class MacroRuntimeHandler : public ::testing::Test, protected MacroRuntimeFixture {
protected:
    // A viewer macro of that name in the engine.
    void addMacro(const std::string& name, int32_t id)
    {
        // setMacros is given the full list each time, so the macros added earlier are carried
        // along in current. Names are not checked for duplicates: adding "Door" with 7 and then
        // with 8 leaves both, in that order.
        std::vector<MacroViewer> macros = current;
        MacroViewer macro;
        macro.name = name;
        macro.id = id;
        macro.active = true;
        macros.push_back(macro);
        current = macros;
        engine.setMacros(macros);
    }
    std::vector<MacroViewer> current;
};

TEST_F(MacroRuntimeHandler, HasSixtyFiveOperations)
{
    // A fixed number on purpose: adding or removing an operation in the handler's table has to be
    // matched here.
    EXPECT_EQ(handler().operationCount(), 65u);
}

TEST_F(MacroRuntimeHandler, AnOperationNameRunsInAnyLetterCaseAndLogsItLowerCase)
{
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    ASSERT_NE(screen, nullptr);
    for (const char* name : {"SWITCHLAYOUT", "SwitchLayout", "switchlayout"}) {
        // Both actions switch to a layout, despite the name of the first. Each spelling goes to
        // Clock and back to Desk, so the next spelling again has a real change to make and a
        // switch that did nothing would be seen.
        TAction hide = macroAction(name, "Clock");
        TAction show = macroAction(name, "Desk");
        run("A", {&hide});
        EXPECT_EQ(screen->layout(), layouts.hooks().layouts.findByName("Clock")) << name;
        run("A", {&show});
        EXPECT_EQ(screen->layout(), layouts.hooks().layouts.findByName("Desk")) << name;
    }
    // Three spellings with one switch to Desk each make three lines, all under the lower-case
    // name. The search in the log minds letter case, so the next check proves that the spelling of
    // the action is not logged.
    EXPECT_EQ(lines("action 'switchlayout' with value 'Desk' executed").size(), 3u);
    EXPECT_TRUE(lines("SWITCHLAYOUT").empty());
    // A name in neither list fails.
    TAction unknown = macroAction("switchlayout", "Nowhere");
    run("A", {&unknown});
    EXPECT_EQ(lines("MACRO: macro 'A', action 'switchlayout' with value 'Nowhere' could not be executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, AFailureSkipsTheRestOfItsRunButNotTheNextMacro)
{
    TAction first = macroAction("selectmonitor", "0");
    TAction failing = macroAction("selectmonitor", "no such monitor");
    TAction third = macroAction("setoriginallayout");
    TAction other = macroAction("setoriginallayout");
    // Queued without being executed, so that A's three actions and B's one stand in the same queue
    // when the next run walks it. Run one by one, the test could not show that the skip stops at
    // the border between two macros.
    run("A", {&first, &failing, &third}, {}, false);
    run("B", {&other});
    EXPECT_EQ(lines("MACRO: macro 'A', action 'selectmonitor' with value '0' executed").size(), 1u);
    EXPECT_EQ(
        lines("warning: MACRO: macro 'A', action 'selectmonitor' with value 'no such monitor' could not be executed")
            .size(),
        1u);
    // The third action is reported as skipped and not as failed, and it leaves the queue as well:
    // nothing is pending at the end.
    EXPECT_EQ(lines("warning: MACRO: macro 'A', action 'setoriginallayout' is skipped").size(), 1u);
    EXPECT_EQ(lines("MACRO: macro 'B', action 'setoriginallayout' with value '' executed").size(), 1u);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(MacroRuntimeHandler, AFailingLastActionDoesNotSkipTheNextRun)
{
    TAction failing = macroAction("selectmonitor", "no such monitor");
    TAction next = macroAction("setoriginallayout");
    // The failure is on the last action of its run, so there is nothing left to skip. If the skip
    // lasted beyond the run, it would swallow B's first action, which stands next in the same
    // queue.
    run("A", {&failing}, {}, false);
    run("B", {&next});
    EXPECT_TRUE(lines("is skipped").empty());
    EXPECT_EQ(lines("MACRO: macro 'B', action 'setoriginallayout' with value '' executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, AWaitHoldsItsMacroUntilTheTickWhileOthersRun)
{
    TAction wait = macroAction("wait", "5");
    TAction after = macroAction("setoriginallayout");
    run("A", {&wait, &after});
    // The one action left is the one after the wait. The wait itself leaves the queue when it runs
    // and lives on as the suspension of macro A.
    EXPECT_EQ(queued(), 1u);
    EXPECT_TRUE(lines("macro 'A', action 'setoriginallayout'").empty());

    TAction other = macroAction("setoriginallayout");
    run("B", {&other});
    EXPECT_EQ(lines("macro 'B', action 'setoriginallayout' with value '' executed").size(), 1u);
    // A new run of the waiting macro is refused.
    TAction again = macroAction("setoriginallayout");
    // The refusal comes when the run is queued, not when the queue is walked, so the count stays
    // at the one action held since the first run.
    run("A", {&again});
    EXPECT_EQ(lines("Ignoring macro A, macro is suspended").size(), 1u);
    EXPECT_EQ(queued(), 1u);

    // The clock goes to 4.9 seconds and then to 5.1 after the start of a wait of 5, so the two
    // ticks fall on either side of its end. The tick that finds the wait over also runs the held
    // action.
    now = kova::TDateTime(now.value() + 4.9 / 86400.0);
    engine.tick();
    EXPECT_EQ(queued(), 1u);
    now = kova::TDateTime(now.value() + 0.2 / 86400.0);
    engine.tick();
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(lines("macro 'A', action 'setoriginallayout' with value '' executed").size(), 1u);
}

// One command-API connection's "wait" holds back its own actions only: another connection's (another
// account, another address) run at once, and the waiting connection's next action runs after the wait.
TEST_F(MacroRuntimeHandler, AConnectionsWaitHoldsBackOnlyItsOwnActions)
{
    TAction wait = macroAction("wait", "3600");
    // Marks the action as a complete sequence of its own, so executeApiAction passes it on to the
    // queue instead of keeping it for further parts.
    wait.endOfSequence = true;
    TAction after = macroAction("setoriginallayout", "first");
    after.endOfSequence = true;
    ASSERT_TRUE(engine.executeApiAction(wait, "API:7", "viewer"));
    ASSERT_TRUE(engine.executeApiAction(after, "API:7", "viewer"));
    handler().execute();
    // The wait has run and "first" is held behind it. The name "API:7" serves as the macro name,
    // so each connection is suspended by itself, just as a viewer macro is.
    EXPECT_EQ(queued(), 1u);

    TAction other = macroAction("setoriginallayout", "second");
    other.endOfSequence = true;
    ASSERT_TRUE(engine.executeApiAction(other, "API:8", "admin"));
    handler().execute();
    EXPECT_EQ(lines("macro 'API:8', action 'setoriginallayout' with value 'second' executed").size(), 1u);
    // A second walk of the queue, with the clock unmoved, still leaves "first" where it is; what
    // ran for API:8 did not release it.
    EXPECT_TRUE(lines("action 'setoriginallayout' with value 'first' executed").empty());
    EXPECT_EQ(queued(), 1u);
}

// A connection that closed leaves nothing that steers the client: its actions waiting behind its own wait,
// its open sequence and its wait go, the bytes they held of the account are free again for the account's
// other connection, and that connection's actions run as before.
TEST_F(MacroRuntimeHandler, AClosedConnectionsQueuedActionsGoAndFreeTheirAccountsBytes)
{
    TAction wait = macroAction("wait", "3600");
    wait.endOfSequence = true;
    ASSERT_TRUE(engine.executeApiAction(wait, "API:7", "viewer"));
    // The wait has to run before the large actions are queued, so that API:7 is already suspended
    // and they pile up behind it.
    handler().execute();
    // Seven values of a little over 1 MiB each are taken, and a further one of a little over 2 MiB
    // must be refused. The test therefore holds for a bound per account between roughly 7 and 9
    // MiB; change the sizes along with the bound.
    const std::string large(1024 * 1024, 'x');
    for (int i = 0; i < 7; ++i) {
        TAction queuedAction = macroAction("setoriginallayout", "closed " + std::to_string(i) + large);
        queuedAction.endOfSequence = true;
        ASSERT_TRUE(engine.executeApiAction(queuedAction, "API:7", "viewer")) << i;
    }
    TAction open = macroAction("setoriginallayout", "open");
    // A sequence id without endOfSequence keeps this action among the open sequences, outside the
    // queue. That is why 7 are queued below while the drop reports 8.
    open.setSequenceId(5);
    EXPECT_TRUE(engine.executeApiAction(open, "API:7", "viewer"));
    TAction other = macroAction("setoriginallayout", "other" + std::string(2 * 1024 * 1024, 'y'));
    other.endOfSequence = true;
    // The account's bytes are full with what the first connection queued.
    EXPECT_FALSE(engine.executeApiAction(other, "API:8", "viewer"));
    handler().execute();
    EXPECT_EQ(queued(), 7u);

    EXPECT_EQ(engine.dropConnectionActions("API:7"), 8u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(engine.apiSequences().openSequences(), 0u);
    {
        // The lock guards suspended and is held in a block of its own, so that it is released
        // before the calls that follow work on the handler again.
        kova::TMutexLocker locker(handler().mutex);
        EXPECT_EQ(handler().suspended.count("API:7"), 0u);
    }
    EXPECT_EQ(lines("8 actions of macro 'API:7' dropped, its connection closed").size(), 1u);
    // The very action refused above is now taken, which shows that the drop gave the bytes back.
    ASSERT_TRUE(engine.executeApiAction(other, "API:8", "viewer"));
    handler().execute();
    EXPECT_EQ(lines("macro 'API:8', action 'setoriginallayout' with value 'other").size(), 1u);
    EXPECT_EQ(queued(), 0u);
    // Nothing of the closed connection is left to come back after its wait.
    now = kova::TDateTime(now.value() + 2.0 / 24);
    handler().checkWaitingMacros();
    EXPECT_TRUE(lines("macro 'API:7', action 'setoriginallayout'").empty());
    EXPECT_EQ(engine.dropConnectionActions("API:7"), 0u);
}

// Exports asked for by actions wait behind a running export up to a bound of each account: one account's
// requests do not refuse another's or the viewer's own macros', and the command-API peer whose request is
// refused hears why, as it does for a refused path.
TEST_F(MacroRuntimeHandler, EachAccountsWaitingExportsAreBoundedAndItsPeerHearsTheRefusal)
{
    QTemporaryDir destination;
    ASSERT_TRUE(destination.isValid());
    std::vector<std::pair<std::string, std::string>> answers;
    // Takes the place of the answer to the connection, so each refusal is recorded together with
    // the connection it was addressed to.
    handler().answerPeer = [&](const std::string& macroName, const std::string& text) {
        answers.emplace_back(macroName, text);
    };
    // With an export marked as running, the requests stay in the pending list and can be counted;
    // no real export has to be started.
    exporter.run().setClipExportRunning(true);
    // Names beginning with "API:" take the way of a connection, with an account, and the others
    // are queued as a viewer macro, where the account is not used. The ASSERT leaves the lambda
    // alone, not the test around it.
    const auto ask = [&](const std::string& macroName, const std::string& account, const std::string& title,
                         const std::string& path) {
        TAction request = macroAction("exportvideotag");
        request.setString("filepath", path);
        request.setString("startdate", "2026-12-20 10:00:00");
        request.setString("enddate", "2026-12-20 10:01:00");
        request.setString("title", title);
        request.endOfSequence = true;
        if (macroName.rfind("API:", 0) == 0) {
            ASSERT_TRUE(engine.executeApiAction(request, macroName, account));
            handler().execute();
        } else {
            run(macroName, {&request});
        }
    };
    const std::string path = destination.path().toStdString();
    // The loop runs to the bound inclusive, so it asks once more than an account may have waiting:
    // the last request gets the one refusal, and the pending list stops at the bound.
    for (size_t i = 0; i <= ExportRun::kMaxPendingExports; ++i) {
        ask("API:3", "demo", "tag " + std::to_string(i), path);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(std::string("API:3"), std::string("Error: Too many exports waiting")));
    EXPECT_EQ(exporter.run().pendingExports().size(), ExportRun::kMaxPendingExports);

    // The account "demo" is full at this point. One request from another account and one from the
    // viewer's own macro still get in, which makes the bound plus two, without a further answer.
    ask("API:4", "demo-admin", "admin's", path);
    ask("Lobby", "", "the viewer's own", path);
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_EQ(exporter.run().pendingExports().size(), ExportRun::kMaxPendingExports + 2);
    EXPECT_EQ(exporter.run().pendingExports().back().title, "the viewer's own");

    // A bad path is refused at once with its own text, and the answer goes to API:4, the
    // connection that asked, not to the one refused before.
    ask("API:4", "demo-admin", "nowhere", "/no-such-volume/tags");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::make_pair(std::string("API:4"), std::string("Error: Export path does not exist")));
}

// A wait's value is read without wrapping: a number beyond 32 bits waits as long as the longest wait, and a
// command-API connection's wait is bounded shorter than a viewer macro's.
TEST_F(MacroRuntimeHandler, AWaitIsBoundedAndNeverWraps)
{
    // Each case is checked shortly before and shortly after the expected end, both in seconds from
    // the start of its own wait.
    struct Case {
        const char* macro;
        const char* value;
        double stillWaitingAt;  // seconds
        double releasedAt;
    };
    // Taken from the handler so that the cases follow its limits. The row with "3600" expects the
    // limit and not its own value to end the wait, so it fits as long as the limit for connections
    // is not above about an hour.
    const double apiLongest = client_macros::ClientMacroActionHandler::kLongestApiWaitSeconds;
    const double longest = client_macros::ClientMacroActionHandler::kLongestWaitSeconds;
    // The last row has more digits than a 32-bit number but the value 7, so it must end between 6
    // and 8 seconds. A reader that judged by length alone would make it the longest wait.
    const Case cases[] = {
        {"API:3", "3600", apiLongest - 1, apiLongest + 1},
        {"API:3", "4294967297", apiLongest - 1, apiLongest + 1},  // 2^32 + 1, once read as 1
        {"Door", "2147483648", longest - 1, longest + 1},  // 2^31, once read as a negative wait
        {"Door", "99999999999", longest - 1, longest + 1},
        {"Door", "00000000000000000000007", 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.macro) + " " + c.value);
        // The clock is not set back between the cases, so the times are counted from here. Two
        // macro names are used again by later rows, which works because the wait before has been
        // released by then; otherwise the new run would be refused as suspended.
        const kova::TDateTime start = now;
        TAction wait = macroAction("wait", c.value);
        TAction after = macroAction("setoriginallayout");
        run(c.macro, {&wait, &after}, {}, false);
        handler().execute();
        ASSERT_EQ(queued(), 1u);
        now = kova::TDateTime(start.value() + c.stillWaitingAt / 86400.0);
        engine.tick();
        EXPECT_EQ(queued(), 1u);
        now = kova::TDateTime(start.value() + c.releasedAt / 86400.0);
        engine.tick();
        EXPECT_EQ(queued(), 0u);
        now = kova::TDateTime(now.value() + 1.0 / 86400.0);
    }
}

TEST_F(MacroRuntimeHandler, AWaitOfNoNumberEndsOnTheNextTick)
{
    TAction wait = macroAction("wait", "soon");
    TAction after = macroAction("setoriginallayout");
    run("A", {&wait, &after});
    // Even a wait without a usable number suspends its macro: the following action does not run in
    // the same walk of the queue but on the next tick, here after 0.2 seconds.
    EXPECT_EQ(queued(), 1u);
    now = kova::TDateTime(now.value() + 0.2 / 86400.0);
    engine.tick();
    EXPECT_EQ(queued(), 0u);
}

TEST_F(MacroRuntimeHandler, TerminatingAWaitingMacroDropsItsActionsOnTheNextTick)
{
    // macroterminate looks the name up among the engine's macros, so A has to be listed there, as
    // the failure for "Z" at the end shows. B is not listed and can still be run through the
    // handler.
    addMacro("A", 3);
    TAction wait = macroAction("wait", "100");
    TAction after = macroAction("setoriginallayout");
    run("A", {&wait, &after});
    ASSERT_EQ(queued(), 1u);
    TAction terminate = macroAction("macroterminate", "A");
    run("B", {&terminate});
    EXPECT_EQ(lines("macro 'B', action 'macroterminate' with value 'A' executed").size(), 1u);
    // The clock has not moved, so the wait of 100 seconds is far from over. The queue empties on
    // this tick because of the termination, and the held action is dropped without being run.
    engine.tick();
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(lines("macro 'A', action 'setoriginallayout'").empty());
    // It waits no more: its next run is taken.
    TAction fresh = macroAction("setoriginallayout");
    run("A", {&fresh});
    EXPECT_EQ(lines("macro 'A', action 'setoriginallayout' with value '' executed").size(), 1u);
    // A macro that does not exist cannot be terminated.
    TAction none = macroAction("macroterminate", "Z");
    run("B", {&none});
    EXPECT_EQ(lines("macro 'B', action 'macroterminate' with value 'Z' could not be executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, APluginNameInAnyCaseRunsThePluginOperation)
{
    TAction plugin = macroAction("Plugin.Notifications.Send", "x");
    run("A", {&plugin});
    // The name is matched and logged in lower case. An action with "plugin" in its name counts as
    // executed in the client, and no line about sending it to a server appears.
    EXPECT_EQ(lines("info: MACRO: macro 'A', action 'plugin.notifications.send' with value 'x' executed").size(), 1u);
    EXPECT_TRUE(lines("send action").empty());
    // A name neither in the table nor with "plugin" goes to the servers.
    TAction bookmark = macroAction("StoreBookmark");
    run("A", {&bookmark});
    EXPECT_EQ(lines("info: MACRO: macro 'A', send action 'storebookmark' to server").size(), 1u);
}

// "ShowExportImageDialog" and "ShowBookmarkDialog" open the export's image and bookmark dialogs for the
// selected panel, as the operator's buttons do; without a selected panel the export says so.
TEST_F(MacroRuntimeHandler, TheImageAndBookmarkDialogsOpenForTheSelectedPanel)
{
    // This local hides the fixture's member of the same name, so within this test warnings means
    // the texts the export would show.
    std::vector<std::string> warnings;
    exporter.showWarningText = [&](const QString& text) { warnings.push_back(text.toStdString()); };
    int imageDialogs = 0;
    int bookmarkDialogs = 0;
    exporter.runImageExportDialog = [&] {
        ++imageDialogs;
        return false;
    };
    exporter.runBookmarkDialog = [&] {
        ++bookmarkDialogs;
        return false;
    };
    TAction image = macroAction("ShowExportImageDialog");
    TAction bookmark = macroAction("ShowBookmarkDialog");
    run("A", {&image, &bookmark});
    // Each action brings its own message, and no dialog is opened. The handler still counts both
    // as executed, so the second one is not skipped.
    EXPECT_EQ(warnings, (std::vector<std::string>{"No device or panel selected", "No device or panel selected"}));
    EXPECT_EQ(imageDialogs + bookmarkDialogs, 0);

    auto shown = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(2);
    shown->serverId = 7;
    // Gives the viewer the time of a shown frame, 46000.25 or six in the morning, six hours before
    // the fixture's clock, before it becomes the selected one.
    shown->engine()->onFrameTime(kova::TDateTime(46000.25));
    exporter.setSelectedViewer(shown);
    run("A", {&image, &bookmark});
    EXPECT_EQ(imageDialogs, 1);
    EXPECT_EQ(bookmarkDialogs, 1);
    EXPECT_EQ(warnings.size(), 2u);
    // Two lines for each name, one from the run without a selected panel and one from this run,
    // since the log covers the whole test.
    EXPECT_EQ(lines("macro 'A', action 'showexportimagedialog' with value '' executed").size(), 2u);
    EXPECT_EQ(lines("macro 'A', action 'showbookmarkdialog' with value '' executed").size(), 2u);
}

TEST_F(MacroRuntimeHandler, AfterDeinitTheQueueIsDroppedWithTheErrorLine)
{
    // Checked before the stop, so that the empty callbacks afterwards are known to be the work of
    // stop and not of an engine that never set them.
    ASSERT_TRUE(static_cast<bool>(exporter.infoCallback));
    engine.stop();
    EXPECT_FALSE(static_cast<bool>(exporter.infoCallback));
    EXPECT_FALSE(static_cast<bool>(exporter.bookmarkCallback));
    EXPECT_FALSE(static_cast<bool>(exporter.videoTagCallback));
    TAction action = macroAction("setoriginallayout");
    // The action is still accepted into the queue after the stop. The walk then finds no
    // controllers, logs the error once and empties the queue without running anything.
    run("A", {&action});
    EXPECT_EQ(lines("error: MACRO: VexorClientControllers is no longer valid, one of its members is a nullptr").size(),
              1u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(lines("action 'setoriginallayout'").empty());
    // The export's events find no servers and no controllers: nothing happens, nothing breaks.
    handler().sendExportEvent("Info: Export started");
    handler().sendExportAction(macroAction("StoreBookmark"));
    handler().tagVideoFromExport(macroAction("TagVideoRange"));
}

TEST_F(MacroRuntimeHandler, SelectMonitorTakesATagThenAnIndex)
{
    monitors.createMonitor();
    monitors.createMonitor();
    // One monitor from the fixture's init and the two made here give the indexes 0 to 2, so "2" is
    // the last that fits and "7" lies beyond the end.
    ASSERT_EQ(monitors.model().getMonitorCount(), 3);
    struct Case {
        std::string value;
        bool done;
        int selected;  // index of the selected monitor afterwards, -1 for unchanged
    };
    const std::string firstTag = monitors.model().getMonitor(0)->tag();
    const std::vector<Case> cases{{"2", true, 2}, {"7", false, -1}, {firstTag, true, 0}, {"x1", false, -1}};
    for (const Case& c : cases) {
        TKovaMonitor* before = monitors.model().getSelectedMonitor();
        TAction action = macroAction("selectmonitor", c.value);
        run("A", {&action});
        TKovaMonitor* after = monitors.model().getSelectedMonitor();
        // A refused value must leave the selection where the case before put it: after "2" the
        // third monitor is still selected when "7" fails. The values differ from each other, so
        // every line count belongs to one case.
        EXPECT_EQ(after, c.selected < 0 ? before : monitors.model().getMonitor(c.selected)) << c.value;
        EXPECT_EQ(lines("action 'selectmonitor' with value '" + c.value + "' executed").size(), c.done ? 1u : 0u)
            << c.value;
    }
}

TEST(MacroRuntimeTexts, ZoomTakesExactlyFourPartsWithDefaults)
{
    struct Case {
        std::string value;
        bool ok;
        std::array<unsigned, 4> region;
    };
    // The defaults are 0, 0, 1920 and 1080, each taken for its own part. In "-5;7;;x" the negative
    // number becomes 0, 7 stays, the empty part becomes 1920 and x becomes 1080. An empty part
    // still counts as a part; three or five parts are refused.
    const std::vector<Case> cases{
        {"1;2;3", false, {}},     {"a;b;c;d", true, {0, 0, 1920, 1080}}, {"10;20;300;200", true, {10, 20, 300, 200}},
        {"1;2;3;4;5", false, {}}, {"-5;7;;x", true, {0, 7, 1920, 1080}},
    };
    for (const Case& c : cases) {
        std::array<unsigned, 4> region{};
        EXPECT_EQ(client_macros::parseZoomRegion(c.value, region), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(region, c.region) << c.value;
        }
    }
}

TEST_F(MacroRuntimeHandler, ZoomReportsFalseForThreeNumbers)
{
    TAction three = macroAction("zoom", "1;2;3");
    TAction words = macroAction("zoom", "a;b;c;d");
    run("A", {&three});
    run("B", {&words});
    EXPECT_EQ(lines("action 'zoom' with value '1;2;3' could not be executed").size(), 1u);
    // Four words are four parts, so the defaults fill the region and the operation succeeds. What
    // fails a zoom here is the number of parts, not their content.
    EXPECT_EQ(lines("action 'zoom' with value 'a;b;c;d' executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, SetTextFillsThePlaceholdersIntoTheSelectedButton)
{
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    layouts.placement().showLayout(desk, screen, false, true);
    TfoViewerPanelButton* button = nullptr;
    for (TfoViewerPanel* panel : desk->panels) {
        // Keeps the first panel that is a button panel; for the others the cast gives null and the
        // search goes on.
        button = button ? button : qobject_cast<TfoViewerPanelButton*>(panel);
    }
    ASSERT_NE(button, nullptr);
    desk->selectedPanel = button;
    TAction text = macroAction("settext", "%EventName%/%DeviceName%");
    // The event supplies EventName but no DeviceName. The unknown placeholder becomes empty text
    // instead of staying in the caption, and the slash between them is kept, hence "Motion/".
    run("A", {&text}, {{"EventName", "Motion"}});
    EXPECT_EQ(button->caption, "Motion/");
    // Without a button or map item selected, the text has nowhere to go.
    desk->selectedPanel = nullptr;
    TAction lost = macroAction("settext", "x");
    run("A", {&lost});
    EXPECT_EQ(lines("action 'settext' with value 'x' could not be executed").size(), 1u);
}

TEST(MacroRuntimeTexts, DeviceTypesByBrand)
{
    // The numbers sit at the borders where the answer changes: 0 and 1, 49 to 51, 52 to 56, and 81
    // and 82. A new brand at the end of the range moves the last border.
    const std::vector<std::pair<int, std::string>> cases{{0, "None"},    {1, "Camera"},  {49, "Camera"}, {50, "IO"},
                                                         {51, "Camera"}, {52, "Camera"}, {53, "None"},   {54, "None"},
                                                         {55, "IO"},     {56, "Camera"}, {81, "Camera"}, {82, "None"}};
    for (const auto& [brand, type] : cases) {
        EXPECT_EQ(client_macros::ClientMacroActionHandler::deviceTypeOfBrand(brand), type) << brand;
    }
}

TEST_F(MacroRuntimeHandler, PlaySoundPlaysOnlyListedNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The closing slash is needed because the path expected below is the folder text followed
    // directly by the file name.
    const std::string folder = dir.path().toStdString() + "/";
    QFile wav(dir.filePath("beep.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF", 4);
    wav.close();
    std::vector<std::string> played;
    // Runs the real lookup of names on the temporary folder and replaces just the player, which
    // records the path and reports success. What reaches played has therefore passed the check of
    // the name.
    handler().playSound = [&](const std::string& name) {
        return ::playSound(name, folder, [&](const QString& path) {
            played.push_back(path.toStdString());
            return true;
        });
    };
    TAction listed = macroAction("playsound", "Beep");
    TAction outside = macroAction("playsound", "../x");
    TAction missing = macroAction("playsound", "Gong");
    run("A", {&listed});
    run("B", {&outside});
    run("C", {&missing});
    ASSERT_EQ(played.size(), 1u);
    // "Beep" finds beep.wav, so the letter case of the name does not matter. The other two fail
    // before the player is called, which is why a single path was recorded.
    EXPECT_EQ(played[0], folder + "beep.wav");
    EXPECT_EQ(lines("action 'playsound' with value 'Beep' executed").size(), 1u);
    EXPECT_EQ(lines("action 'playsound' with value '../x' could not be executed").size(), 1u);
    EXPECT_EQ(lines("action 'playsound' with value 'Gong' could not be executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, TheMicrophoneStartsOnlyForTheExactStartName)
{
    TAction start = macroAction("StartMicrophoneConversation", "mic-1");
    TAction lower = macroAction("startmicrophoneconversation", "mic-2");
    TAction stop = macroAction("StopMicrophoneConversation", "mic-1");
    run("A", {&start, &lower, &stop});
    using Call = std::pair<std::string, bool>;
    // The lower-case spelling finds the same operation but arrives with the flag false, as a stop
    // for mic-2. The operation is found in any letter case, while the start depends on the name as
    // it was written.
    EXPECT_EQ(microphone.calls, (std::vector<Call>{{"mic-1", true}, {"mic-2", false}, {"mic-1", false}}));
}

TEST_F(MacroRuntimeHandler, TheSystemWarningDialogIsRefusedWhileTheViewIsShown)
{
    // The view counts as already open, so the action is reported as failed and not quietly
    // ignored; in a longer run the actions after it would be skipped.
    warnings.visible = true;
    TAction show = macroAction("showsystemwarningdialog");
    run("A", {&show});
    EXPECT_EQ(lines("action 'showsystemwarningdialog' with value '' could not be executed").size(), 1u);
    EXPECT_EQ(warnings.shown, 0);
}

TEST_F(MacroRuntimeHandler, MacroSetActiveChangesTheFirstMacroOfThatName)
{
    addMacro("Door", 7);
    addMacro("Door", 8);
    TAction off = macroAction("macrosetinactive", "Door");
    TAction missing = macroAction("macrosetactive", "Nobody");
    run("A", {&off});
    run("B", {&missing});
    // Taken after both runs, because the operations work on this same list; the lock is then held
    // to the end of the test while the entries are read.
    kova::TReadLocker reader(*engine.macroList().lock);
    ASSERT_EQ(engine.macroList().Count(), 2);
    // The first entry has id 7 and is switched off, the second with id 8 stays active: the search
    // by name ends at the first match.
    EXPECT_FALSE(engine.macroList()[0]->active);
    EXPECT_TRUE(engine.macroList()[1]->active);
    EXPECT_EQ(lines("action 'macrosetactive' with value 'Nobody' could not be executed").size(), 1u);
}

}  // namespace

namespace {

TEST_F(MacroRuntimeHandler, SelectPanelWithALayoutIdAndNoNameClearsTheFirstShownLayout)
{
    // Kept as the macros have always behaved: the first monitor that shows a layout, whichever it is.
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    TLayout* desk = layouts.hooks().layouts.findByName("Desk");
    ASSERT_NE(desk, nullptr);
    layouts.placement().showLayout(desk, screen, false, true);
    // A panel has to be selected beforehand, or the check for null below could not show that the
    // action cleared it.
    desk->selectedPanel = desk->panels.empty() ? nullptr : desk->panels.front();
    TAction clear = macroAction("selectpanel");
    // The id matches neither layout of the fixture, and yet Desk loses its selection. The presence
    // of a layout id picks this way through the operation, not its value.
    clear.setString("layoutid", "some-other-layout");
    run("A", {&clear});
    EXPECT_EQ(lines("action 'selectpanel' with value '' executed").size(), 1u);
    EXPECT_EQ(desk->selectedPanel, nullptr);
    // Without a layout id and without an active layout there is nothing to select on.
    layouts.placement().setMonitorLayout(nullptr, screen, false);
    TAction none = macroAction("selectpanel", "Panel1");
    run("A", {&none});
    EXPECT_EQ(lines("action 'selectpanel' with value 'Panel1' could not be executed").size(), 1u);
}

TEST_F(MacroRuntimeHandler, SelectDeviceFromPanelWithoutAPanelSendsNothingAndSucceeds)
{
    TAction action = macroAction("selectdevicefrompanel", "GoToPreset");
    // No layout has been shown, so there is no panel to take a device from. The action still
    // counts as done, and the actions after it in a macro would go on.
    run("A", {&action});
    EXPECT_EQ(lines("action 'selectdevicefrompanel' with value 'GoToPreset' executed").size(), 1u);
    EXPECT_TRUE(lines("send action").empty());
}

TEST_F(MacroRuntimeHandler, TextSignalsFillTheCatalogueEntryOnlyWhileBound)
{
    // The entry belongs to the fixture's own signalList, the one the controllers point to, so the
    // pointer stays good and shows what the handler writes into it.
    vms_common::kova_core::TSignal* region = signalList.find("RegionClick");
    ASSERT_NE(region, nullptr);
    handler().raiseTextSignal("RegionClick", "Gate.2");
    EXPECT_EQ(region->getValue(), "Gate.2");
    EXPECT_TRUE(region->triggered);
    // Raised without a server, the signal carries the server id as the text "0" and not as an
    // empty string.
    EXPECT_EQ(region->getString("serverid"), "0");
    // A name the catalogue does not have raises nothing; after the stop nothing is raised at all.
    handler().raiseTextSignal("NoSuchSignal", "x");
    engine.stop();
    handler().raiseTextSignal("RegionClick", "Door.1");
    // The value from before the stop is still there: stopping unbinds the handler but does not
    // reset the catalogue's entries.
    EXPECT_EQ(region->getValue(), "Gate.2");
}

}  // namespace

namespace {

TEST_F(MacroRuntimeHandler, TheLayoutControllerRaisesTheViewerSignalsUntilTheStop)
{
    vms_common::kova_core::TSignal* changed = signalList.find("layoutChangedTo");
    vms_common::kova_core::TSignal* button = signalList.find("UserButtonClick");
    ASSERT_NE(changed, nullptr);
    ASSERT_NE(button, nullptr);
    ILayoutMonitorView* screen = monitors.getPrimaryMonitor();
    // The signal is raised by the layout controller itself and not by a macro action: the engine's
    // init has filled its viewer hooks, and showing a layout passes the layout's name through
    // them.
    layouts.placement().showLayout(layouts.hooks().layouts.findByName("Desk"), screen, false, true);
    EXPECT_EQ(changed->getValue(), "Desk");
    layouts.pressButton("Open door");
    EXPECT_EQ(button->getValue(), "Open door");
    engine.stop();
    // The stop has to empty these hooks, because the layout controller outlives the engine and
    // would otherwise call into it at the next change of layout.
    EXPECT_FALSE(static_cast<bool>(layouts.hooks().viewerSignals.onLayoutChanged));
    EXPECT_FALSE(static_cast<bool>(layouts.hooks().viewerSignals.onRegionClick));
    layouts.placement().showLayout(layouts.hooks().layouts.findByName("Clock"), screen, false, true);
    layouts.pressButton("Close door");
    // Clock was shown and a second button pressed after the stop, yet both entries keep their last
    // values, so the controller works on without the engine.
    EXPECT_EQ(changed->getValue(), "Desk");
    EXPECT_EQ(button->getValue(), "Open door");
}

}  // namespace
