// Viewer macros that start each other, loaded from the macro ini text as the user-server link hands it over
// and started once by the signal "MacroExecute": a macro that executes itself, two that execute each other,
// one whose "TriggerSignal" raises its own signal and a chain longer than a chain may be each run a bounded
// number of times, and afterwards the engine and the UI thread are free for the next macro.
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "common/macros/thread/macro_thread.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "tests/client_macros/macro_runtime_fixture.h"
#include "tests/common/post_recorder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::kova_core::TMacroThread;

// Any run of more macros than this is a loop the chain check let through.
constexpr int kChainRunawayRuns = 1000;

struct ChainAction {
    std::string name;
    std::string value;
};

// One macro section of the viewer macro list: one expected signal without parameters, then the actions,
// each with its "value".
std::string chainMacroSection(int id, const std::string& name, const std::string& signal,
                              const std::vector<ChainAction>& actions)
{
    std::string text = "[m" + std::to_string(id) + "]\r\nid=" + std::to_string(id) + "\r\nname=" + name +
                       "\r\ntimeout=0\r\nprofileid=1\r\nconditionaland=0\r\nactive=1\r\nmacrotimeout=0\r\nvalid=1\r\n"
                       "signal.count=1\r\nsignal.0.name=" +
                       signal + "\r\nsignal.0.parameter.count=0\r\naction.count=" + std::to_string(actions.size()) +
                       "\r\n";
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string prefix = "action." + std::to_string(i) + ".";
        text += prefix + "name=" + actions[i].name + "\r\n" + prefix + "parameter.count=1\r\n" + prefix +
                "parameter.0.name=value\r\n" + prefix + "parameter.0.type=string\r\n" + prefix +
                "parameter.0.value=" + actions[i].value + "\r\n";
    }
    return text + "\r\n";
}

// A macro that plays its own name as a sound, then does what follows; its signal never comes here.
std::string soundingMacro(int id, const std::string& name, const std::vector<ChainAction>& then)
{
    std::vector<ChainAction> actions{{"PlaySound", name}};
    actions.insert(actions.end(), then.begin(), then.end());
    return chainMacroSection(id, name, "AlarmInput1", actions);
}

struct ChainCase {
    const char* name;
    std::function<std::string()> macros;
    std::string started;
    // The sounds played, in order: one a run.
    std::vector<std::string> runs;
    // Part of the one line that ends the chain.
    std::string refusal;
};

// Named by its case in a failure's message.
void PrintTo(const ChainCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<ChainCase> chainCases()
{
    std::vector<ChainCase> cases;
    cases.push_back({"ItselfAfterASound",
                     [] {
                         return soundingMacro(1, "Loop", {{"MacroExecute", "Loop"}});
                     },
                     "Loop",
                     {"Loop"},
                     "macro 'Loop' is not started again: it already runs in this chain (Loop > Loop)"});
    cases.push_back({"TwoThatExecuteEachOther",
                     [] {
                         return soundingMacro(1, "Ping", {{"MacroExecute", "Pong"}}) +
                                soundingMacro(2, "Pong", {{"MacroExecute", "PING"}});
                     },
                     "Ping",
                     {"Ping", "Pong"},
                     "macro 'Ping' is not started again: it already runs in this chain (Ping > Pong > Ping)"});
    cases.push_back({"ItsOwnSignalRaisedByTriggerSignal",
                     [] {
                         return chainMacroSection(1, "Echo", "UserButtonClick",
                                                  {{"PlaySound", "Echo"}, {"TriggerSignal", "UserButtonClick"}});
                     },
                     "Echo",
                     {"Echo"},
                     "macro 'Echo' is not started again: it already runs in this chain (Echo > Echo)"});
    cases.push_back({"LongerThanAChainMayBe",
                     [] {
                         std::string text;
                         for (int i = 1; i <= 20; ++i) {
                             text += soundingMacro(i, "Step" + std::to_string(i),
                                                   {{"MacroExecute", "Step" + std::to_string(i + 1)}});
                         }
                         return text;
                     },
                     "Step1",
                     [] {
                         std::vector<std::string> runs;
                         for (size_t i = 1; i <= TMacroThread::kMaxMacroChain; ++i) {
                             runs.push_back("Step" + std::to_string(i));
                         }
                         return runs;
                     }(),
                     "macro 'Step17' is not started: its chain of executed macros is too long (Step1 > "});
    return cases;
}

class MacroChain : public ::testing::TestWithParam<ChainCase>, protected macro_runtime_test::MacroRuntimeFixture {
protected:
    MacroChain()
    {
        vms_common::kova_core::initPendingCalls();
        handler().playSound = [this](const std::string& name) {
            sounds.push_back(name);
            return true;
        };
        lists.setTargets(nullptr, &engine);
    }
    ~MacroChain() override
    {
        engine.stop();
        vms_common::kova_core::clearPendingCalls();
    }

    // The list as the user-server link hands it over, applied on the UI thread.
    void load(const std::string& text)
    {
        lists.macrosReceived(text);
        for (const auto& post : posts.posts(client_macros::ViewerMacroApiClient::kRunFunctionMessage)) {
            (*std::static_pointer_cast<std::function<void()>>(post.object))();
        }
    }

    // Runs what the macro thread hands the UI thread until the thread has nothing left to hand over (false,
    // with a failure, when it would not stop).
    bool runUntilIdle()
    {
        for (;;) {
            if (!QTest::qWaitFor([this] { return !engine.thread().isActive(); }, 20000)) {
                ADD_FAILURE() << "the macro thread did not become idle";
                return false;
            }
            const auto calls = posts.posts(vms_common::kova_core::kMainThreadCallMessage);
            if (calls.size() == dispatched) {
                return true;
            }
            for (size_t i = dispatched; i < calls.size(); ++i) {
                vms_common::kova_core::runPendingCall(calls[i].first);
            }
            dispatched = calls.size();
            if (sounds.size() > static_cast<size_t>(kChainRunawayRuns)) {
                ADD_FAILURE() << "the chain ran " << sounds.size() << " macros and goes on";
                return false;
            }
        }
    }

    vexor::test::PostRecorder posts;
    client_macros::ViewerMacroApiClient lists;
    std::vector<std::string> sounds;
    size_t dispatched = 0;
};

TEST_P(MacroChain, StartedOnceItRunsAsOftenAsTheChainAllows)
{
    const ChainCase& c = GetParam();
    load(c.macros() + chainMacroSection(99, "Key", "OperatorEvent", {{"PlaySound", "Key"}}));
    ASSERT_TRUE(engine.executeMacro(c.started));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(sounds, c.runs);
    EXPECT_EQ(lines(c.refusal).size(), 1u) << "the chain's end is logged once";

    // The engine and the UI thread are free: the next signal runs its macro at once, once.
    sounds.clear();
    engine.raiseKeyboardSignal(5);
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(sounds, (std::vector<std::string>{"Key"}));
}

INSTANTIATE_TEST_SUITE_P(Viewer, MacroChain, ::testing::ValuesIn(chainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

}  // namespace
