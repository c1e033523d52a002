// The multi-stream receiver over scripted receivers: what start hands each receiver, the polled turn of
// kind 0, the threaded queue of the newest 10 frames, the wait of an empty queue and the end at stop.
#include "common/media/rtsp/multi_stream_receiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::IRtpDataReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::MemoryStreamReceiver;
using vms_common::network::MultiStreamReceiver;
using vms_common::network::StreamReceiverSet;
using vms_common::network::TRtpStreamType;

// Delivers frames numbered from 1 while it has some left (limit), each a 4-byte number with frame type 7.
class MsrScriptedReceiver : public IRtpDataReceiver {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    // Returns whether an abort had come before: false on the first call, true after that. Neither
    // start nor stop clears the flag.
    bool abort() override { return aborted.exchange(true); }
    bool receive(StreamReceiverSet& sinks) override
    {
        // Counted ahead of the limit check, so calls that deliver nothing count too; the polled
        // tests rely on that to see who was asked.
        ++receives;
        std::lock_guard<std::mutex> lock(mutex);
        // The default limit of 0 makes a receiver that is alive but never has a frame.
        if (produced >= limit) {
            // Called again after the last frame: that one was queued.
            exhausted = true;
            done.notify_all();
            return false;
        }
        // Raised before it is copied, so a limit of 50 gives the numbers 1 to 50 and 0 stays free
        // to mean no frame.
        ++produced;
        const uint32_t number = produced;
        sinks.video->setFrameType(7);
        sinks.video->write(&number, 4);
        sinks.bytesReceived = 4;
        return true;
    }
    void setRtspProperties(const std::string& h, uint16_t, const std::string&, const std::string&, const std::string&,
                           bool) override
    {
        host = h;
    }
    void setMulticastProperties(const std::string& address, uint16_t, TRtpStreamType, const std::string&,
                                const std::string& name) override
    {
        group = address;
        mediaName = name;
    }
    void removeStreams(TRtpStreamType) override {}
    bool isAlive() override { return alive; }
    void setFirstDataTimeout(int32_t ms) override { firstDataTimeout = ms; }
    void setDataTimeout(int32_t ms) override { dataTimeout = ms; }
    bool isEnabled() override { return enabled; }
    void setEnabled(bool value) override { enabled = value; }
    std::string streamMulticastAddress() override { return group; }
    // Not 0, so a query that answers 0 cannot have come from a scripted receiver.
    uint16_t localPort() override { return 5000; }
    void setMulticast(bool value) override { multicast = value; }
    bool isMulticast() override { return multicast; }
    void setVideoEnabled(bool) override {}
    // The slots of options are audio 0, metadata 1, TCP 2, tunnel 3, skipping stream info 4 and
    // frame time from the stream 5. The expected array of the start test uses the same order.
    void setAudioEnabled(bool value) override { options[0] = value; }
    void setMetadataEnabled(bool value) override { options[1] = value; }
    void setPreferTcp(bool value) override { options[2] = value; }
    void setSecureTunnel(bool value) override { options[3] = value; }
    void setSkipStreamInfo(bool value) override { options[4] = value; }
    void setFrameTimeFromStream(bool value) override { options[5] = value; }
    void setReceiveWait(int32_t ms) override { receiveWait = ms; }
    bool wasAborted() override { return aborted; }
    bool blocksInReceive() override { return false; }
    void setRangeHeader(const std::string&) override {}
    void sendBackChannelAudio(const void*, int) override {}
    void setBackChannel(bool) override {}
    void setUseReferenceTime(bool) override {}
    void setStartTime(const kova::TDateTime&) override {}
    void setStreamFormat(const std::string&) override {}
    int takeLostPackets() override { return 0; }

    // Waits until every frame of the limit was produced and handed on.
    bool waitForAll(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The flag is checked under the mutex before any waiting, so a notification sent before
        // this call is not missed. The result is false when the time runs out.
        return done.wait_for(lock, timeout, [this] { return exhausted; });
    }

    // Guards produced and exhausted, which a reading thread changes while the test waits. The
    // tests set limit before start instead of locking.
    std::mutex mutex;
    std::condition_variable done;
    uint32_t produced = 0;
    uint32_t limit = 0;
    bool exhausted = false;
    std::atomic<int> receives{0};
    int starts = 0;
    int stops = 0;
    std::atomic<bool> aborted{false};
    // Changed by tests alone: stop leaves it true, so a scripted receiver does not die by being
    // stopped.
    bool alive = true;
    bool enabled = true;
    bool multicast = false;
    // Starts at -1 so that a wait of 0 handed over by start differs from none handed over.
    int32_t receiveWait = -1;
    int32_t firstDataTimeout = 0;
    int32_t dataTimeout = 0;
    bool options[6] = {};
    std::string host;
    std::string group;
    std::string mediaName;
};

// Joins a multi-stream receiver to a factory of scripted receivers and to one full set of sinks.
// The factory gives ownership away and keeps a raw pointer in made, at the same index as the
// stream.
class MsrFixture {
public:
    explicit MsrFixture(int kind)
        : streams(kind, "test", [this] {
              auto receiver = std::make_unique<MsrScriptedReceiver>();
              made.push_back(receiver.get());
              return receiver;
          })
    {
        sinks.video = &video;
        sinks.audio = &audio;
        sinks.sei = &sei;
        sinks.metadata = &metadata;
    }

    uint32_t frameNumber() const
    {
        // Anything but exactly 4 bytes gives 0, which no scripted frame carries. An empty sink or
        // two frames run together therefore fail a comparison with a real number.
        uint32_t number = 0;
        if (video.size() == 4) {
            std::memcpy(&number, video.data(), 4);
        }
        return number;
    }

    // Must stay declared before streams: the first receiver is made while streams is being
    // constructed, and the factory then already appends to this vector.
    std::vector<MsrScriptedReceiver*> made;
    MultiStreamReceiver streams;
    VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    MemoryStreamReceiver sei;
    MemoryStreamReceiver metadata;
    StreamReceiverSet sinks;
};

}  // namespace

TEST(MultiStreamReceiver, SettingsMakeReceiversUpToTheirIndexAndQueriesMakeNone)
{
    MsrFixture f(0);
    ASSERT_EQ(f.made.size(), 1u);
    // Index 3 fills every gap below it, so receivers 0 to 3 exist afterwards.
    f.streams.setEnabled(3, true);
    EXPECT_EQ(f.made.size(), 4u);
    // All four count because a scripted receiver begins enabled; the setting itself touched only
    // index 3.
    EXPECT_EQ(f.streams.enabledCount(), 4);
    // These indexes lie past the last receiver, 3. The answers are the neutral ones, and the size
    // check below shows that asking made nothing.
    EXPECT_EQ(f.streams.streamMulticastAddress(5), "");
    EXPECT_FALSE(f.streams.isMulticast(7));
    EXPECT_EQ(f.streams.localPort(9), 0);
    f.streams.removeStreams(6, 5);
    EXPECT_EQ(f.made.size(), 4u);
    // A negative index is ignored instead of making a receiver or reaching in front of the first.
    f.streams.setEnabled(-1, true);
    EXPECT_EQ(f.made.size(), 4u);

    // The call carries no media name, yet the receiver must be handed "video": the multi-stream
    // receiver supplies it.
    f.streams.setMulticastProperties(1, "239.1.2.3", 5004, 5, "10.0.0.7");
    EXPECT_EQ(f.made[1]->mediaName, "video");
    EXPECT_EQ(f.streams.streamMulticastAddress(1), "239.1.2.3");
    f.streams.setEnabled(2, false);
    EXPECT_EQ(f.streams.enabledCount(), 3);
}

TEST(MultiStreamReceiver, StartHandsOptionsTimeoutsAndTheReceiveWaitOfASingleReceiver)
{
    MsrFixture f(0);
    f.streams.options.audio = true;
    f.streams.options.skipStreamInfo = true;
    f.streams.firstDataTimeout = 4000;
    f.streams.dataTimeout = 3000;
    f.streams.setEnabled(0, true);
    f.streams.start(50);
    // With one enabled receiver nobody else waits for a turn, so it gets the whole 50 ms.
    EXPECT_EQ(f.made[0]->receiveWait, 50);
    EXPECT_EQ(f.made[0]->starts, 1);
    // Audio is slot 0 and skipping stream info slot 4; the other four must arrive as false.
    const bool expected[6] = {true, false, false, false, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.made[0]->options[i], expected[i]) << "option " << i;
    }
    EXPECT_EQ(f.made[0]->firstDataTimeout, 4000);
    EXPECT_EQ(f.made[0]->dataTimeout, 3000);

    // Two enabled: each polls without waiting; a disabled one is not started.
    f.streams.setEnabled(1, true);
    // This also makes receiver 2, which would begin enabled and be started without the call.
    f.streams.setEnabled(2, false);
    f.streams.start(50);
    EXPECT_EQ(f.made[0]->receiveWait, 0);
    EXPECT_EQ(f.made[1]->receiveWait, 0);
    EXPECT_EQ(f.made[2]->starts, 0);
    f.streams.stop();
    // One stop after two starts: for kind 0 a start does not stop the receivers first, unlike the
    // threaded kind in the queue test below.
    EXPECT_EQ(f.made[0]->stops, 1);
    EXPECT_EQ(f.made[2]->stops, 0);
}

TEST(MultiStreamReceiver, PolledReceiversAreAskedInTurnSkippingDeadOnes)
{
    MsrFixture f(0);
    f.streams.setEnabled(2, true);
    // Dead but full of frames: if it were asked, it would deliver and the index would be 0 instead
    // of 2.
    f.made[0]->alive = false;
    f.made[0]->limit = 100;
    f.made[1]->limit = 0;
    f.made[2]->limit = 1;
    f.streams.start(0);
    int index = -1;
    ASSERT_TRUE(f.streams.receive(f.sinks, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(f.frameNumber(), 1u);
    EXPECT_EQ(f.made[0]->receives, 0);
    // Receiver 1 is alive and empty, so it is asked once and the turn passes on to 2 within the
    // same call.
    EXPECT_EQ(f.made[1]->receives, 1);
    // One dead enabled receiver is enough to make the whole not alive, although 1 and 2 still are.
    EXPECT_FALSE(f.streams.isAlive());
}

TEST(MultiStreamReceiver, PolledReceiveGivesUpAfter200Passes)
{
    MsrFixture f(0);
    f.streams.setEnabled(1, true);
    f.streams.start(0);
    int index = -1;
    // 200 passes with 10 ms between them take about 2 s; the lower bound of 1900 ms leaves a
    // little room.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    // Two receivers: 10 ms between passes.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1900ms);
    EXPECT_EQ(f.made[0]->receives, 200);
    EXPECT_EQ(f.made[1]->receives, 200);

    // With nothing enabled the call fails without asking anyone, so the counts stay at 200, and
    // the set counts as alive.
    f.streams.setEnabled(0, false);
    f.streams.setEnabled(1, false);
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    EXPECT_EQ(f.made[0]->receives, 200);
    EXPECT_TRUE(f.streams.isAlive());
}

TEST(MultiStreamReceiver, ThreadedQueueKeepsTheNewestTenFrames)
{
    MsrFixture f(2);
    f.made[0]->limit = 50;
    f.streams.start(0);
    // The consumer must not start earlier: while frames still arrive, the oldest are being dropped
    // and the first number read would vary.
    ASSERT_TRUE(f.made[0]->waitForAll(30s));
    int index = -1;
    // Of 50 frames the oldest 40 were dropped, which leaves 41 to 50, handed out oldest first.
    for (uint32_t expected = 41; expected <= 50; ++expected) {
        f.video.reset();
        ASSERT_TRUE(f.streams.receive(f.sinks, index));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(f.frameNumber(), expected);
        EXPECT_EQ(f.video.frameType(), 7);
        EXPECT_EQ(f.sinks.bytesReceived, 4);
    }
    f.streams.stop();
    EXPECT_EQ(f.made[0]->stops, 2);  // the stop that start runs first, and this one
}

TEST(MultiStreamReceiver, ThreadedReceiveWithoutFramesGivesUpAfterTwoSeconds)
{
    MsrFixture f(1);
    f.streams.start(0);
    int index = -1;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    const auto waited = std::chrono::steady_clock::now() - begin;
    // The scripted limit is 0, so the queue stays empty and the full wait of 2 s passes. The upper
    // bound is wide to allow for a busy machine.
    EXPECT_GE(waited, 2s);
    EXPECT_LT(waited, 5s);
    f.streams.stop();
}

TEST(MultiStreamReceiver, ThreadedReceiveEndsAtOnceAfterStopAndWhenStopComes)
{
    MsrFixture f(1);
    int index = -1;
    // Never started.
    auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    // Well under the 2 s of an empty queue: without a start there is nothing to wait for.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);

    f.made[0]->limit = 3;
    f.streams.start(0);
    ASSERT_TRUE(f.made[0]->waitForAll(30s));
    f.streams.stop();
    begin = std::chrono::steady_clock::now();
    // The queued frames went back at stop.
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);

    // A consumer waiting on an empty queue is released by a stop from another thread.
    f.streams.start(0);
    std::thread stopper([&f] {
        // Only makes it likelier that the consumer is already waiting. If stop comes first,
        // receive must still return false at once.
        std::this_thread::yield();
        f.streams.abortAll();
        f.streams.stop();
    });
    begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(f.streams.receive(f.sinks, index));
    stopper.join();
    // Below the 2 s time-out, so passing means that the stop released the consumer and not the
    // clock.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1900ms);
    EXPECT_TRUE(f.made[0]->aborted);
}

// An owner that goes without abortAll and stop must not wait for a camera that sends nothing: the
// destructor ends the blocking reads before it joins their threads.
TEST(MultiStreamReceiver, DestroyingARunningReceiverEndsItsBlockingReads)
{
    // Blocks in receive until aborted; gives up by itself after 10 s so a fault cannot hang the run.
    class MsrBlockingReceiver : public MsrScriptedReceiver {
    public:
        bool receive(StreamReceiverSet&) override
        {
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            done.notify_all();
            // Waiting gives up the mutex, which lets abort take it. An abort that came earlier
            // satisfies the condition at once.
            done.wait_for(lock, 10s, [this] { return aborted.load(); });
            return false;
        }
        // The inherited abort only sets the flag and would leave the reader asleep until its 10 s
        // are over. Changing the flag under the mutex keeps the notification from falling between
        // the reader's check and its sleep.
        bool abort() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            const bool previous = aborted.exchange(true);
            done.notify_all();
            return previous;
        }
        bool blocksInReceive() override { return true; }
        bool entered = false;
    };
    MsrBlockingReceiver* receiver = nullptr;
    auto streams = std::make_unique<MultiStreamReceiver>(1, "test", [&receiver] {
        auto made = std::make_unique<MsrBlockingReceiver>();
        receiver = made.get();
        return made;
    });
    streams->start(0);
    {
        // The inner block gives the mutex back before the destruction below, whose abort needs it.
        std::unique_lock<std::mutex> lock(receiver->mutex);
        // Makes sure the reader is inside its blocking call; otherwise the destruction could come
        // before there is anything to end.
        ASSERT_TRUE(receiver->done.wait_for(lock, 10s, [&] { return receiver->entered; }));
    }
    const auto begin = std::chrono::steady_clock::now();
    // Destroys the scripted receiver as well, so the raw pointer must not be used from here on.
    streams.reset();
    // Less than the 10 s after which the read gives up by itself, so only an abort can pass this.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
}

TEST(MultiStreamReceiver, QueuedFrameCopiesOutEverySink)
{
    vms_common::network::ThreadedRtpDataReceiverFrame frame;
    // The two times differ, so swapping them would show, and their fractions are exact in binary.
    frame.video.setReceiveTime(kova::TDateTime(45000.5));
    frame.video.setFrameTime(kova::TDateTime(45000.25));
    frame.video.setFrameType(12);
    frame.video.write("pic", 3);
    frame.audio.write("au", 2, 7);
    frame.sei.write("se", 2);
    frame.metadata.write("<m/>", 4);
    frame.set.bytesReceived = 9;
    frame.set.width = 320;
    frame.set.height = 240;

    // Never started; it only lends its sinks as the target of the copy.
    MsrFixture f(1);
    frame.copyOut(f.sinks);
    EXPECT_EQ(std::string(f.video.data(), 3), "pic");
    EXPECT_EQ(f.video.frameType(), 12);
    EXPECT_DOUBLE_EQ(f.video.receiveTime().value(), 45000.5);
    EXPECT_DOUBLE_EQ(f.video.frameTime().value(), 45000.25);
    EXPECT_EQ(std::string(f.audio.stream().memory(), 2), "au");
    EXPECT_EQ(f.audio.payloadType(), 7);
    EXPECT_EQ(std::string(f.sei.stream.memory(), 2), "se");
    EXPECT_EQ(std::string(f.metadata.stream.memory(), 4), "<m/>");
    EXPECT_EQ(f.sinks.bytesReceived, 9);
    EXPECT_EQ(f.sinks.width, 320);
    EXPECT_EQ(f.sinks.height, 240);

    // A reused frame forgets all of it.
    frame.reset();
    EXPECT_FALSE(frame.video.hasData());
    EXPECT_EQ(frame.audio.stream().size(), 0u);
    EXPECT_EQ(frame.audio.payloadType(), 0);
    EXPECT_EQ(frame.sei.stream.size(), 0u);
    EXPECT_EQ(frame.metadata.stream.size(), 0u);
    EXPECT_EQ(frame.set.bytesReceived, 0);
    EXPECT_EQ(frame.set.width, 0);
}
