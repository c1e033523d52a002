// Edge-recording images against a scripted recording: queued requests are answered one at a time in queue
// order, a predicted wanted frame is reached from its intra frame, the single-image rules for pictures
// meant for earlier requests, and requests queued from another thread while pictures are delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/recorded_video/export/edge_recording_image_synchronizer.h"
#include "common/recorded_video/playback/device_synchronization.h"
#include "tests/common/recording_log_sink.h"
#include "tests/recorded_video/scripted_recording_support.h"

namespace {

using namespace vexor::test::scripted;
using vms_common::kova_core_client::EdgeRecordingImageSynchronizer;
using vms_common::kova_core_client::ImageRequest;
using vms_common::kova_core_client::TProcessItemViewer;
using vms_common::kova_core_client::ViewerItem;

constexpr double edgeDay = 46200.5;

double edgeAt(double seconds)
{
    return edgeDay + seconds * scriptSecond;
}

struct EdgeDelivery {
    double frameTime = 0.0;
    double requested = 0.0;
};

class EdgeSyncTest : public ::testing::Test {
protected:
    EdgeSyncTest()
    {
        vms_common::logger::Logger::instance().addSink(sink);
        sync.setEdgeImageReady([this](void* item, const kova::TDateTime& requested) {
            std::lock_guard<std::mutex> lock(deliveredMutex);
            delivered.push_back({static_cast<TProcessItemViewer*>(item)->frameTime().value(), requested.value()});
        });
    }
    ~EdgeSyncTest() override
    {
        sync.removeEdgeDevice();
        vms_common::logger::Logger::instance().removeSink(sink);
    }

    // A camera of groups of 10 frames a second apart (or intra-only frames), added as an edge viewer.
    void addCamera(int group)
    {
        cam = std::make_unique<ScriptedCamera>(2, 5, scriptedFrames(edgeAt(0), 40, 1.0, group));
        sync.addEdgeDevice(2, 5, 9, 0, cam->factory, 8, requests);
    }

    // Answers requests in order until none is left.
    void pump()
    {
        SentRequest sent;
        while (requests.takePending(sent)) {
            std::shared_ptr<ViewerItem> item = cam->answer(sent.request);
            sync.process(item);
            EXPECT_EQ(item->result, -1);
        }
    }

    std::vector<double> requestedTimes() const
    {
        std::vector<double> times;
        for (const SentRequest& sent : requests.sent()) {
            times.push_back(sent.request.dateTime.value());
        }
        return times;
    }

    std::shared_ptr<vexor::test::RecordingLogSink> sink = std::make_shared<vexor::test::RecordingLogSink>();
    EdgeRecordingImageSynchronizer sync;
    ScriptedRequests requests;
    std::unique_ptr<ScriptedCamera> cam;
    std::mutex deliveredMutex;
    std::vector<EdgeDelivery> delivered;
};

TEST_F(EdgeSyncTest, ThreeQueuedRequestsAnsweredInQueueOrder)
{
    for (const int group : {0, 10}) {
        requests.reset();
        delivered.clear();
        addCamera(group);
        sync.queueEdgeImage(nullptr, 1, edgeAt(33));
        sync.queueEdgeImage(nullptr, 2, edgeAt(5));
        sync.queueEdgeImage(nullptr, 3, edgeAt(17.5));
        // One request out while the queue holds three.
        ASSERT_EQ(requests.pendingCount(), 1u) << group;
        EXPECT_EQ(requests.sent().back().request.location, 2);
        EXPECT_EQ(requests.sent().back().request.streamType, 8);
        pump();
        ASSERT_EQ(delivered.size(), 3u) << group;
        EXPECT_EQ(delivered[0].requested, edgeAt(33));
        EXPECT_EQ(delivered[1].requested, edgeAt(5));
        EXPECT_EQ(delivered[2].requested, edgeAt(17.5));
        // The nearest frame of each, also when it had to be walked to from its intra frame.
        EXPECT_EQ(delivered[0].frameTime, edgeAt(33));
        EXPECT_EQ(delivered[1].frameTime, edgeAt(5));
        EXPECT_EQ(delivered[2].frameTime, edgeAt(17));
        EXPECT_EQ(sync.queuedCount(), 0u);
        sync.removeEdgeDevice();
    }
}

TEST_F(EdgeSyncTest, PredictedWantedFrameIsWalkedToFromItsIntraFrame)
{
    addCamera(10);
    sync.queueEdgeImage(nullptr, 1, edgeAt(14));
    pump();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].frameTime, edgeAt(14));
    const std::vector<double> asked = requestedTimes();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0], edgeAt(14));
    EXPECT_EQ(asked[1], edgeAt(10));
    EXPECT_DOUBLE_EQ(asked[5], edgeAt(14));
    // The log lines name the step and give the time as hh:nn:ss.zzz.
    EXPECT_TRUE(sink->contains("debug", "handleSingleImage predicted frame received request intra frame 12:00:10.000"));
    EXPECT_TRUE(sink->contains("debug", "handleSingleImage requested (predicted) frame received 12:00:14.000"));
}

TEST_F(EdgeSyncTest, SecondViewerDoesNotReplaceTheEntry)
{
    addCamera(0);
    ScriptedCamera other(2, 6, scriptedFrames(edgeAt(0), 5, 1.0));
    sync.addEdgeDevice(2, 6, 10, 0, other.factory, 8, requests);
    sync.queueEdgeImage(nullptr, 1, edgeAt(3));
    ASSERT_EQ(requests.sent().size(), 1u);
    EXPECT_EQ(requests.sent()[0].request.deviceId, 5);
}

TEST_F(EdgeSyncTest, RequestWithoutAnEntryWaitsUnsent)
{
    sync.queueEdgeImage(nullptr, 1, edgeAt(3));
    EXPECT_EQ(requests.sent().size(), 0u);
    EXPECT_EQ(sync.queuedCount(), 1u);
}

TEST_F(EdgeSyncTest, EmptyPictureIsDroppedAndTheQueueStays)
{
    addCamera(0);
    sync.queueEdgeImage(nullptr, 1, edgeAt(3));
    sync.queueEdgeImage(nullptr, 2, edgeAt(4));
    SentRequest sent;
    ASSERT_TRUE(requests.takePending(sent));
    sent.request.dateTime = edgeAt(-5);  // nothing recorded then: an empty picture
    std::shared_ptr<ViewerItem> item = cam->answer(sent.request);
    sync.process(item);
    EXPECT_EQ(item->result, -1);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(requests.pendingCount(), 0u);
    EXPECT_EQ(sync.queuedCount(), 2u);
}

// The single-image rules for pictures that answer an earlier request or come before any intra frame.
TEST_F(EdgeSyncTest, SingleImageRules)
{
    addCamera(10);
    sync.queueEdgeImage(nullptr, 1, edgeAt(16.2));
    SentRequest sent;
    ASSERT_TRUE(requests.takePending(sent));
    ImageRequest at = sent.request;
    // A first predicted frame asks for its intra frame at its header's time stamp and is not handed out.
    at.dateTime = edgeAt(16);
    sync.process(cam->answer(at));
    ASSERT_EQ(requests.pendingCount(), 1u);
    ASSERT_TRUE(requests.takePending(sent));
    EXPECT_EQ(sent.request.dateTime.value(), edgeAt(10));
    EXPECT_TRUE(delivered.empty());
    // A second predicted frame before any intra frame is taken as the answer: it lies nearest the wanted
    // time and its next frame (17 s) does not.
    sync.process(cam->answer(at));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].frameTime, edgeAt(16));
    // With an empty queue an accepted picture calls nothing and asks for nothing.
    const size_t asked = requests.sent().size();
    sync.process(cam->answer(at));
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(requests.sent().size(), asked);
}

TEST_F(EdgeSyncTest, IntraFrameAnsweringTheLastRequestIsAcceptedFarFromTheTarget)
{
    addCamera(10);
    sync.queueEdgeImage(nullptr, 1, edgeAt(36));
    SentRequest sent;
    ASSERT_TRUE(requests.takePending(sent));
    ImageRequest early = sent.request;
    early.dateTime = edgeAt(0);
    std::shared_ptr<ViewerItem> item = cam->answer(early);
    // Its requested time is the time asked for last.
    item->resource->setNextFrameTime(sent.request.dateTime);
    sync.process(item);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].frameTime, edgeAt(0));
    EXPECT_EQ(requests.pendingCount(), 0u);
}

TEST_F(EdgeSyncTest, CallbackMayQueueTheNextRequestItself)
{
    addCamera(0);
    int queued = 0;
    sync.setEdgeImageReady([&](void* item, const kova::TDateTime& requested) {
        delivered.push_back({static_cast<TProcessItemViewer*>(item)->frameTime().value(), requested.value()});
        if (++queued < 3) {
            sync.queueEdgeImage(nullptr, queued, edgeAt(10 + queued));
        }
    });
    sync.queueEdgeImage(nullptr, 0, edgeAt(10));
    pump();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].frameTime, edgeAt(12));
}

// Requests queued from another thread while pictures are delivered: every request is answered once, in
// the order it was queued (run under the thread sanitizer too).
TEST_F(EdgeSyncTest, RequestsQueuedDuringDeliveries)
{
    addCamera(10);
    constexpr int edgeThreadRequests = 200;
    std::thread ui([&] {
        for (int i = 0; i < edgeThreadRequests; ++i) {
            sync.queueEdgeImage(nullptr, i, edgeAt((i * 7) % 39 + 0.4));
        }
    });
    // Each answer sends the next request (of the walk or of the queue); the first comes when the other
    // thread queues it.
    for (size_t done = 0; done < static_cast<size_t>(edgeThreadRequests);) {
        SentRequest sent;
        ASSERT_TRUE(requests.waitPending(sent, std::chrono::seconds(30))) << done << " delivered, then no request";
        sync.process(cam->answer(sent.request));
        std::lock_guard<std::mutex> lock(deliveredMutex);
        done = delivered.size();
    }
    ui.join();
    ASSERT_EQ(delivered.size(), static_cast<size_t>(edgeThreadRequests));
    for (int i = 0; i < edgeThreadRequests; ++i) {
        EXPECT_EQ(delivered[static_cast<size_t>(i)].requested, edgeAt((i * 7) % 39 + 0.4)) << i;
    }
}

// A JPEG of the size, grey with a white left half, as a camera's edge storage would hold it.
std::string edgeJpeg(int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, 0x40);
    for (int y = 0; y < height; ++y) {
        std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(y) * width * 3, width / 2 * 3, 0xFF);
    }
    vms_common::graphics::RyxBitmap bitmap(pixels.data(), width, height, width * 3, vms_common::graphics::BGR24);
    vms_common::graphics::TVideoDataStream jpeg;
    vms_common::graphics::JpegEncoder encoder;
    if (encoder.encode(jpeg, bitmap, 80) != 1) {
        return {};
    }
    return std::string(static_cast<const char*>(jpeg.memory()), static_cast<size_t>(jpeg.size()));
}

// JPEG pictures are decoded only as large as the screen's image size needs: a 1920 x 1080 picture at 1/8
// for 200 x 150, 1/4 for 400 x 300 and whole without a size; other codecs are never reduced.
TEST_F(EdgeSyncTest, JpegPicturesAreDecodedJustLargeEnoughForTheImageSize)
{
    struct Case {
        int width;
        int height;
        int decodedWidth;
        int divisor;
    };
    vms_common::graphics::VideoDecoderSet decoders("", 0);
    cam = std::make_unique<ScriptedCamera>(2, 5, scriptedFrames(edgeAt(0), 5, 1.0));
    cam->framePayload = edgeJpeg(1920, 1080);
    ASSERT_FALSE(cam->framePayload.empty());
    cam->factory.setDecoders(&decoders);
    sync.addEdgeDevice(2, 5, 9, 0, cam->factory, 8, requests);
    std::vector<std::pair<int, int>> decoded;
    sync.setEdgeImageReady([&](void* item, const kova::TDateTime&) {
        auto* picture = static_cast<TProcessItemViewer*>(item);
        decoded.emplace_back(picture->hasBitmap() ? picture->bitmap()->width() : 0, picture->scaleDivisor());
    });
    for (const Case& c :
         {Case{200, 150, 240, 8}, Case{400, 300, 480, 4}, Case{0, 0, 1920, 1}, Case{200, 150, 240, 8}}) {
        decoded.clear();
        sync.setImageSize(c.width, c.height);
        sync.queueEdgeImage(nullptr, 1, edgeAt(2));
        pump();
        ASSERT_EQ(decoded.size(), 1u) << c.width;
        EXPECT_EQ(decoded[0].first, c.decodedWidth) << c.width;
        EXPECT_EQ(decoded[0].second, c.divisor) << c.width;
    }
    sync.removeEdgeDevice();
}

// Clearing drops the waiting requests: the picture of the one on its way is not handed out, and the next
// request starts afresh.
TEST_F(EdgeSyncTest, ClearedRequestsAreNotAnswered)
{
    addCamera(0);
    sync.queueEdgeImage(nullptr, 1, edgeAt(3));
    sync.queueEdgeImage(nullptr, 2, edgeAt(4));
    sync.queueEdgeImage(nullptr, 3, edgeAt(5));
    sync.clearEdgeImages();
    EXPECT_EQ(sync.queuedCount(), 0u);
    pump();
    EXPECT_TRUE(delivered.empty());
    sync.queueEdgeImage(nullptr, 4, edgeAt(7));
    pump();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].requested, edgeAt(7));
    EXPECT_EQ(delivered[0].frameTime, edgeAt(7));
}

}  // namespace
