// The media service's live stream watch: what a panel shows when the pictures it asked a server for stop
// coming. A stream that stays silent while its server still sends shows "NoVideo", a server that sends
// nothing at all shows "ConnectionLost" on every stream, both go with the next picture, and a status the
// server reports otherwise is left as it is. The times are given to the watch (the steady clock's
// milliseconds); the pictures' arrivals are set on the viewers' engines, except where the routing of a
// real picture message is what is checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/media_service_client.h"
#include "common/model/devices/device_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media_engine/picture_message_support.h"
#include "tests/media_service/media_service_fakes.h"

namespace media_stream_watch_test {

using vexor::test::FakeEngine;
using vexor::test::RecordingRequestService;
using vexor::test::TestBitmapOutput;
using vexor::test::TestStatusOutput;
using vms_common::kova_core::StreamRequest;
using vms_common::kova_core_client::ClientMediaService;
using vms_common::kova_core_client::TDeviceViewer;
namespace status = vms_common::kova_core_client::status;

// Camera uids of this test program's own, so that no other test's statuses are met in the process-wide list.
std::string watchUid(int n)
{
    static int counter = 0;
    return "stream-watch-" + std::to_string(++counter) + "-" + std::to_string(n);
}

class StreamWatchTest : public ::testing::Test {
protected:
    StreamWatchTest()
    {
        uids = {watchUid(1), watchUid(2), watchUid(3)};
        requests.addDevice(5, 3, uids[0]);
        requests.addDevice(5, 4, uids[1]);
        requests.addDevice(6, 3, uids[2]);
    }

    // A live viewer of server 5, device 3 on panel 1 set to "vaapi", whose hardware decoder takes 3 s a
    // picture and its software decoder 5 ms.
    std::shared_ptr<TDeviceViewer> liveOnSlowHardware(std::shared_ptr<std::vector<std::string>>& texts);

    // A live viewer with a panel's output and status output; its texts are collected.
    std::shared_ptr<TDeviceViewer> live(uint64_t serverId, int32_t deviceId, int window,
                                        std::shared_ptr<std::vector<std::string>>& texts)
    {
        StreamRequest request;
        request.serverId = serverId;
        request.deviceId = deviceId;
        request.displayType = 1;
        request.bitmapOutput = std::make_unique<TestBitmapOutput>(window);
        request.width = 640;
        request.height = 360;
        texts = std::make_shared<std::vector<std::string>>();
        request.statusOutput = std::make_unique<TestStatusOutput>(window, texts);
        std::shared_ptr<TDeviceViewer> viewer = service.start(request);
        if (viewer) {
            viewer->restartStreamWatch(t0);
        }
        return viewer;
    }

    static std::string last(const std::shared_ptr<std::vector<std::string>>& texts)
    {
        return texts->empty() ? std::string() : texts->back();
    }

    static void arrived(const std::shared_ptr<TDeviceViewer>& viewer, int64_t at)
    {
        viewer->engine()->notePictureArrival(at);
    }

    void report(int index, const std::string& text)
    {
        status::StatusList::get(status::kDeviceStatusType)
            .set(uids[static_cast<size_t>(index)], text, status::kDeviceStatusType);
    }

    const int64_t t0 = 1'000'000;
    std::vector<std::string> uids;
    RecordingRequestService requests;
    FakeEngine engine;
    ClientMediaService service{engine, 0, requests};
    vexor::test::ScopedLogCapture log;
};

TEST_F(StreamWatchTest, ASilentStreamShowsNoVideoWhileItsServerStillSends)
{
    std::shared_ptr<std::vector<std::string>> aTexts;
    std::shared_ptr<std::vector<std::string>> bTexts;
    auto a = live(5, 3, 1, aTexts);
    auto b = live(5, 4, 2, bTexts);
    ASSERT_TRUE(a && b);
    report(0, "CameraNormal");
    report(1, "CameraNormal");
    arrived(a, t0 + 100);
    arrived(b, t0 + 100);
    service.checkLiveStreams(t0 + 2000);
    EXPECT_EQ(last(aTexts), "CameraNormal");
    EXPECT_EQ(a->streamWatchStatus(), "");

    arrived(b, t0 + 2500);
    service.checkLiveStreams(t0 + 3099);
    EXPECT_EQ(a->streamWatchStatus(), "") << "2999 ms without a picture is not yet silence";
    service.checkLiveStreams(t0 + 3100);
    EXPECT_EQ(last(aTexts), "NoVideo");
    EXPECT_EQ(last(bTexts), "CameraNormal");
    EXPECT_TRUE(log->contains("info", "live stream of server 5, device 3: NoVideo"));
    // Shown once, not at every look.
    const size_t shown = aTexts->size();
    service.checkLiveStreams(t0 + 3600);
    EXPECT_EQ(aTexts->size(), shown);
    // The server's report of the camera waits while the watch holds its status.
    report(0, "CameraNormal");
    EXPECT_EQ(last(aTexts), "NoVideo");
    a->refreshStatus();
    EXPECT_EQ(last(aTexts), "NoVideo");

    // The next picture: the reported status again.
    arrived(a, t0 + 4000);
    arrived(b, t0 + 4000);
    service.checkLiveStreams(t0 + 4100);
    EXPECT_EQ(last(aTexts), "CameraNormal");
    EXPECT_EQ(a->streamWatchStatus(), "");
    EXPECT_TRUE(log->contains("info", "live stream of server 5, device 3: pictures again"));
}

TEST_F(StreamWatchTest, AServerThatSendsNothingShowsConnectionLostOnEveryStreamOfItsOwn)
{
    std::shared_ptr<std::vector<std::string>> aTexts;
    std::shared_ptr<std::vector<std::string>> bTexts;
    std::shared_ptr<std::vector<std::string>> otherTexts;
    auto a = live(5, 3, 1, aTexts);
    auto b = live(5, 4, 2, bTexts);
    auto other = live(6, 3, 3, otherTexts);
    ASSERT_TRUE(a && b && other);
    for (int i = 0; i < 3; ++i) {
        report(i, "CameraNormal");
    }
    arrived(a, t0 + 500);
    arrived(b, t0 + 600);
    arrived(other, t0 + 3000);
    service.checkLiveStreams(t0 + 3550);
    EXPECT_EQ(a->streamWatchStatus(), "NoVideo") << "server 5 sent a picture 2950 ms ago";
    service.checkLiveStreams(t0 + 3600);
    EXPECT_EQ(last(aTexts), "ConnectionLost");
    EXPECT_EQ(last(bTexts), "ConnectionLost");
    EXPECT_EQ(last(otherTexts), "CameraNormal") << "another server's stream is its own";

    // The server sends again: each stream clears with its own picture.
    arrived(b, t0 + 9000);
    service.checkLiveStreams(t0 + 9100);
    EXPECT_EQ(last(bTexts), "CameraNormal");
    EXPECT_EQ(last(aTexts), "NoVideo") << "its server answers, its own pictures do not come";
    arrived(a, t0 + 9200);
    service.checkLiveStreams(t0 + 9300);
    EXPECT_EQ(last(aTexts), "CameraNormal");
}

TEST_F(StreamWatchTest, AStreamAskedForAgainHasItsTimeBeforeItCounts)
{
    std::shared_ptr<std::vector<std::string>> texts;
    auto viewer = live(5, 3, 1, texts);
    ASSERT_TRUE(viewer);
    report(0, "CameraNormal");
    // No picture ever: silence counts from the request.
    service.checkLiveStreams(t0 + 2999);
    EXPECT_EQ(viewer->streamWatchStatus(), "");
    service.checkLiveStreams(t0 + 3000);
    EXPECT_EQ(viewer->streamWatchStatus(), "ConnectionLost");
    // The server comes back and is asked for its streams again: a new wait.
    viewer->restartStreamWatch(t0 + 10000);
    service.checkLiveStreams(t0 + 12000);
    EXPECT_EQ(viewer->streamWatchStatus(), "");
    EXPECT_EQ(last(texts), "CameraNormal");
}

// A camera the server never reported has the list's default, "ConnectionLost", which the panel shows
// already: the watch adds nothing to it.
TEST_F(StreamWatchTest, ACameraNeverReportedKeepsTheListsDefault)
{
    std::shared_ptr<std::vector<std::string>> texts;
    auto viewer = live(5, 3, 1, texts);
    ASSERT_TRUE(viewer);
    service.checkLiveStreams(t0 + 5000);
    EXPECT_EQ(viewer->streamWatchStatus(), "");
    EXPECT_EQ(status::StatusList::get(status::kDeviceStatusType).value(uids[0]), "ConnectionLost");
}

TEST_F(StreamWatchTest, TheLimitIsTheDevicesRtpDataTimeoutWithinItsRange)
{
    struct Case {
        int32_t timeoutMs;
        int64_t silentBefore;  // still quiet at this many ms
        int64_t silentAt;  // silence from here
    };
    // The parameter keeps its values within 500 to 30000 itself; the watch keeps to the same range.
    for (const Case& c : {Case{8000, 7999, 8000}, Case{3000, 2999, 3000}, Case{100, 499, 500}, Case{0, 499, 500},
                          Case{-5, 499, 500}, Case{100000, 29999, 30000}}) {
        std::shared_ptr<std::vector<std::string>> texts;
        auto viewer = live(5, 3, 1, texts);
        ASSERT_TRUE(viewer);
        report(0, "CameraNormal");
        viewer->settings->CameraRtpDataTimeout->setValue(c.timeoutMs);
        service.checkLiveStreams(t0 + c.silentBefore);
        EXPECT_EQ(viewer->streamWatchStatus(), "") << c.timeoutMs;
        service.checkLiveStreams(t0 + c.silentAt);
        EXPECT_NE(viewer->streamWatchStatus(), "") << c.timeoutMs;
        viewer.reset();
    }
}

TEST_F(StreamWatchTest, APictureFlaggedWithoutVideoShowsNoVideoAtOnce)
{
    std::shared_ptr<std::vector<std::string>> texts;
    auto viewer = live(5, 3, 1, texts);
    ASSERT_TRUE(viewer);
    report(0, "CameraNormal");
    arrived(viewer, t0 + 100);
    viewer->engine()->processFactory().setNoVideo(true);
    service.checkLiveStreams(t0 + 200);
    EXPECT_EQ(last(texts), "NoVideo");
    viewer->engine()->processFactory().setNoVideo(false);
    service.checkLiveStreams(t0 + 300);
    EXPECT_EQ(last(texts), "CameraNormal");
}

TEST_F(StreamWatchTest, AnotherReportedStatusAndUnwatchedViewersAreLeftAsTheyAre)
{
    std::shared_ptr<std::vector<std::string>> texts;
    auto viewer = live(5, 3, 1, texts);
    ASSERT_TRUE(viewer);
    report(0, "CameraInactive");
    service.checkLiveStreams(t0 + 5000);
    EXPECT_EQ(viewer->streamWatchStatus(), "") << "the server says why there are no pictures";
    EXPECT_EQ(last(texts), "CameraInactive");

    // Without outputs, recorded, or while live is off (setup mode): not watched.
    report(0, "CameraNormal");
    StreamRequest bare;
    bare.serverId = 5;
    bare.deviceId = 4;
    bare.displayType = 1;
    auto noOutput = service.start(bare);
    ASSERT_TRUE(noOutput);
    noOutput->restartStreamWatch(t0);
    StreamRequest recorded;
    recorded.serverId = 5;
    recorded.deviceId = 4;
    recorded.displayType = 2;
    recorded.bitmapOutput = std::make_unique<TestBitmapOutput>(9);
    recorded.width = 640;
    recorded.height = 360;
    auto playback = service.start(recorded);
    ASSERT_TRUE(playback);
    playback->restartStreamWatch(t0);
    service.checkLiveStreams(t0 + 5000);
    EXPECT_EQ(noOutput->streamWatchStatus(), "");
    EXPECT_EQ(playback->streamWatchStatus(), "");
    EXPECT_EQ(viewer->streamWatchStatus(), "ConnectionLost");
    service.setLiveActive(false);
    service.checkLiveStreams(t0 + 5000);
    EXPECT_EQ(viewer->streamWatchStatus(), "") << "live off: nothing is asked for";
    EXPECT_EQ(last(texts), "CameraNormal");
}

TEST_F(StreamWatchTest, ARoutedPictureCountsAsArrivedAlsoWhenNoItemTakesIt)
{
    using namespace vexor::test::pictures;
    std::shared_ptr<std::vector<std::string>> texts;
    auto viewer = live(5, 3, 1, texts);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->engine()->lastPictureArrival(), 0);
    const int64_t before = ClientMediaService::steadyMilliseconds();
    service.processImage(5, parsedMessage({int32Field(0x110003, 3)}), 1);
    const int64_t after = ClientMediaService::steadyMilliseconds();
    EXPECT_GE(viewer->engine()->lastPictureArrival(), before);
    EXPECT_LE(viewer->engine()->lastPictureArrival(), after);
    // A picture for another camera of the server is not this stream's.
    std::shared_ptr<std::vector<std::string>> otherTexts;
    auto other = live(5, 4, 2, otherTexts);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->engine()->lastPictureArrival(), 0);
}

}  // namespace media_stream_watch_test

namespace media_stream_watch_test {

namespace graphics = vms_common::graphics;

// The test's clock (microseconds) and a decoder that gives a picture in the time it is told, on a
// "hardware device" or not.
int64_t decoderClock = 5'000'000'000;

class TimedDecoder : public graphics::IVideoDecoder {
public:
    TimedDecoder(int64_t decodeMs, bool hardware) : decodeMs_(decodeMs), hardware_(hardware) {}
    int decode(TRyxMemoryStream&, int, graphics::RyxBitmap&) override
    {
        decoderClock += decodeMs_ * 1000;
        return graphics::DecodeOk;
    }
    int decodeScaled(TRyxMemoryStream&, graphics::RyxBitmap&, int, const graphics::JpegImageInfo*, int) override
    {
        return graphics::DecodeUnsupported;
    }
    int decodeBuffer(const uint8_t*, uint64_t, graphics::RyxBitmap&, int, const graphics::JpegImageInfo*, int) override
    {
        return graphics::DecodeUnsupported;
    }
    int flush(graphics::RyxBitmap&) override { return graphics::DecodeDrained; }
    graphics::JpegImageInfo imageInfo(const uint8_t*, uint64_t) override { return {}; }
    void reset() override {}
    bool decodesOnHardware() const override { return hardware_; }

private:
    int64_t decodeMs_;
    bool hardware_;
};

bool vaapiOffered()
{
    const std::vector<std::string> names = graphics::hardwareDecoderNames();
    return std::find(names.begin(), names.end(), "vaapi") != names.end();
}

std::shared_ptr<TDeviceViewer> StreamWatchTest::liveOnSlowHardware(std::shared_ptr<std::vector<std::string>>& texts)
{
    graphics::VideoDecoderSet::setEnvironment(
        {[](int, const std::string& hardware, int) -> std::unique_ptr<graphics::IVideoDecoder> {
             return std::make_unique<TimedDecoder>(hardware.empty() ? 5 : 3000, !hardware.empty());
         },
         [] { return decoderClock; }});
    service.setVideoDecoder("vaapi");
    std::shared_ptr<TDeviceViewer> viewer = live(5, 3, 1, texts);
    graphics::VideoDecoderSet::setEnvironment({});
    return viewer;
}

// A viewer whose hardware decoder takes 3 s a picture falls back to software: its panel shows
// "InitStream" from the watch's next look until the software decoder's first picture, and at least 2 s,
// then the device's status again.
TEST_F(StreamWatchTest, ASlowHardwareDecoderShowsTheStreamStartingAgainUntilSoftwarePicturesCome)
{
    if (!vaapiOffered()) {
        GTEST_SKIP() << "libavutil built without VA-API: the media service accepts no such decoder name";
    }
    std::shared_ptr<std::vector<std::string>> aTexts;
    auto a = liveOnSlowHardware(aTexts);
    ASSERT_TRUE(a);
    report(0, "CameraNormal");
    arrived(a, t0 + 100);
    service.checkLiveStreams(t0 + 200);
    EXPECT_EQ(last(aTexts), "CameraNormal");

    graphics::VideoDecoderSet& decoders = a->engine()->decoders();
    ASSERT_EQ(decoders.hardwareType(), "vaapi");
    graphics::RyxBitmap bitmap;
    int64_t sequence = 0;
    const auto decodeFrame = [&](int type) {
        graphics::TVideoDataStream frame;
        frame.setFrameType(type);
        frame.write("\0\0\0\1", 4);
        frame.setTimestamp(46000.5 + static_cast<double>(sequence) * 0.04 / 86400.0);
        return decoders.decode(&frame, type, bitmap, 0, 1, false, false, sequence++, nullptr);
    };
    EXPECT_EQ(decodeFrame(7), graphics::DecodeOk);
    EXPECT_EQ(decodeFrame(8), graphics::DecodeOk);
    EXPECT_EQ(decoders.fallbackState(), graphics::VideoDecoderSet::NoFallback);
    EXPECT_EQ(decodeFrame(8), graphics::DecodeOk);
    ASSERT_EQ(decoders.fallbackState(), graphics::VideoDecoderSet::FallbackWaitingForPicture);

    service.checkLiveStreams(t0 + 500);
    EXPECT_EQ(last(aTexts), "InitStream");
    EXPECT_TRUE(log->contains("info", "live stream of server 5, device 3: InitStream"));
    // No software picture yet (the delta frames wait for a key frame): it stays.
    EXPECT_EQ(decodeFrame(8), graphics::DecodeMissingReference);
    arrived(a, t0 + 2900);
    service.checkLiveStreams(t0 + 3000);
    EXPECT_EQ(last(aTexts), "InitStream");

    EXPECT_EQ(decodeFrame(7), graphics::DecodeOk);
    EXPECT_EQ(decoders.fallbackState(), graphics::VideoDecoderSet::FallbackDecoding);
    service.checkLiveStreams(t0 + 3100);
    EXPECT_EQ(last(aTexts), "CameraNormal");
    EXPECT_TRUE(log->contains("info", "slower than real time"));
}

// A switch whose software picture comes at once is still shown for 2 s from the watch's first look.
TEST_F(StreamWatchTest, TheSwitchToSoftwareDecodingIsShownForAtLeastTwoSeconds)
{
    if (!vaapiOffered()) {
        GTEST_SKIP() << "libavutil built without VA-API: the media service accepts no such decoder name";
    }
    std::shared_ptr<std::vector<std::string>> aTexts;
    auto a = liveOnSlowHardware(aTexts);
    ASSERT_TRUE(a);
    report(0, "CameraNormal");
    graphics::VideoDecoderSet& decoders = a->engine()->decoders();
    graphics::RyxBitmap bitmap;
    for (int i = 0; i < 4; ++i) {
        graphics::TVideoDataStream frame;
        frame.setFrameType(7);
        frame.write("\0\0\0\1", 4);
        frame.setTimestamp(46000.5 + static_cast<double>(i) * 0.04 / 86400.0);
        EXPECT_EQ(decoders.decode(&frame, 7, bitmap, 0, 1, false, false, i, nullptr), graphics::DecodeOk) << i;
    }
    ASSERT_EQ(decoders.fallbackState(), graphics::VideoDecoderSet::FallbackDecoding);
    arrived(a, t0 + 100);
    service.checkLiveStreams(t0 + 200);
    EXPECT_EQ(last(aTexts), "InitStream");
    arrived(a, t0 + 2000);
    service.checkLiveStreams(t0 + 2199);
    EXPECT_EQ(last(aTexts), "InitStream");
    service.checkLiveStreams(t0 + 2200);
    EXPECT_EQ(last(aTexts), "CameraNormal");
}

}  // namespace media_stream_watch_test
