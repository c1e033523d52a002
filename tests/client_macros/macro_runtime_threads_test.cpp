// The viewer macro engine under load from every side at once, as the thread sanitizer should see it: eight
// command-API callers, the user-server link's thread pushing macro lists, the macro thread matching keyboard
// signals, and the UI thread refreshing the list, raising keys, changing active flags, ticking and taking
// the queued actions. Every API sequence reaches the queue whole, in arrival order; a sequence refused while
// the queue is at its bound is sent again.
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/base/text/text_conversions.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "common/macros/thread/macro_thread.h"
#include "tests/common/post_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core_client::PendingMacroAction;

std::string threadsList(int round)
{
    std::string text;
    for (int id = 1; id <= 3; ++id) {
        text += "[m" + std::to_string(id) + "]\r\nid=" + std::to_string(id) + "\r\nname=K" + std::to_string(id) +
                "\r\nactive=1\r\ntimeout=0\r\nsignal.count=1\r\nsignal.0.name=OperatorEvent\r\n"
                "signal.0.parameter.count=1\r\nsignal.0.parameter.0.name=value\r\n"
                "signal.0.parameter.0.value=PTZ.Keyboard.Key=F" +
                std::to_string(id) + "\r\naction.count=1\r\naction.0.name=Marker" + std::to_string(round) + "\r\n\r\n";
    }
    return text;
}

TEST(MacroRuntimeThreads, ApiCallersTheLinkAndTheUiThreadTogether)
{
    vexor::test::PostRecorder posts;
    client_macros::ViewerMacroEngine engine;
    client_macros::ViewerMacroApiClient client;
    client.setTargets(nullptr, &engine);
    engine.thread().macroList = &engine.macroList();

    constexpr int kCallers = 8;
    constexpr int kPerCaller = 10000;
    std::atomic<int> running{kCallers + 1};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerCaller; ++i) {
                TAction action("Marker", false);
                action.setValueText(std::to_string(t) + ":" + std::to_string(i));
                // Ids 1..50 of this caller (callers do not share a sequence), every 20th action ending one.
                action.setSequenceId(1 + t * 50 + (i / 20) % 50);
                action.endOfSequence = i % 20 == 19;
                if (!engine.executeApiAction(action)) {
                    // The queue of "API" was full and the whole sequence refused: it is sent again, as a
                    // peer answered with the refusal would, once the UI thread has taken some.
                    i -= 20;
                    std::this_thread::yield();
                }
            }
            --running;
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < 200; ++round) {
            client.macrosReceived(threadsList(round));
        }
        --running;
    });

    // The UI thread.
    std::map<int, int> nextOfCaller;
    int sequences = 0;
    int wrong = 0;
    size_t dispatched = 0;
    int step = 0;
    const auto drain = [&] {
        std::deque<std::unique_ptr<PendingMacroAction>> taken;
        {
            kova::TMutexLocker locker(engine.actionHandler().mutex);
            taken.swap(engine.actionHandler().pending);
        }
        int inSequence = 0;
        for (const auto& item : taken) {
            if (item->macroName != "API") {
                continue;
            }
            const std::vector<std::string> parts = kova::splitString(item->action.valueText(), ":", true);
            const int caller = std::stoi(parts[0]);
            const int index = std::stoi(parts[1]);
            // Each caller's actions come in its own order, a sequence of 20 at a time.
            wrong += index == nextOfCaller[caller] ? 0 : 1;
            nextOfCaller[caller] = index + 1;
            ++inSequence;
            if (item->lastOfRun) {
                wrong += inSequence == 20 && index % 20 == 19 ? 0 : 1;
                inSequence = 0;
                ++sequences;
            }
        }
        wrong += inSequence == 0 ? 0 : 1;
    };
    while (running > 0) {
        const auto all = posts.posts(client_macros::ViewerMacroApiClient::kRunFunctionMessage);
        for (; dispatched < all.size(); ++dispatched) {
            (*std::static_pointer_cast<std::function<void()>>(all[dispatched].object))();
        }
        engine.raiseKeyboardSignal(1 + step % 3);
        engine.setMacroActive("K" + std::to_string(1 + step % 3), step % 2 == 0);
        engine.tick();
        drain();
        ++step;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    engine.stop();
    drain();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(sequences, kCallers * kPerCaller / 20);
    for (int t = 0; t < kCallers; ++t) {
        EXPECT_EQ(nextOfCaller[t], kPerCaller) << t;
    }
}

}  // namespace
