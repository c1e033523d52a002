// The buffer of command-API action sequences: a sequence comes out whole, in arrival order, with the
// action that ends it; the bounds on open sequences, on actions in one and on the age of a sequence each
// drop with a warning; and callers on many threads each get their sequences complete and in order.
#include "client/macros/runtime/api_action_sequences.h"

#include "common/macros/actions/macro_action.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using client_macros::ApiActionSequences;
using vms_common::kova_core::TAction;

TAction sequenceAction(const std::string& value, int sequenceId, bool ends)
{
    TAction action("SwitchLayout", false);
    action.setValueText(value);
    if (sequenceId != 0) {
        action.setSequenceId(sequenceId);
    }
    action.endOfSequence = ends;
    return action;
}

std::vector<std::string> sequenceValues(const std::vector<TAction>& actions)
{
    std::vector<std::string> values;
    for (const TAction& action : actions) {
        values.push_back(action.valueText());
    }
    return values;
}

size_t sequenceWarnings(const vexor::test::RecordingLogSink& sink, const std::string& part)
{
    size_t n = 0;
    for (const auto& line : sink.lines()) {
        n += line.kind == "warning" && line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

struct SequenceStep {
    int id;
    bool ends;
    std::vector<std::string> expected;  // values handed out by this add
};

class ApiSequences : public ::testing::TestWithParam<std::vector<SequenceStep>> {};

TEST_P(ApiSequences, HandsOutEachSequenceWholeWhenItEnds)
{
    ApiActionSequences sequences;
    int n = 0;
    for (const SequenceStep& step : GetParam()) {
        const std::string value = "a" + std::to_string(++n);
        EXPECT_EQ(sequenceValues(sequences.add(sequenceAction(value, step.id, step.ends))), step.expected)
            << "step " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, ApiSequences,
                         ::testing::Values(
                             // 5, 7, 5(end): the two actions of 5 in arrival order; 7 stays open.
                             std::vector<SequenceStep>{{5, false, {}}, {7, false, {}}, {5, true, {"a1", "a3"}}},
                             // A new id with the end flag comes straight back.
                             std::vector<SequenceStep>{{9, true, {"a1"}}},
                             // Without a sequence id: filed under 0, waiting for 0 with the flag.
                             std::vector<SequenceStep>{{0, false, {}}, {3, true, {"a2"}}, {0, true, {"a1", "a3"}}},
                             // After it completed, the same id opens a new sequence.
                             std::vector<SequenceStep>{{4, true, {"a1"}}, {4, false, {}}, {4, true, {"a2", "a3"}}}));

TEST(ApiSequencesBounds, TheSixtyFifthOpenSequenceDropsTheOldestWithAWarning)
{
    vexor::test::ScopedLogCapture log;
    ApiActionSequences sequences;
    for (int id = 1; id <= 64; ++id) {
        EXPECT_TRUE(sequences.add(sequenceAction("x", id, false)).empty());
    }
    EXPECT_EQ(sequences.openSequences(), 64u);
    EXPECT_EQ(sequenceWarnings(log.sink(), "dropped"), 0u);
    EXPECT_TRUE(sequences.add(sequenceAction("x", 65, false)).empty());
    EXPECT_EQ(sequences.openSequences(), 64u);
    EXPECT_EQ(sequenceWarnings(log.sink(), "API sequence 1 dropped"), 1u);
    // Sequence 2 is still whole; sequence 1 is gone, so its end runs only itself.
    EXPECT_EQ(sequenceValues(sequences.add(sequenceAction("end2", 2, true))), (std::vector<std::string>{"x", "end2"}));
    EXPECT_EQ(sequenceValues(sequences.add(sequenceAction("end1", 1, true))), std::vector<std::string>{"end1"});
}

TEST(ApiSequencesBounds, TheActionBeyondTheLimitDropsTheWholeSequenceUntilItEnds)
{
    vexor::test::ScopedLogCapture log;
    ApiActionSequences sequences;
    for (size_t i = 0; i < ApiActionSequences::kMaxActions; ++i) {
        ASSERT_TRUE(sequences.add(sequenceAction("x", 8, false)).empty());
    }
    EXPECT_EQ(sequenceWarnings(log.sink(), "dropped"), 0u);
    EXPECT_TRUE(sequences.add(sequenceAction("x257", 8, false)).empty());
    EXPECT_EQ(sequenceWarnings(log.sink(), "API sequence 8 dropped: more than 256 actions"), 1u);
    // No part of the oversized sequence ever runs, not even its end; the next sequence 8 is new.
    EXPECT_TRUE(sequences.add(sequenceAction("more", 8, false)).empty());
    EXPECT_TRUE(sequences.add(sequenceAction("end", 8, true)).empty());
    EXPECT_EQ(sequences.openSequences(), 0u);
    EXPECT_EQ(sequenceValues(sequences.add(sequenceAction("fresh", 8, true))), std::vector<std::string>{"fresh"});
    EXPECT_EQ(sequenceWarnings(log.sink(), "dropped"), 1u);
}

TEST(ApiSequencesBounds, ASequenceSilentForSixtySecondsIsDroppedOnTheNextAdd)
{
    vexor::test::ScopedLogCapture log;
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    ApiActionSequences sequences([&now] { return now; });
    EXPECT_TRUE(sequences.add(sequenceAction("old", 1, false)).empty());
    EXPECT_TRUE(sequences.add(sequenceAction("young", 2, false)).empty());
    now += std::chrono::seconds(40);
    EXPECT_TRUE(sequences.add(sequenceAction("young2", 2, false)).empty());
    now += std::chrono::seconds(21);  // 61 s after sequence 1's last action, 21 s after sequence 2's
    EXPECT_TRUE(sequences.add(sequenceAction("other", 3, false)).empty());
    EXPECT_EQ(sequenceWarnings(log.sink(), "API sequence 1 dropped: no action for 60 s"), 1u);
    EXPECT_EQ(sequenceWarnings(log.sink(), "dropped"), 1u);
    EXPECT_EQ(sequenceValues(sequences.add(sequenceAction("end", 2, true))),
              (std::vector<std::string>{"young", "young2", "end"}));
    EXPECT_EQ(sequenceValues(sequences.add(sequenceAction("end1", 1, true))), std::vector<std::string>{"end1"});
}

// Eight callers, each with its own ids, sending 10,000 actions over ids 1..50 with every 20th ending its
// sequence: every sequence handed out holds exactly the caller's actions since its previous end, in order.
TEST(ApiSequencesThreads, ConcurrentCallersGetTheirSequencesWholeAndInOrder)
{
    ApiActionSequences sequences;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 10000;
    std::atomic<int> wrong{0};
    std::atomic<int> handedOut{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::map<int, std::vector<std::string>> open;
            for (int i = 0; i < kPerThread; ++i) {
                // Ids of this caller: 1..50 spread over the callers, so no two callers share a sequence.
                const int id = 1 + t * 50 + (i / 20) % 50;
                const bool ends = i % 20 == 19;
                const std::string value = std::to_string(t) + ":" + std::to_string(i);
                open[id].push_back(value);
                const std::vector<TAction> out = sequences.add(sequenceAction(value, id, ends));
                if (ends) {
                    if (sequenceValues(out) != open[id]) {
                        ++wrong;
                    }
                    open[id].clear();
                    ++handedOut;
                } else if (!out.empty()) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(handedOut.load(), kThreads * kPerThread / 20);
    EXPECT_EQ(sequences.openSequences(), 0u);
}

}  // namespace
