// Timeline previews fetched through the recording-server stand-in: one load per queued request, a
// 160-pixel JPEG that decodes back, a queue cleared while a load waits for its answer, and requests for a
// server that is gone or disconnected consumed without a report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/timeline/playback_image_loader.h"
#include "tests/server_link/client_test_support.h"
#include "tests/server_link/standin_session_support.h"

namespace playback_image_loader_test {

using namespace vexor::test;
using vms_common::kova_core_client::PlaybackImageLoader;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

constexpr double loaderDay = 45000.5;
constexpr uint32_t loaderImageRequest = 0x40030118;

// A 640 x 360 JPEG (a colour ramp), as a camera's recorded picture.
std::string loaderJpeg()
{
    vms_common::graphics::RyxBitmap bitmap;
    bitmap.setFormat(vms_common::graphics::BGR24);
    bitmap.resize(640, 360, false);
    for (int y = 0; y < 360; ++y) {
        uint8_t* row = bitmap.plane(0) + static_cast<size_t>(y) * static_cast<size_t>(bitmap.stride(0));
        for (int x = 0; x < 640; ++x) {
            row[x * 3] = static_cast<uint8_t>(x / 3);
            row[x * 3 + 1] = static_cast<uint8_t>(y / 2);
            row[x * 3 + 2] = 200;
        }
    }
    TRyxMemoryStream jpeg;
    vms_common::graphics::JpegEncoder encoder;
    encoder.encode(jpeg, bitmap, 90);
    return std::string(jpeg.memory(), jpeg.size());
}

// The server's answer to an image request: one JPEG record (frame type 0) at the time.
std::vector<uint8_t> loaderReply(double time)
{
    const std::string jpeg = loaderJpeg();
    std::string record(22, '\0');
    const int32_t type = 0;
    const auto size = static_cast<uint32_t>(jpeg.size());
    std::memcpy(&record[0], &time, 8);
    std::memcpy(&record[14], &type, 4);
    std::memcpy(&record[18], &size, 4);
    record += jpeg;
    TNVPacket packet(0x40030119);
    packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

struct LoadedImage {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    double dateTime = 0;
    std::string jpeg;
    std::string thread;
};

// Tells when the thread enters a pause.
class PausingLoader : public PlaybackImageLoader {
public:
    ~PausingLoader() override { Terminate(); }
    // Until the thread has paused with nothing queued (it may pause in between while requests come).
    bool waitForIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return paused_.wait_for(lock, 10s, [&] { return pauses_ > 0 && queuedCount() == 0 && !isActive(); });
    }

protected:
    void onPause() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++pauses_;
        paused_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable paused_;
    int pauses_ = 0;
};

class PlaybackImageLoader_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.start(posts, 1));
        ASSERT_EQ(standIn.session->ServerId(), 4242u);
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(standIn.session.get());
        }
        loader = std::make_unique<PausingLoader>();
        loader->imageLoaded = [this](uint64_t server, int32_t device, double time,
                                     std::unique_ptr<TRyxMemoryStream>& image) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            std::lock_guard<std::mutex> lock(mutex);
            // Takes every other picture over; the loader frees the ones it keeps.
            std::string bytes(image->memory(), image->size());
            if (loaded.size() % 2 == 0) {
                kept.push_back(std::move(image));
            }
            loaded.push_back({server, device, time, bytes, name});
            changed.notify_all();
        };
        loader->setServerList(&servers);
    }
    void TearDown() override
    {
        loader.reset();
        standIn.session->Connection().Stop();
    }
    bool waitForLoaded(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return loaded.size() >= count; });
    }
    std::vector<LoadedImage> images()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return loaded;
    }

    PostRecorder posts;
    StandInSession standIn{"4242"};
    TKovaServerList servers{false};
    std::unique_ptr<PausingLoader> loader;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LoadedImage> loaded;
    std::vector<std::unique_ptr<TRyxMemoryStream>> kept;
};

TEST_F(PlaybackImageLoader_peer, TwoEqualRequestsLoadOnceAsA160PixelJpeg)
{
    standIn.server.on(loaderImageRequest, {{loaderReply(loaderDay + 0.00001)}});
    loader->queueImage(4242, 5, loaderDay, loaderDay + 0.001);
    loader->queueImage(4242, 5, loaderDay, loaderDay + 0.001);
    ASSERT_TRUE(waitForLoaded(1));
    // Once loaded (and off the queue), the same request may come again.
    ASSERT_TRUE(loader->waitForIdle());
    loader->queueImage(4242, 5, loaderDay, loaderDay + 0.001);
    ASSERT_TRUE(waitForLoaded(2));

    const auto sent = standIn.server.received(loaderImageRequest);
    ASSERT_EQ(sent.size(), 2u);
    // Device, time and the second value as the end time.
    const TNVPacket packet = sent[0].packet();
    ASSERT_EQ(packet.items().size(), 3u);
    int32_t device = 0;
    double times[2] = {0, 0};
    std::memcpy(&device, packet.items()[0].data, 4);
    std::memcpy(&times[0], packet.items()[1].data, 8);
    std::memcpy(&times[1], packet.items()[2].data, 8);
    EXPECT_EQ(device, 5);
    EXPECT_EQ(times[0], loaderDay);
    EXPECT_EQ(times[1], loaderDay + 0.001);

    const LoadedImage first = images()[0];
    EXPECT_EQ(first.serverId, 4242u);
    EXPECT_EQ(first.deviceId, 5);
    EXPECT_EQ(first.dateTime, loaderDay);
    EXPECT_EQ(first.thread, "PlaybackImageLo");  // the OS keeps the first 15 bytes
    vms_common::graphics::TVideoDataStream frame;
    frame.setFrameType(0);
    frame.write(first.jpeg.data(), static_cast<int>(first.jpeg.size()));
    frame.seek(0);
    vms_common::graphics::VideoDecoderSet decoders("", 0);
    vms_common::graphics::RyxBitmap bitmap;
    bitmap.setFormat(vms_common::graphics::BGR24);
    ASSERT_EQ(decoders.decode(&frame, 0, bitmap, 0, 1, false, false, -1, nullptr), 0);
    EXPECT_EQ(bitmap.width(), 160);
    EXPECT_EQ(bitmap.height(), 90);
}

TEST_F(PlaybackImageLoader_peer, AQueueClearedDuringALoadKeepsWhatWasQueuedAfter)
{
    // No scripted answer: the first load waits until the test answers by hand.
    loader->queueImage(4242, 5, loaderDay, loaderDay + 0.001);
    loader->queueImage(4242, 5, loaderDay + 0.1, loaderDay + 0.101);
    ASSERT_TRUE(standIn.server.waitForPacket(loaderImageRequest, 5s).has_value());
    loader->clearQueue();
    EXPECT_EQ(loader->queuedCount(), 0);
    // A new request queued during the load: the finished load must not take it off the queue.
    loader->queueImage(4242, 5, loaderDay + 0.2, loaderDay + 0.201);
    standIn.server.on(loaderImageRequest, {{loaderReply(loaderDay + 0.20001)}});
    standIn.server.push(NvRecordingServer::Channel::Command, loaderReply(loaderDay + 0.00001));
    ASSERT_TRUE(waitForLoaded(2));
    const auto all = images();
    EXPECT_EQ(all[0].dateTime, loaderDay);
    EXPECT_EQ(all[1].dateTime, loaderDay + 0.2);
    // The cleared second request was never asked for.
    EXPECT_EQ(standIn.server.received(loaderImageRequest).size(), 2u);
}

TEST_F(PlaybackImageLoader_peer, MissingOrDisconnectedServersAreConsumedWithoutReport)
{
    standIn.server.on(loaderImageRequest, {{loaderReply(loaderDay + 0.00001)}});
    // An unknown server first; the known one after it shows the queue went on past it.
    loader->queueImage(777, 5, loaderDay, loaderDay + 0.001);
    loader->queueImage(4242, 5, loaderDay, loaderDay + 0.001);
    ASSERT_TRUE(waitForLoaded(1));
    EXPECT_EQ(images()[0].serverId, 4242u);

    // A second stand-in whose session is stopped (in the list, not connected), then the first again.
    StandInSession stopped("4343");
    ASSERT_TRUE(stopped.start(posts, 2));
    stopped.session->Connection().Stop();
    {
        kova::TWriteLocker writer(*servers.lock);
        servers.AddServer(stopped.session.get());
    }
    // The answer is scripted before the request can be sent.
    standIn.server.on(loaderImageRequest, {{loaderReply(loaderDay + 0.30001)}});
    loader->queueImage(4343, 5, loaderDay, loaderDay + 0.001);
    loader->queueImage(4242, 5, loaderDay + 0.3, loaderDay + 0.301);
    ASSERT_TRUE(waitForLoaded(2));
    const auto all = images();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].serverId, 4242u);
    EXPECT_TRUE(stopped.server.received(loaderImageRequest).empty());
    // The loaded request leaves the queue after its report; then the thread pauses.
    EXPECT_TRUE(loader->waitForIdle());
    EXPECT_EQ(loader->queuedCount(), 0);
}

// Requests queued and cleared from this thread while the loader thread loads (run under the thread
// sanitizer too): the queue stays consistent, and the last request, queued after the last clear, loads.
TEST_F(PlaybackImageLoader_peer, QueueAndClearWhileLoading)
{
    standIn.server.on(loaderImageRequest, {{loaderReply(loaderDay + 0.00001)}});
    for (int device = 0; device < 120; ++device) {
        loader->queueImage(4242, device, loaderDay, loaderDay + 0.001);
        if (device % 7 == 6) {
            loader->clearQueue();
        }
        if (device % 30 == 29) {
            loader->withoutPrivacyMask = !loader->withoutPrivacyMask;
        }
    }
    loader->clearQueue();
    loader->queueImage(4242, 999, loaderDay, loaderDay + 0.001);
    bool found = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        found = changed.wait_for(lock, 20s, [&] {
            return std::any_of(loaded.begin(), loaded.end(),
                               [](const LoadedImage& image) { return image.deviceId == 999; });
        });
    }
    ASSERT_TRUE(found);
    // Every report is of a request that was queued, each at most once per time it was asked for.
    const auto sent = standIn.server.received(loaderImageRequest);
    EXPECT_EQ(images().size(), sent.size());
    EXPECT_LE(sent.size(), 121u);
}

TEST(PlaybackImageLoader, WithoutServerListRequestsAreDroppedAndTheThreadPauses)
{
    PausingLoader loader;
    std::atomic<int> reports{0};
    loader.imageLoaded = [&](uint64_t, int32_t, double, std::unique_ptr<TRyxMemoryStream>&) { ++reports; };
    for (int i = 0; i < 50; ++i) {
        loader.queueImage(1, i, loaderDay, 0);
    }
    // The thread drains the queue by itself and pauses; destruction joins it.
    ASSERT_TRUE(loader.waitForIdle());
    EXPECT_EQ(loader.queuedCount(), 0);
    EXPECT_FALSE(loader.isActive());
    EXPECT_EQ(reports.load(), 0);
}

}  // namespace playback_image_loader_test
