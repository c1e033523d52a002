// The flashback synchroniser against a scripted recording, on a clock the test moves: where the replay
// starts, its 2.25 times pace, the lag rule, and its ends (catching up, an empty picture, 20 s, no picture
// within 3 s), each reported once.
#include "common/recorded_video/playback/flashback_synchronizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/recording_log_sink.h"
#include "tests/recorded_video/playback_sync_support.h"

namespace {

namespace pb = vexor::test::playback;
using pb::msDays;
using pb::secondDays;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TFlashbackSynchronizer;
using vms_common::kova_core_client::ViewerItem;

constexpr double flashbackNow = 46000.5;
constexpr double flashbackTolerance = 0.01 * (1.0 / 86400000.0);

class Flashback : public ::testing::Test {
protected:
    ~Flashback() override
    {
        flashback->flashbackFinished = nullptr;
        clock->advance(30000);
        viewer.reset();
    }

    // The camera's recording: a picture every intervalMs over the last minute and the next one.
    void addCamera(double intervalMs, int gop)
    {
        viewer = pb::makePlaybackViewer(12, 9, 4);
        recording.addCamera(
            4,
            pb::recordedFrames(flashbackNow - 60 * secondDays, intervalMs, static_cast<int>(120000 / intervalMs), gop),
            viewer.get(), {flashback, std::make_shared<pb::NotingTask>(4, log)});
        flashback->addFlashbackDevice(viewer.get(), recording);
        flashback->flashbackFinished = [this](const std::shared_ptr<ViewerItem>& last) {
            finished.push_back(last ? last->resource->frameTime().value() : 0.0);
        };
    }
    // Answers the outstanding request after wallMs on the clock, then lets any pacing delay pass.
    bool answerAfter(double wallMs)
    {
        clock->advance(wallMs);
        const size_t delays = clock->delays.size();
        if (!recording.answer(4)) {
            return false;
        }
        if (clock->delays.size() > delays) {
            clock->advance(static_cast<double>(clock->delays.back()));
        }
        return true;
    }

    vexor::test::ScopedLogCapture capture;
    std::shared_ptr<pb::ManualClock> clock = std::make_shared<pb::ManualClock>(flashbackNow);
    std::shared_ptr<TFlashbackSynchronizer> flashback = std::make_shared<TFlashbackSynchronizer>(nullptr, clock);
    pb::ScriptedRecording recording;
    std::shared_ptr<pb::PictureLog> log = std::make_shared<pb::PictureLog>();
    std::unique_ptr<TDeviceViewer> viewer;
    std::vector<double> finished;
};

TEST_F(Flashback, StartsTenSecondsBeforeTheMomentWithAnAuditLine)
{
    addCamera(40, 1);
    flashback->setUserName("eve");
    const kova::TDateTime moment(flashbackNow - 10 * secondDays);
    flashback->startFlashback(9, 4, moment);
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].serverId, 9u);
    EXPECT_EQ(sent[0].request.deviceId, 4);
    EXPECT_EQ(sent[0].request.streamType, 2);
    EXPECT_EQ(sent[0].request.location, 2);
    EXPECT_NEAR(sent[0].request.dateTime.value(), flashbackNow - 20 * secondDays, flashbackTolerance);
    std::vector<std::string> lines;
    for (const auto& line : capture->lines()) {
        if (line.kind == "user") {
            lines.push_back(line.text);
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{"eve;StartFlashback;Operator;Live;ServerId=9,DeviceId=4,DateTime=" +
                                              moment.format("")});
}

TEST_F(Flashback, RunsAtTwoAndAQuarterTimesAndEndsOnCatchingUp)
{
    addCamera(40, 1);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    int answers = 0;
    while (finished.empty() && answers < 1000) {
        ASSERT_TRUE(answerAfter(1)) << answers;
        ++answers;
    }
    ASSERT_EQ(finished.size(), 1u);
    // 40 ms of recording: 40 / 1.5 = 26, / 1.5 = 17.3 ms of wall time, one of which went by already.
    // Every picture but the first waited that long; the first two delays are the 20 s limit and the 3 s
    // wait for the first picture.
    ASSERT_EQ(clock->delays.size(), static_cast<size_t>(answers));
    EXPECT_EQ(clock->delays[0], 20000);
    EXPECT_EQ(clock->delays[1], 3000);
    for (size_t i = 2; i < clock->delays.size(); ++i) {
        EXPECT_EQ(clock->delays[i], 16) << i;
    }
    // Caught up after about 10 s / (2.3 - 1) of wall time, well inside the 20 s.
    const double wallSeconds = (clock->nowUtc().value() - flashbackNow) / secondDays;
    EXPECT_GT(wallSeconds, 7.0);
    EXPECT_LT(wallSeconds, 8.5);
    // The picture that ended the replay is handed over and not shown; the ones before it were, in order.
    const auto shown = log->shown();
    ASSERT_EQ(shown.size(), static_cast<size_t>(answers - 1));
    EXPECT_NEAR(shown.front().second, flashbackNow - 20 * secondDays, flashbackTolerance);
    EXPECT_GT(finished[0], shown.back().second);
    EXPECT_NEAR(finished[0], clock->nowUtc().value() - 10 * secondDays, 0.5 * secondDays);
    EXPECT_TRUE(capture->contains("debug", "Finished flashback for device 4"));
    // Nothing more is asked for.
    EXPECT_EQ(recording.unanswered(4), 0u);
}

TEST_F(Flashback, EndsAfterTwentySecondsWhilePicturesKeepComingTooSlowly)
{
    // A predictive camera whose pictures come 100 ms apart for 40 ms of recording: never skipped, never
    // catching up.
    addCamera(40, 10);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    int answers = 0;
    while (finished.empty() && answers < 1000) {
        ASSERT_TRUE(answerAfter(100)) << answers;
        ++answers;
    }
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(answers, 200);
    EXPECT_NEAR(clock->nowUtc().value(), flashbackNow + 20 * secondDays, msDays);
    EXPECT_EQ(clock->delays, (std::vector<int64_t>{20000, 3000}));  // only the two limits
    // Each request asked for the picture right after the last one shown.
    const auto sent = recording.requests();
    ASSERT_GT(sent.size(), 2u);
    EXPECT_NEAR(sent[2].request.dateTime.value(), log->shown()[1].second, flashbackTolerance);
    // The answer still on its way when time ran out is dropped and ends nothing twice.
    clock->advance(100);
    if (recording.unanswered(4) > 0) {
        const size_t shown = log->shown().size();
        ASSERT_TRUE(recording.answer(4));
        EXPECT_EQ(log->shown().size(), shown);
    }
    EXPECT_EQ(finished.size(), 1u);
}

// A server that has no recording of the moment, or does not answer, sends nothing: the replay ends 3 s
// after its start (not 20 s later, with the panel's last live picture held all that time).
TEST_F(Flashback, EndsThreeSecondsAfterItsStartWhenNoPictureComes)
{
    addCamera(40, 1);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    clock->advance(2999);
    EXPECT_TRUE(finished.empty());
    clock->advance(1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], 0.0);  // no picture ended it
    EXPECT_TRUE(capture->contains("info", "Flashback for device 4: no recorded picture within 3 s; back to live"));
    EXPECT_TRUE(capture->contains("debug", "Finished flashback for device 4"));
    // The answer that comes after all is not shown, and the 20 s limit ends nothing more.
    ASSERT_TRUE(recording.answer(4));
    EXPECT_TRUE(log->pictures().empty());
    clock->advance(20000);
    EXPECT_EQ(finished.size(), 1u);
}

// Once a picture came, a server that goes silent mid-replay is left the whole 20 s (pictures of a recording
// may come slowly).
TEST_F(Flashback, EndsAfterTwentySecondsWhenTheServerGoesSilentMidReplay)
{
    addCamera(40, 1);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    ASSERT_TRUE(answerAfter(50));
    const double started = flashbackNow;
    clock->advance(19000 - (clock->nowUtc().value() - started) / msDays);
    EXPECT_TRUE(finished.empty()) << "the first picture came: the 3 s wait is over";
    clock->advance(1000);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_FALSE(capture->contains("info", "no recorded picture within"));
}

TEST_F(Flashback, EmptyPictureEndsTheReplayAtOnce)
{
    addCamera(40, 1);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    ASSERT_TRUE(answerAfter(1));
    ASSERT_TRUE(recording.answerEmpty(4, 0));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(log->shown().size(), 1u);
    clock->advance(30000);
    EXPECT_EQ(finished.size(), 1u);
}

// A 25 fps camera whose pictures come 100 ms apart (more than 1.5 times 40 ms): the intra-only one skips
// 1.5 times the wall interval ahead, the predictive one asks for the very next picture.
struct FlashbackLagCase {
    int gop;
    double skipMs;
};

class FlashbackLag : public Flashback, public ::testing::WithParamInterface<FlashbackLagCase> {};

TEST_P(FlashbackLag, LaggingIntraOnlyCameraSkipsAhead)
{
    addCamera(40, GetParam().gop);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    ASSERT_TRUE(answerAfter(100));
    ASSERT_TRUE(answerAfter(100));
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 3u);
    const double second = log->shown().at(1).second;
    EXPECT_NEAR(sent[2].request.dateTime.value(), second + GetParam().skipMs * msDays, 0.01 * msDays);
    EXPECT_EQ(sent[2].request.location, 1);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FlashbackLag, ::testing::Values(FlashbackLagCase{1, 150}, FlashbackLagCase{10, 0}));

TEST_F(Flashback, RestartDropsTheEarlierRunsAnswersAndKeepsCounting)
{
    addCamera(40, 1);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 10 * secondDays));
    const vms_common::kova_core_client::ImageRequest first = recording.requests()[0].request;
    clock->advance(2000);
    flashback->startFlashback(9, 4, kova::TDateTime(flashbackNow - 5 * secondDays));
    recording.answerAgain(first);
    EXPECT_TRUE(log->pictures().empty());
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].request.requestNumber, 1);
    // The first run's waits pass without ending the second one (its 3 s end at 3000 ms, its 20 s at 20 s);
    // the second run's own 3 s end it, once.
    clock->advance(2999);
    EXPECT_TRUE(finished.empty());
    clock->advance(1);
    EXPECT_EQ(finished.size(), 1u);
    clock->advance(20000);
    EXPECT_EQ(finished.size(), 1u);
}

}  // namespace
