// The export synchroniser against a scripted two-camera recording: a video export walks each camera to
// its end and finishes once (also when the range is empty, also when late answers come), an image export
// delivers its pictures in their order, a predictive camera's wanted picture is reached from its intra
// frame, and a viewer whose item pool is full is asked for its next picture only once it has room.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "tests/common/recording_log_sink.h"
#include "tests/recorded_video/scripted_recording_support.h"

namespace {

using namespace vexor::test::scripted;
using vms_common::kova_core_client::TExportSynchronizer;
using vms_common::kova_core_client::TProcessItemViewer;
using vms_common::kova_core_client::ViewerItem;

constexpr double exportDay = 46100.0;

double exportAt(double seconds)
{
    return exportDay + seconds * scriptSecond;
}

int exportLogCount(const vexor::test::RecordingLogSink& sink, const std::string& part)
{
    int count = 0;
    for (const vexor::test::RecordingLogSink::Line& line : sink.lines()) {
        count += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

class ExportSyncTest : public ::testing::Test {
protected:
    ExportSyncTest()
    {
        vms_common::logger::Logger::instance().addSink(sink);
        sync->setExportFinished([this] { ++finishedCalls; });
        sync->setExportStarted([this] { ++startedCalls; });
        sync->setSingleImageReady([this](TProcessItemViewer* item) { delivered.push_back(item->frameTime().value()); });
        sync->setRetrySchedule([this](std::chrono::milliseconds delay, std::function<void()> retry) {
            EXPECT_EQ(delay, std::chrono::milliseconds(100));
            retries.push_back(std::move(retry));
        });
    }
    ~ExportSyncTest() override
    {
        sync->ClearDeviceSynchronizers();
        vms_common::logger::Logger::instance().removeSink(sink);
    }

    ScriptedCamera& camera(int32_t deviceId, std::vector<ScriptedFrame> frames, int32_t streamType)
    {
        cameras[deviceId] = std::make_unique<ScriptedCamera>(1, deviceId, std::move(frames));
        sync->addExportDevice(1, deviceId, deviceId + 100, 0, cameras[deviceId]->factory, streamType, requests);
        return *cameras[deviceId];
    }

    // Answers every request, in order, until none is left; pictures that pass the step go on (counted per
    // camera); returns the number of answers.
    int pump(int limit = 1000)
    {
        int answered = 0;
        SentRequest sent;
        while (answered < limit && requests.takePending(sent)) {
            std::shared_ptr<ViewerItem> item = cameras.at(sent.request.deviceId)->answer(sent.request);
            EXPECT_NE(item, nullptr);
            sync->process(item);
            if (item->result == 0) {
                passed[sent.request.deviceId].push_back(item->resource->frameTime().value());
            }
            ++answered;
        }
        return answered;
    }

    std::shared_ptr<vexor::test::RecordingLogSink> sink = std::make_shared<vexor::test::RecordingLogSink>();
    std::shared_ptr<TExportSynchronizer> sync = std::make_shared<TExportSynchronizer>();
    ScriptedRequests requests;
    std::map<int32_t, std::unique_ptr<ScriptedCamera>> cameras;
    std::map<int32_t, std::vector<double>> passed;
    std::vector<double> delivered;
    std::vector<std::function<void()>> retries;
    int finishedCalls = 0;
    int startedCalls = 0;
};

TEST_F(ExportSyncTest, EmptyRangeFinishesOnceAlsoWithLateAnswers)
{
    camera(1, scriptedFrames(exportAt(0), 10, 1.0), 3);
    camera(2, scriptedFrames(exportAt(0), 10, 1.0, 5), 3);
    sync->startExport(exportAt(100), exportAt(200));
    EXPECT_EQ(startedCalls, 1);
    ASSERT_EQ(requests.sent().size(), 2u);
    for (const SentRequest& sent : requests.sent()) {
        EXPECT_EQ(sent.request.location, 1);
        EXPECT_EQ(sent.request.streamType, 3);
        EXPECT_EQ(sent.request.dateTime.value(), exportAt(100));
    }
    EXPECT_EQ(pump(), 2);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_TRUE(passed.empty());
    EXPECT_TRUE(sync->unfinishedDevices().empty());
    // An answer that comes late (a repeated empty one, or a frame after the end) does not finish again.
    for (int32_t device : {1, 2}) {
        vms_common::kova_core_client::ImageRequest late;
        late.deviceId = device;
        late.streamType = 3;
        late.location = 1;
        late.dateTime = exportAt(device == 1 ? 100 : 0);
        sync->process(cameras.at(device)->answer(late));
    }
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(exportLogCount(*sink, "Export finished, last date time is:"), 1);
}

TEST_F(ExportSyncTest, TwoCamerasEachToItsEndThenFinishedOnce)
{
    // Camera 1 records 4 frames in the range, camera 2 records 9.
    camera(1, scriptedFrames(exportAt(0), 6, 2.0), 3);
    camera(2, scriptedFrames(exportAt(0), 12, 1.0, 4), 3);
    sync->setExportFinished([this] {
        ++finishedCalls;
        // The camera reaching the end last finishes the export, with its last picture.
        EXPECT_EQ(passed[1].size(), 5u);
        EXPECT_EQ(passed[2].size(), 8u);
        EXPECT_TRUE(sync->unfinishedDevices().empty());
    });
    sync->startExport(exportAt(0.5), exportAt(9));
    EXPECT_EQ(sync->unfinishedDevices(), (std::map<uint64_t, std::vector<int32_t>>{{1, {1, 2}}}));
    pump();
    EXPECT_EQ(finishedCalls, 1);
    // Every picture of the range goes on to the store step, the one at or past the end too.
    EXPECT_EQ(passed[1], (std::vector<double>{exportAt(2), exportAt(4), exportAt(6), exportAt(8), exportAt(10)}));
    ASSERT_EQ(passed[2].size(), 9u);
    EXPECT_EQ(passed[2].back(), exportAt(9));
    EXPECT_TRUE(sink->contains("debug", "Export finished for server 1 device 1, last date time is: "));
    EXPECT_TRUE(sink->contains("debug", "Export finished for server 1 device 2, last date time is: "));
    EXPECT_EQ(exportLogCount(*sink, "Export finished, last date time is:"), 1);
    // One request outstanding per camera: every request answered before the next of that camera.
    std::vector<int64_t> numbers;
    for (const SentRequest& sent : requests.sent()) {
        numbers.push_back(sent.request.requestNumber);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i], static_cast<int64_t>(i));
    }
}

TEST_F(ExportSyncTest, FrameBeforeTheStartIsLoggedAndStillPassed)
{
    camera(1, scriptedFrames(exportAt(0), 3, 1.0), 3);
    sync->startExport(exportAt(1), exportAt(1.5));
    vms_common::kova_core_client::ImageRequest early;
    early.deviceId = 1;
    early.streamType = 3;
    early.location = 2;
    early.dateTime = exportAt(0);
    std::shared_ptr<ViewerItem> item = cameras.at(1)->answer(early);
    sync->process(item);
    EXPECT_EQ(item->result, 0);
    EXPECT_TRUE(sink->contains("debug", "Export warning for server 1 device 1: received frame with date time "));
    EXPECT_TRUE(sink->contains("which is before export start date time"));
}

TEST_F(ExportSyncTest, NextRequestWaitsForRoomInTheViewersPool)
{
    ScriptedCamera& cam = camera(1, scriptedFrames(exportAt(0), 10, 1.0), 3);
    cam.factory.setItemLimit(2);
    sync->startExport(exportAt(0), exportAt(20));
    SentRequest sent;
    ASSERT_TRUE(requests.takePending(sent));
    std::shared_ptr<ViewerItem> first = cam.answer(sent.request);
    // A second picture still held further down the chain fills the pool.
    std::shared_ptr<ViewerItem> held = cam.answer(sent.request);
    ASSERT_TRUE(cam.factory.isExhausted());
    sync->process(first);
    EXPECT_EQ(requests.pendingCount(), 0u);
    ASSERT_EQ(retries.size(), 1u);
    // Still full: the check comes again 100 ms later.
    std::function<void()> retry = std::move(retries.front());
    retries.clear();
    retry();
    EXPECT_EQ(requests.pendingCount(), 0u);
    ASSERT_EQ(retries.size(), 1u);
    held.reset();
    retry = std::move(retries.front());
    retries.clear();
    retry();
    ASSERT_EQ(requests.pendingCount(), 1u);
    ASSERT_TRUE(requests.takePending(sent));
    EXPECT_EQ(sent.request.dateTime.value(), exportAt(1));
    EXPECT_TRUE(retries.empty());
}

TEST_F(ExportSyncTest, RetryAfterTheEntriesWereClearedSendsNothing)
{
    ScriptedCamera& cam = camera(1, scriptedFrames(exportAt(0), 10, 1.0), 3);
    cam.factory.setItemLimit(1);
    sync->startExport(exportAt(0), exportAt(20));
    SentRequest sent;
    ASSERT_TRUE(requests.takePending(sent));
    std::shared_ptr<ViewerItem> first = cam.answer(sent.request);
    sync->process(first);
    ASSERT_EQ(retries.size(), 1u);
    first.reset();
    sync->ClearDeviceSynchronizers();
    retries.front()();
    EXPECT_EQ(requests.pendingCount(), 0u);
}

TEST_F(ExportSyncTest, ImageSequenceTwoBeforeOneAfterInItsOrder)
{
    // Intra-only pictures 2 s apart; the reference lies between two of them.
    camera(1, scriptedFrames(exportAt(0), 20, 2.0), 4);
    sync->RequestImages(exportAt(21), 2, 1);
    EXPECT_EQ(requests.sent().front().request.location, 2);
    pump();
    // At the reference (the picture shown then, 20 s); after the reference picture's next frame time
    // (22 s), so 24 s; before the reference, so 20 s; before the third one's previous frame time (18 s).
    EXPECT_EQ(delivered, (std::vector<double>{exportAt(20), exportAt(24), exportAt(20), exportAt(16)}));
    EXPECT_TRUE(passed.empty());
    EXPECT_TRUE(sink->contains("debug", "RequestImages DateTime "));
    EXPECT_TRUE(sink->contains("debug", "RequestImageAfterDateTime DateTime "));
    EXPECT_TRUE(sink->contains("debug", "RequestImageBeforeDateTime DateTime "));
}

// The controller clears the entries from inside the callback when it has what it wants.
TEST_F(ExportSyncTest, CallbackMayClearTheEntries)
{
    camera(1, scriptedFrames(exportAt(0), 20, 2.0), 4);
    sync->setSingleImageReady([this](TProcessItemViewer* item) {
        delivered.push_back(item->frameTime().value());
        sync->ClearDeviceSynchronizers();
    });
    sync->RequestImages(exportAt(21), 2, 1);
    pump();
    EXPECT_EQ(delivered, (std::vector<double>{exportAt(20)}));
    EXPECT_EQ(requests.sent().size(), 1u);
}

TEST_F(ExportSyncTest, ImageSequenceOfOnePicture)
{
    camera(1, scriptedFrames(exportAt(0), 20, 2.0), 4);
    sync->RequestImages(exportAt(10), 0, 0);
    pump();
    EXPECT_EQ(delivered, (std::vector<double>{exportAt(10)}));
    EXPECT_EQ(requests.sent().size(), 1u);
}

TEST_F(ExportSyncTest, PredictedReferenceWalksFromItsIntraFrame)
{
    // Groups of 10 frames a second apart; the reference is the 7th frame of the second group.
    camera(1, scriptedFrames(exportAt(0), 30, 1.0, 10), 4);
    sync->RequestImages(exportAt(16.2), 0, 0);
    pump();
    EXPECT_EQ(delivered, (std::vector<double>{exportAt(16)}));
    // The frame at the reference, its intra frame, then one frame after the other up to the wanted one.
    std::vector<double> asked;
    for (const SentRequest& sent : requests.sent()) {
        asked.push_back(sent.request.dateTime.value());
    }
    std::vector<double> expected = {exportAt(16.2)};
    for (int s = 10; s <= 16; ++s) {
        expected.push_back(exportAt(s));
    }
    ASSERT_EQ(asked.size(), expected.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_DOUBLE_EQ(asked[i], expected[i]) << i;
    }
    EXPECT_TRUE(sink->contains("debug", "HandleSingleImage predicted frame received request intra frame "));
    EXPECT_TRUE(sink->contains("debug", "HandleSingleImage intra frame received request next predicted frame "));
    EXPECT_TRUE(sink->contains("debug", "HandleSingleImage requested (predicted) frame received "));
}

TEST_F(ExportSyncTest, BeforeRequestsOnAPredictiveCameraStayOnTheIntraFrame)
{
    camera(1, scriptedFrames(exportAt(0), 30, 1.0, 10), 4);
    sync->RequestImages(exportAt(25), 2, 1);
    pump();
    // The reference walks to 25 s and the after picture to the reference's next frame time (26 s). Each
    // picture before is the intra frame of the group holding the last frame before the time asked for:
    // before 25 s lies 24 s, of the group from 20 s; before that intra frame's previous frame (19 s) lies
    // 18 s, of the group from 10 s.
    EXPECT_EQ(delivered, (std::vector<double>{exportAt(25), exportAt(26), exportAt(20), exportAt(10)}));
}

}  // namespace
