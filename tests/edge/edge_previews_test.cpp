// The edge-recording preview pictures: the camera picture asked of two recording-server stand-ins through
// real sessions (the request's five fields, one request per picture under way, a reply matched by uid,
// server, device and size, the five-second expiry on an injected clock, a JPEG made by ffmpeg delivered
// once, outside any lock), and the cache of the recordings' pictures (asked once, kept, renewed after ten
// seconds, filed under the camera they were made for, at most 1000).
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "client/edge/previews/edge_preview_image_cache.h"
#include "client/edge/previews/edge_preview_image_requester.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/common/test_support.h"
#include "tests/edge/edge_nv_support.h"
#include "tests/peers/peer_process.h"
#include "tests/server_link/client_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using namespace vexor::test;
using edge_recording::PendingPreviewRequest;
using edge_recording::PreviewCacheEntry;
using edge_recording::PreviewImageCache;
using edge_recording::PreviewImageRequester;
using edge_recording::QueuedPreviewImage;
using edge_test::PreviewServer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// A 200 x 150 JPEG made by ffmpeg (its test pattern); "" when ffmpeg is missing or failed.
std::string previewFfmpegJpeg(const std::string& ffmpeg, const std::string& folder)
{
    const std::string file = folder + "/camera.jpg";
    if (runQuietly(ffmpeg, {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=200x150:rate=1",
                            "-frames:v", "1", "-y", file}) != 0) {
        return std::string();
    }
    return readFile(file);
}

class PreviewImageRequester_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.start(posts, 0));
        ASSERT_TRUE(second.start(posts, 1));
        for (PreviewServer* server : {&first, &second}) {
            // The main controller's way: every device image reaches the requester (on the UI thread there;
            // the test takes it on the session's thread, under its own lock).
            server->session->Callbacks().onDeviceImage = [this](uint64_t serverId,
                                                                vms_common::kova_core::TDatabaseImage& image) {
                std::lock_guard<std::mutex> lock(mutex);
                requester.onImageReceived(serverId, image);
                ++imagesSeen;
                changed.notify_all();
            };
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(server->session.get());
        }
        requester.setImageCallback([this](uint64_t, int, const QByteArray& jpeg) {
            delivered.push_back(jpeg.toStdString());
            // Outside the requester's lock, and the answered request is gone already: asking again sends.
            if (askAgainInCallback) {
                askAgainInCallback = false;
                requester.requestImage("uid-5", 4242, 5, QSize(200, 150));
            }
        });
    }
    void TearDown() override
    {
        first.session->Connection().Stop();
        second.session->Connection().Stop();
    }
    bool waitForImages(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return imagesSeen >= count; });
    }

    PostRecorder posts;
    PreviewServer first{"4242"};
    PreviewServer second{"4343"};
    TKovaServerList servers{false};
    PreviewImageRequester requester{&servers};
    std::mutex mutex;
    std::condition_variable changed;
    int imagesSeen = 0;
    std::vector<std::string> delivered;  // Guarded by mutex (the callback runs under it here).
    bool askAgainInCallback = false;
};

TEST_F(PreviewImageRequester_peer, TheRequestCarriesItsFiveFieldsAndIsSentOnce)
{
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));  // within 5 s: not sent again
    requester.requestImage("uid-5", 4343, 5, QSize(200, 150));  // the same uid on another server
    requester.requestImage("uid-5", 4242, 5, QSize(100, 75));  // after the second ask on that connection
    ASSERT_TRUE(second.server.waitForPacket(0x400300E6, 5s).has_value());
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 2, 5s));
    EXPECT_TRUE(requester.timerRunning());
    EXPECT_EQ(requester.pendingRequests().size(), 3u);

    const auto sent = first.server.received(0x400300E6);
    ASSERT_EQ(sent.size(), 2u);  // the second ask of the same picture was not sent
    const TNVPacket packet = sent[0].packet();
    EXPECT_EQ(packet.commandId(), 0x400300E6u);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {0x00110003, 5}, {0x40010029, 0}, {0x401100F2, 200}, {0x401100F3, 150}};
    ASSERT_EQ(packet.items().size(), 5u);
    for (size_t index = 0; index < expected.size(); ++index) {
        int32_t value = -1;
        std::memcpy(&value, packet.items()[index].data, 4);
        EXPECT_EQ(packet.items()[index].id, expected[index].first);
        EXPECT_EQ(value, expected[index].second);
    }
    EXPECT_EQ(packet.items()[4].id, 0x40110164u);
    EXPECT_EQ(packet.items()[4].data[0], 1);
}

TEST_F(PreviewImageRequester_peer, AnFfmpegPictureIsDeliveredOnceAndAnotherSizeIgnored)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    TempDir dir;
    const std::string jpeg = previewFfmpegJpeg(ffmpeg, dir.path());
    ASSERT_GT(jpeg.size(), 100u);
    ASSERT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 1, 5s));

    first.pushImage(320, 240, "scaled otherwise");  // a server that scaled differently: not delivered
    ASSERT_TRUE(waitForImages(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(delivered.empty());
    }
    EXPECT_EQ(requester.pendingRequests().size(), 1u);

    askAgainInCallback = true;
    first.pushImage(200, 150, jpeg);
    first.pushImage(200, 150, jpeg);  // the same reply twice: the second finds the new request
    second.pushImage(200, 150, jpeg);  // another server's camera of that uid: nobody asked
    ASSERT_TRUE(waitForImages(4));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(delivered.size(), 2u);
    // The JPEG as ffmpeg wrote it (the packet's item carries it padded to whole words).
    ASSERT_GE(delivered[0].size(), jpeg.size());
    EXPECT_LT(delivered[0].size(), jpeg.size() + 4);
    EXPECT_TRUE(delivered[0].compare(0, jpeg.size(), jpeg) == 0);
    QImage decoded;
    EXPECT_TRUE(decoded.loadFromData(QByteArray::fromStdString(delivered[0]), "JPG"));
    EXPECT_EQ(decoded.size(), QSize(200, 150));
    // The ask made inside the callback was sent: the requester's lock was not held there.
    EXPECT_TRUE(first.server.waitForPacketCount(0x400300E6, 2, 5s));
    EXPECT_TRUE(requester.pendingRequests().empty());
}

TEST_F(PreviewImageRequester_peer, RequestsExpireAfterFiveSecondsOnTheClock)
{
    std::mutex clockMutex;
    double day = 45000.0;
    requester.setClock([&] {
        std::lock_guard<std::mutex> lock(clockMutex);
        return kova::TDateTime(day);
    });
    const auto setSeconds = [&](double seconds) {
        std::lock_guard<std::mutex> lock(clockMutex);
        day = 45000.0 + seconds / 86400.0;
    };
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));
    setSeconds(3.0);
    requester.requestImage("uid-5", 4343, 5, QSize(200, 150));
    setSeconds(4.9);
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));  // a second ask inside 5 s: not sent
    requester.requestImage("uid-5", 4242, 5, QSize(100, 75));  // behind it on the same connection
    ASSERT_TRUE(second.server.waitForPacket(0x400300E6, 5s).has_value());
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 2, 5s));
    EXPECT_EQ(first.server.received(0x400300E6).size(), 2u);

    setSeconds(5.0);
    requester.expireRequests();
    EXPECT_EQ(requester.pendingRequests().size(), 3u);  // exactly five seconds: kept
    setSeconds(5.01);
    requester.expireRequests();
    ASSERT_EQ(requester.pendingRequests().size(), 2u);
    EXPECT_EQ(requester.pendingRequests()[0].serverId, 4343u);
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));  // expired: asked anew
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 3, 5s));

    setSeconds(60.0);
    requester.expireRequests();
    EXPECT_TRUE(requester.pendingRequests().empty());
    EXPECT_TRUE(requester.timerRunning());
    requester.expireRequests();  // the step that finds the list empty stops the timer
    EXPECT_FALSE(requester.timerRunning());
}

TEST_F(PreviewImageRequester_peer, AnUnsentRequestIsNotKeptAndARepliedOneGoesWithoutACallback)
{
    requester.requestImage("uid-9", 777, 9, QSize(200, 150));  // server 777 is not in the list
    EXPECT_TRUE(requester.pendingRequests().empty());
    EXPECT_FALSE(requester.timerRunning());
    PreviewImageRequester unlisted(nullptr);
    unlisted.requestImage("uid-5", 4242, 5, QSize(200, 150));
    EXPECT_TRUE(unlisted.pendingRequests().empty());

    requester.setImageCallback(nullptr);
    requester.requestImage("uid-5", 4242, 5, QSize(200, 150));
    ASSERT_TRUE(first.server.waitForPacketCount(0x400300E6, 1, 5s));
    first.pushImage(200, 150, "jpeg");
    ASSERT_TRUE(waitForImages(1));
    EXPECT_TRUE(requester.pendingRequests().empty());
}

// ---- The cache of the recordings' pictures

class PreviewImageCacheTest : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        cache.setClock([this] { return kova::TDateTime(now); });
        cache.setRequestCallback([this](const kova::TDateTime& time, int a, int b) {
            asked.push_back(time.value());
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
        });
        cache.setReadyCallback([this](const kova::TDateTime& time, const QPixmap& pixmap) {
            ready.push_back({time.value(), pixmap});
            // Outside the cache's locks: asking from the callback works.
            if (reenter) {
                reenter = false;
                cache.request(7, 5, time);
            }
        });
    }
    QImage picture(QColor colour) { return widgets_test::solidImage(200, 150, colour); }

    PreviewImageCache cache;
    double now = 45000.0;
    std::vector<double> asked;
    std::vector<std::pair<double, QPixmap>> ready;
    bool reenter = false;
    const kova::TDateTime t1{45000.25};
    const kova::TDateTime t2{45000.5};
};

TEST_F(PreviewImageCacheTest, APictureIsAskedForOnceAndThenAnsweredFromTheCache)
{
    cache.request(7, 5, t1);
    cache.request(7, 5, t1);
    cache.request(7, 6, t1);  // another device: an entry of its own
    EXPECT_EQ(asked.size(), 2u);
    cache.queueImage(QueuedPreviewImage(t1, picture(Qt::red), 7, 5));
    cache.takeQueuedImage(7, 5);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].first, t1.value());
    EXPECT_EQ(ready[0].second.toImage().pixelColor(10, 10), QColor(Qt::red));
    reenter = true;
    cache.request(7, 5, t1);  // loaded: ready at once, nothing asked
    EXPECT_EQ(ready.size(), 3u);  // and once more from the callback's own request
    EXPECT_EQ(asked.size(), 2u);
    const auto entries = cache.entries();
    EXPECT_EQ(entries[0].state, PreviewCacheEntry::Loaded);
    EXPECT_EQ(entries[1].state, PreviewCacheEntry::Requested);
}

TEST_F(PreviewImageCacheTest, APictureIsFiledUnderTheCameraItWasMadeFor)
{
    cache.request(7, 5, t1);
    cache.request(7, 6, t1);  // two cameras with the same event time
    // Queued for camera 5; taken while camera 6 is the current one: still camera 5's picture.
    cache.queueImage(QueuedPreviewImage(t1, picture(Qt::blue), 7, 5));
    cache.takeQueuedImage(7, 6);
    const auto entries = cache.entries();
    EXPECT_EQ(entries[0].state, PreviewCacheEntry::Loaded);
    EXPECT_EQ(entries[0].pixmap.toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(entries[1].state, PreviewCacheEntry::Requested);
    // A picture queued without its camera is filed under the one current when taken.
    cache.queueImage(QueuedPreviewImage(t1, picture(Qt::green)));
    cache.takeQueuedImage(7, 6);
    EXPECT_EQ(cache.entries()[1].state, PreviewCacheEntry::Loaded);
    // A picture nobody asked for is dropped.
    cache.queueImage(QueuedPreviewImage(t2, picture(Qt::green), 7, 5));
    cache.takeQueuedImage(7, 5);
    EXPECT_EQ(ready.size(), 2u);
    EXPECT_EQ(cache.entries().size(), 2u);
}

// The layout controller's hand-over: a picture of a camera is filed under that camera whichever is chosen
// when it is taken; one without its camera under the chosen one; a cleared queue files nothing.
TEST_F(PreviewImageCacheTest, TheLayoutControllersHandOverFilesAPictureUnderItsCamera)
{
    edge_recording::IPreviewImageCache& queue = cache;
    queue.request(7, 5, t1);
    queue.request(7, 6, t1);  // the camera chosen next has a recording of the same time
    queue.queueCameraImage(t1, picture(Qt::blue), 7, 5);
    queue.takeQueuedImage(7, 6);
    auto entries = cache.entries();
    EXPECT_EQ(entries[0].state, PreviewCacheEntry::Loaded);
    EXPECT_EQ(entries[0].pixmap.toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(entries[1].state, PreviewCacheEntry::Requested) << "camera 5's picture in camera 6's tile";
    queue.queueImage(t1, picture(Qt::green));
    queue.takeQueuedImage(7, 6);
    entries = cache.entries();
    EXPECT_EQ(entries[1].state, PreviewCacheEntry::Loaded);
    EXPECT_EQ(entries[1].pixmap.toImage().pixelColor(0, 0), QColor(Qt::green));
    ASSERT_EQ(ready.size(), 2u);
    queue.queueCameraImage(t1, picture(Qt::red), 7, 5);
    queue.clearQueue();
    queue.takeQueuedImage(7, 5);
    EXPECT_EQ(ready.size(), 2u);
}

TEST_F(PreviewImageCacheTest, ARequestWhosePictureNeverCameIsAskedAgainAfterTenSeconds)
{
    cache.request(7, 5, t1);
    now += 9.0 / 86400.0;
    cache.request(7, 5, t1);
    EXPECT_EQ(asked.size(), 1u);
    now += 2.0 / 86400.0;
    cache.request(7, 5, t1);
    EXPECT_EQ(asked.size(), 2u);
    cache.request(7, 5, t1);  // renewed: the next ten seconds count from now
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(PreviewImageCacheTest, TheThousandAndFirstRequestEvictsTheFirst)
{
    for (int i = 0; i < 1000; ++i) {
        cache.request(7, 5, kova::TDateTime(45000.0 + i / 1000.0));
    }
    EXPECT_EQ(cache.entries().size(), 1000u);
    cache.request(7, 5, kova::TDateTime(46000.0));
    const auto entries = cache.entries();
    EXPECT_EQ(entries.size(), 1000u);
    EXPECT_EQ(entries.front().time.value(), 45000.001);
    cache.request(7, 5, kova::TDateTime(45000.0));  // the first again: asked anew
    EXPECT_EQ(asked.size(), 1002u);
}

TEST_F(PreviewImageCacheTest, TakingAfterClearingDoesNothingAndEngineThreadsQueueSafely)
{
    cache.request(7, 5, t1);
    cache.queueImage(QueuedPreviewImage(t1, picture(Qt::red), 7, 5));
    cache.clearQueue();
    cache.takeQueuedImage(7, 5);
    EXPECT_TRUE(ready.empty());
    EXPECT_EQ(cache.entries()[0].state, PreviewCacheEntry::Requested);

    // Four engine threads queue while the UI thread takes: every picture is taken once, in queue order per
    // thread, and the entries it answers are loaded.
    for (int i = 0; i < 100; ++i) {
        cache.request(7, 5, kova::TDateTime(45001.0 + i));
    }
    std::vector<std::thread> engines;
    for (int thread = 0; thread < 4; ++thread) {
        engines.emplace_back([this, thread] {
            for (int i = thread; i < 100; i += 4) {
                cache.queueImage(QueuedPreviewImage(kova::TDateTime(45001.0 + i), picture(Qt::yellow), 7, 5));
            }
        });
    }
    size_t taken = 0;
    while (taken < 100) {
        if (cache.queuedCount() > 0) {
            cache.takeQueuedImage(7, 5);
            ++taken;
        } else {
            std::this_thread::yield();
        }
    }
    for (std::thread& engine : engines) {
        engine.join();
    }
    EXPECT_EQ(ready.size(), 100u);
    EXPECT_EQ(cache.queuedCount(), 0u);
}

}  // namespace
