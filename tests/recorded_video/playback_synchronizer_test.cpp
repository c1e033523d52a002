// The playback synchroniser against a scripted recording of two cameras: request numbers, releases in
// frame-time order, stale answers, direction changes, speed limits and pacing (on a clock the test moves),
// the frame walk of predictive codecs, jumps, empty pictures and the audit lines.
#include "common/recorded_video/playback/playback_synchronizer.h"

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
using pb::RecordedFrame;
using pb::secondDays;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TPlaybackSynchronizer;

// The clock stands ten minutes after the recording's start, where playback begins.
constexpr double playbackBase = 46000.25;
constexpr double playbackNow = playbackBase + 600.0 * (1.0 / 86400.0);
constexpr double playbackTolerance = 0.01 * (1.0 / 86400000.0);

class PlaybackSync : public ::testing::Test {
protected:
    ~PlaybackSync() override
    {
        // The callbacks may hold locals of the test body, which are gone by now.
        sync->playingChanged = nullptr;
        sync->dateTimeChanged = nullptr;
        // Delayed releases and held pictures go back to their viewers before the viewers wait for them.
        clock->advance(5000);
        sync->clearDeviceSyncs();
        viewers.clear();
    }

    void addCamera(int32_t deviceId, std::vector<RecordedFrame> frames, int32_t streamType = 1)
    {
        auto viewer = pb::makePlaybackViewer(2, 7, deviceId, 0, streamType);
        recording.addCamera(deviceId, std::move(frames), viewer.get(),
                            {sync, std::make_shared<pb::NotingTask>(deviceId, log)});
        sync->addDeviceSync(viewer.get(), recording);
        viewers.push_back(std::move(viewer));
    }
    static double at(double ms) { return playbackBase + ms * msDays; }
    // User lines logged, in order.
    std::vector<std::string> auditLines()
    {
        std::vector<std::string> lines;
        for (const auto& line : capture->lines()) {
            if (line.kind == "user") {
                lines.push_back(line.text);
            }
        }
        return lines;
    }

    vexor::test::ScopedLogCapture capture;
    std::shared_ptr<pb::ManualClock> clock = std::make_shared<pb::ManualClock>(playbackNow);
    std::shared_ptr<TPlaybackSynchronizer> sync = std::make_shared<TPlaybackSynchronizer>(nullptr, clock);
    pb::ScriptedRecording recording;
    std::shared_ptr<pb::PictureLog> log = std::make_shared<pb::PictureLog>();
    std::vector<std::unique_ptr<TDeviceViewer>> viewers;
};

TEST_F(PlaybackSync, StartAsksEveryCameraForTheFirstPictureTenMinutesBack)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 5, 1));
    addCamera(2, pb::recordedFrames(at(600), 1000, 5, 1));
    addCamera(3, pb::recordedFrames(at(600), 1000, 5, 1), TPlaybackSynchronizer::stillStreamType);
    std::vector<bool> playingCalls;
    sync->playingChanged = [&playingCalls](bool playing) { playingCalls.push_back(playing); };
    sync->setUserName("anna");
    sync->startPlayback();

    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);  // the still stream is not started
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].serverId, 7u);
        EXPECT_EQ(sent[i].request.requestNumber, static_cast<int64_t>(i));
        EXPECT_EQ(sent[i].request.location, 1);
        EXPECT_NEAR(sent[i].request.dateTime.value(), playbackBase, playbackTolerance);
        EXPECT_EQ(sent[i].request.text, "");
    }
    EXPECT_TRUE(sync->playing());
    ASSERT_FALSE(playingCalls.empty());
    EXPECT_TRUE(playingCalls.back());
    const std::string expected =
        "anna;StartPlayback;Operator;Live;DateTime=" + kova::TDateTime(playbackBase).utcToLocal().format("");
    EXPECT_EQ(auditLines(), std::vector<std::string>{expected});
}

TEST_F(PlaybackSync, FasterCameraWaitsAndReleasesAlternateByFrameTime)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 6, 1));
    addCamera(2, pb::recordedFrames(at(600), 1000, 6, 1));
    std::vector<double> reported;
    sync->dateTimeChanged = [&reported](const kova::TDateTime& t) { reported.push_back(t.value()); };
    sync->setSpeed(6);
    sync->startPlayback();

    ASSERT_TRUE(recording.answer(1));
    // Camera 1 is held until camera 2 has a picture, and asks for nothing meanwhile.
    EXPECT_TRUE(log->pictures().empty());
    EXPECT_FALSE(recording.answer(1));
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(recording.answer(2)) << round;
        ASSERT_TRUE(recording.answer(1)) << round;
    }
    const std::vector<std::pair<int32_t, double>> shown = log->shown();
    ASSERT_EQ(shown.size(), 8u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, i % 2 == 0 ? 1 : 2) << i;
        EXPECT_NEAR(shown[i].second, at(100.0 + 500.0 * static_cast<double>(i)), playbackTolerance) << i;
    }
    // The reported position follows the newest picture shown.
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back(), shown.back().second, playbackTolerance);
    EXPECT_NEAR(sync->playbackDateTime().value(), shown.back().second, playbackTolerance);
    // Numbers run on across both cameras: two starts and eight further requests.
    const auto sent = recording.requests();
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].request.requestNumber, static_cast<int64_t>(i));
    }
}

TEST_F(PlaybackSync, AnswerOfASupersededRequestIsDropped)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 6, 1));
    sync->setSpeed(6);
    sync->startPlayback();
    const pb::ScriptedRecording::Sent first = recording.requests().front();
    // Seek before the answer came: the start's answer is stale.
    sync->setPlaybackDateTime(kova::TDateTime(at(3000)), "", 2);
    ASSERT_TRUE(recording.answer(1));
    EXPECT_TRUE(log->pictures().empty());
    EXPECT_EQ(recording.requests().size(), 2u);
    ASSERT_TRUE(recording.answer(1));
    ASSERT_EQ(log->shown().size(), 1u);
    EXPECT_NEAR(log->shown()[0].second, at(2100), playbackTolerance);
    // The same answer once more (a duplicate from the server) is stale as well.
    recording.answerAgain(first.request);
    EXPECT_EQ(log->pictures().size(), 1u);
}

TEST_F(PlaybackSync, ReversingRestartsFromThePositionAndMagnitudeAloneDoesNot)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 6, 1));
    sync->setSpeed(6);
    sync->startPlayback();
    ASSERT_TRUE(recording.answer(1));
    ASSERT_TRUE(recording.answer(1));
    const double position = sync->playbackDateTime().value();
    EXPECT_NEAR(position, at(1100), playbackTolerance);
    capture->clear();
    const size_t before = recording.requests().size();

    sync->setSpeed(-6);
    auto sent = recording.requests();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().request.location, 0);
    EXPECT_NEAR(sent.back().request.dateTime.value(), position, playbackTolerance);
    const std::vector<std::string> lines = auditLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], ";StopPlayback;Operator;Live;");
    EXPECT_EQ(lines[1].rfind(";StartPlayback;Operator;Live;DateTime=", 0), 0u);
    EXPECT_TRUE(sync->playing());

    sync->setSpeed(-3);
    EXPECT_EQ(recording.requests().size(), before + 1);
    EXPECT_EQ(sync->speed(), -3);
}

TEST_F(PlaybackSync, SpeedNineSkipsASecondOnIntraOnlyCameras)
{
    addCamera(1, pb::recordedFrames(at(100), 200, 20, 1));
    sync->setSpeed(9);
    sync->startPlayback();
    ASSERT_TRUE(recording.answer(1));
    ASSERT_TRUE(recording.answer(1));
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 3u);
    // Pictures every 200 ms: the first after 1.1 s is the one at 1.3 s, and the next request 1 s after it.
    EXPECT_NEAR(sent[1].request.dateTime.value(), at(1100), playbackTolerance);
    EXPECT_NEAR(sent[2].request.dateTime.value(), at(2300), playbackTolerance);
    EXPECT_NEAR(log->shown().at(1).second, at(1300), playbackTolerance);
    EXPECT_EQ(sync->speed(), 9);
    EXPECT_TRUE(clock->delays.empty());
}

TEST_F(PlaybackSync, SpeedNineClampsToSixOnPredictiveCameras)
{
    addCamera(1, pb::recordedFrames(at(100), 40, 20, 5));
    sync->setSpeed(9);
    sync->startPlayback();
    ASSERT_TRUE(recording.answer(1));
    EXPECT_EQ(sync->speed(), 6);
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The next predicted frame, without a skip.
    EXPECT_EQ(sent[1].request.location, 1);
    EXPECT_NEAR(sent[1].request.dateTime.value(), at(100), playbackTolerance);
    ASSERT_TRUE(recording.answer(1));
    EXPECT_EQ(log->shown().size(), 2u);
}

// Speed magnitude and the delay before the second of two pictures 40 ms apart.
struct PaceCase {
    int32_t speed;
    double intervalMs;
    std::vector<int64_t> delays;
};

class PlaybackSyncPace : public PlaybackSync, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PlaybackSyncPace, ReleasesAreDelayedToTheSpeedWithoutSleeping)
{
    const PaceCase& c = GetParam();
    addCamera(1, pb::recordedFrames(at(100), c.intervalMs, 6, 1));
    sync->setSpeed(c.speed);
    sync->startPlayback();
    ASSERT_TRUE(recording.answer(1));
    ASSERT_EQ(log->shown().size(), 1u);
    ASSERT_TRUE(recording.answer(1));
    EXPECT_EQ(clock->delays, c.delays);
    if (c.delays.empty()) {
        EXPECT_EQ(log->shown().size(), 2u);
        return;
    }
    const auto delay = static_cast<double>(c.delays.front());
    // Not yet: the picture waits on a timer, not on a sleeping thread.
    EXPECT_EQ(log->shown().size(), 1u);
    // A picture arriving meanwhile waits its turn behind it.
    ASSERT_TRUE(recording.answer(1));
    EXPECT_EQ(recording.requests().size(), 3u);
    clock->advance(delay - 1);
    EXPECT_EQ(log->shown().size(), 1u);
    clock->advance(1);
    ASSERT_GE(log->shown().size(), 2u);
    EXPECT_NEAR(log->shown()[1].second, at(100 + c.intervalMs), playbackTolerance);
    // The waiting picture was handled after the release: it asked for the next one and waits its own time.
    EXPECT_EQ(recording.requests().size(), 4u);
    clock->advance(delay);
    ASSERT_EQ(log->shown().size(), 3u);
    EXPECT_NEAR(log->shown()[2].second, at(100 + 2 * c.intervalMs), playbackTolerance);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlaybackSyncPace,
                         ::testing::Values(PaceCase{1, 40, {80}}, PaceCase{2, 40, {40}}, PaceCase{3, 40, {20}},
                                           PaceCase{4, 40, {10}}, PaceCase{5, 40, {5}}, PaceCase{6, 40, {}},
                                           PaceCase{2, 5000, {1000}}, PaceCase{3, 5000, {}}));

// While a release waits for its time, the answers of superseded requests (seeks and steps come faster than
// the server answers) are dropped at once: parked behind the release each would hold one of the viewer's
// items, and a burst of commands empties the pool, so that the current answer finds no item.
TEST_F(PlaybackSync, StaleAnswersHoldNoItemWhileAReleaseIsDelayed)
{
    addCamera(1, pb::recordedFrames(at(100), 40, 40, 1));
    // Answers that took their items before their requests were superseded (the media service gives none to
    // an answer already superseded when it arrives).
    recording.setAnswersFiltered(false);
    sync->setSpeed(1);
    sync->startPlayback();
    ASSERT_TRUE(recording.answer(1));
    ASSERT_TRUE(recording.answer(1));
    ASSERT_EQ(clock->delays, std::vector<int64_t>{80});
    // Seek after seek: each one's request supersedes the one before.
    for (int i = 0; i < 20; ++i) {
        sync->setPlaybackDateTime(kova::TDateTime(at(100 + 40 * (i + 3))), "", 2);
    }
    auto& factory = viewers[0]->engine()->processFactory();
    const int32_t busyBefore = factory.busyCount();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(recording.answer(1)) << i;
    }
    EXPECT_EQ(factory.busyCount(), busyBefore);
    // The last seek's own answer still waits its turn behind the release, and then shows.
    ASSERT_TRUE(recording.answer(1));
    EXPECT_EQ(recording.lostAnswers.load(), 0);
    clock->advance(80);
    ASSERT_GE(log->shown().size(), 3u);
    EXPECT_NEAR(log->shown().back().second, at(100 + 40 * 22), playbackTolerance);
}

TEST_F(PlaybackSync, FrameWalkFromTheIntraFrameShowsOnlyTheWantedFrame)
{
    // Intra frames at 0 and 200 ms, predicted frames between, 40 ms apart.
    addCamera(1, pb::recordedFrames(at(0), 40, 10, 5));
    sync->showImagesAt(kova::TDateTime(at(120)), "");
    // The predicted frame at 120 ms, then its intra frame and the frames after it, one by one.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(recording.answer(1)) << i;
    }
    EXPECT_FALSE(recording.answer(1));
    const auto sent = recording.requests();
    const std::vector<double> asked = {120, 0, 40, 80, 120};
    ASSERT_EQ(sent.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(sent[i].request.location, 2) << i;
        EXPECT_NEAR(sent[i].request.dateTime.value(), at(asked[i]), playbackTolerance) << i;
    }
    // The first answer (a predicted frame without its intra frame) never reaches the decoder.
    const std::vector<pb::ShownPicture> pictures = log->pictures();
    ASSERT_EQ(pictures.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(pictures[i].frameTime, at(40.0 * static_cast<double>(i)), playbackTolerance);
        EXPECT_EQ(pictures[i].displayFlag, 0) << i;
    }
    EXPECT_NEAR(pictures[3].frameTime, at(120), playbackTolerance);
    EXPECT_EQ(pictures[3].displayFlag, 1);
    EXPECT_TRUE(pictures[3].flush);
    EXPECT_NEAR(sync->frameTimeOf(7, 1, 1).value(), at(120), playbackTolerance);

    // One frame forward: just the next frame, shown at once.
    log->clear();
    capture->clear();
    sync->setUserName("anna");
    sync->playFrameForward();
    ASSERT_TRUE(recording.answer(1));
    ASSERT_EQ(log->shown().size(), 1u);
    EXPECT_NEAR(log->shown()[0].second, at(160), playbackTolerance);
    EXPECT_EQ(auditLines(), std::vector<std::string>{"anna;PlayFrameForward;Operator;Live"});
}

struct StepCase {
    double nextSeconds;  // the camera's next picture after the current one
    double targetSeconds;  // where the jump lands
};

class PlaybackSyncStep : public PlaybackSync, public ::testing::WithParamInterface<StepCase> {};

TEST_P(PlaybackSyncStep, StepForwardMovesAMinuteOrJumpsTheGap)
{
    const StepCase& c = GetParam();
    addCamera(1, {{at(0), 0}, {at(c.nextSeconds * 1000), 0}, {at(c.nextSeconds * 2000), 0}});
    sync->showImagesAt(kova::TDateTime(at(0)), "");
    ASSERT_TRUE(recording.answer(1));
    std::vector<double> reported;
    sync->dateTimeChanged = [&reported](const kova::TDateTime& t) { reported.push_back(t.value()); };
    sync->playStepForward();
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].request.location, 2);
    EXPECT_NEAR(sent[1].request.dateTime.value(), at(c.targetSeconds * 1000), playbackTolerance);
    EXPECT_NEAR(sync->playbackDateTime().value(), at(c.targetSeconds * 1000), playbackTolerance);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0], at(c.targetSeconds * 1000), playbackTolerance);
}

INSTANTIATE_TEST_SUITE_P(Gaps, PlaybackSyncStep,
                         ::testing::Values(StepCase{30, 60}, StepCase{300, 300}, StepCase{60, 60}));

TEST_F(PlaybackSync, EmptyPictureRepeatsOnlyAForwardRequestTheServerCanStillAnswer)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 3, 1));
    sync->setSpeed(6);
    sync->startPlayback();
    // Nothing yet, but the server knows a later picture: the same request again.
    ASSERT_TRUE(recording.answerEmpty(1, at(5000)));
    auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].request.location, 1);
    EXPECT_EQ(sent[1].request.dateTime.value(), sent[0].request.dateTime.value());
    EXPECT_TRUE(sync->playing());
    // Nothing after it either: the camera stops, and with it playback.
    ASSERT_TRUE(recording.answerEmpty(1, 0));
    EXPECT_EQ(recording.requests().size(), 2u);
    EXPECT_FALSE(sync->playing());
    EXPECT_TRUE(log->pictures().empty());
}

TEST_F(PlaybackSync, EmptyPictureStopsABackwardCameraAndClearsASingleCamerasTimes)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 3, 1));
    sync->setSpeed(-2);
    sync->startPlayback();
    ASSERT_TRUE(recording.answerEmpty(1, at(9000)));
    EXPECT_EQ(recording.requests().size(), 1u);
    EXPECT_FALSE(sync->playing());

    sync->showImagesAt(kova::TDateTime(at(1100)), "");
    ASSERT_TRUE(recording.answer(1));
    EXPECT_NEAR(sync->frameTimeOf(7, 1, 1).value(), at(1100), playbackTolerance);
    sync->showImagesAt(kova::TDateTime(at(50)), "");
    ASSERT_TRUE(recording.answerEmpty(1, at(100)));
    EXPECT_EQ(sync->frameTimeOf(7, 1, 1).value(), 0.0);
    EXPECT_EQ(recording.requests().size(), 3u);
}

// A refresh before any position loads nothing again and writes no line; after a seek it loads the pictures of
// the position again with its lines.
TEST_F(PlaybackSync, ARefreshWithoutAPositionAsksForNothingAndWritesNoLine)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 3, 1));
    sync->setUserName("bo");
    sync->refreshPlaybackDateTime();
    EXPECT_TRUE(recording.requests().empty());
    EXPECT_TRUE(auditLines().empty());

    sync->setPlaybackDateTime(kova::TDateTime(at(1100)), "", 2);
    sync->refreshPlaybackDateTime();
    const auto sent = recording.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NEAR(sent[1].request.dateTime.value(), at(1100), playbackTolerance);
    const std::string seek = kova::TDateTime(at(1100)).utcToLocal().format("");
    EXPECT_EQ(auditLines().size(), 4u);
    EXPECT_EQ(auditLines().back(), "bo;SetPlaybackDateTime;Operator;Live;DateTime=" + seek + " executed");
}

TEST_F(PlaybackSync, AuditLinesOfStopSeekAndFrameBack)
{
    addCamera(1, pb::recordedFrames(at(100), 1000, 3, 1));
    sync->setUserName("bo");
    sync->stopPlayback();  // nothing active: no line
    sync->setPlaybackDateTime(kova::TDateTime(at(1100)), "", 4);
    ASSERT_TRUE(recording.answer(1));
    sync->playFrameBackward();
    sync->setSpeed(6);
    sync->startPlayback();
    sync->stopPlayback();
    const std::string seek = kova::TDateTime(at(1100)).utcToLocal().format("");
    const std::vector<std::string> expected = {"bo;SetPlaybackDateTime;Operator;Live;DateTime=" + seek,
                                               "bo;SetPlaybackDateTime;Operator;Live;DateTime=" + seek + " executed",
                                               "bo;PlayFrameBackward;Operator;Live", auditLines().at(3),
                                               "bo;StopPlayback;Operator;Live;"};
    EXPECT_EQ(auditLines(), expected);
    // The frame back asked for the previous picture and reported it.
    const auto sent = recording.requests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1].request.location, 2);
    EXPECT_NEAR(sent[1].request.dateTime.value(), at(100), playbackTolerance);
}

}  // namespace
