// The multicast get thread over a scripted stream receiver: each pass of the thread takes one scripted
// step (a frame or an empty receive), so states, decoder arguments and the items' pictures are checked
// pass by pass. The items come from a real viewer's engine, whose chain is one capturing step.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/media/rtp/rtp_data_receiver_interface.h"
#include "common/media/rtsp/multi_stream_receiver.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/multicast_get_thread.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::ClientMulticastGetThread;
using vms_common::kova_core_client::MulticastReceiverSettings;
using vms_common::kova_core_client::TDeviceViewer;
using vms_common::kova_core_client::TProcessItemViewer;
using vms_common::kova_core_client::ViewerItem;
using vms_common::kova_core_client::ViewerTask;
using vms_common::network::IRtpDataReceiver;
using vms_common::network::StreamReceiverSet;
using vms_common::network::TRtpStreamType;

// One receive of the script: a frame (payload, optional receive time, audio) or nothing.
struct McStep {
    // Tests fill these fields by position, so their order matters: McStep{} is a frame with the
    // payload "frame", McStep{false} is an empty receive, and McStep{true, "frame", 0.0,
    // "pcm-bytes"} adds audio. A new field belongs at the end.
    bool frame = true;
    std::string payload = "frame";
    // In days, as kova::TDateTime counts them. 0.0 means the step brings no time of its own, and
    // receive() then leaves the picture's time untouched.
    double receiveTime = 0.0;
    std::string audio;
};

// What the test scripts and reads of the receiver the thread owns.
struct McScript {
    // Guards steps, flow, emptyCallsLeft and startTimes, which the test and the get thread both
    // touch. The configuration strings and flags are written without it, so a test reads them
    // either before the thread starts or after a pass has been seen.
    std::mutex mutex;
    std::condition_variable changed;
    // Taken from the front, one for each pass. Steps left over outlive a stop and a restart of the
    // receiver, so a test that must not see an old one has to clear the queue itself.
    std::deque<McStep> steps;
    // Set: every receive brings a frame at once, without a script step.
    bool flow = false;
    // Calls left in the current empty pass: the polled multi-stream receiver asks kPolledPasses times.
    int emptyCallsLeft = 0;
    // Atomic because the test changes it while the thread polls isAlive(), which takes no lock.
    // The two counters below are likewise read by tests without the mutex.
    std::atomic<bool> alive{true};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::vector<std::chrono::steady_clock::time_point> startTimes;  // guarded by mutex
    // Configuration as the thread gave it.
    std::string rtspHost, rtspPath, user, password, group, sourceHost;
    uint16_t rtspPort = 0, groupPort = 0;
    int32_t streamType = -1;
    bool rtcpFlag = false, enabled = false;
    bool audio = false, preferTcp = false, skipStreamInfo = false, frameTimeFromStream = false;
    int32_t receiveWait = -1, dataTimeout = -1;

    // Queues a step and wakes a receive that is waiting for one. It does not wait for the step to
    // be used; the fixture's pass() adds that.
    void push(McStep step)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(std::move(step));
        }
        changed.notify_all();
    }
};

// Stands in for the network receiver. All its state except the abort flag lives in the shared
// McScript, so a test can still read what happened after the thread has destroyed its receiver,
// and several receivers made one after another continue the same script.
class McScriptedReceiver : public IRtpDataReceiver {
public:
    explicit McScriptedReceiver(std::shared_ptr<McScript> script) : s_(std::move(script)) {}

    // Drops the rest of an unfinished empty pass, so that a restarted receiver takes its next step
    // at once instead of answering false a few more times. It does not clear aborted_: an aborted
    // receiver stays unusable even if started again.
    void start() override
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->emptyCallsLeft = 0;
        s_->startTimes.push_back(std::chrono::steady_clock::now());
        ++s_->starts;
    }
    void stop() override
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->emptyCallsLeft = 0;
        ++s_->stops;
    }
    // Sets the flag under the mutex the waiting receive checks it with, so the wake-up cannot fall
    // between that check and the wait. Returns whether the receiver had been aborted before.
    bool abort() override
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        const bool previous = aborted_;
        aborted_ = true;
        s_->changed.notify_all();
        return previous;
    }
    // Blocks until there is a step, flow is set or the receiver is aborted. Returns true only
    // after a frame has been written to the sinks; an empty step and an abort both return false,
    // so the caller must tell those two apart by itself.
    bool receive(StreamReceiverSet& sinks) override
    {
        std::unique_lock<std::mutex> lock(s_->mutex);
        // Still inside an empty pass: answers without waiting and without using up a step.
        if (s_->emptyCallsLeft > 0) {
            --s_->emptyCallsLeft;
            return false;
        }
        // Abort is part of the condition, otherwise a thread stopped with an empty script would
        // wait here for ever. It is also checked first afterwards, so that an abort wins over
        // steps that are still queued.
        s_->changed.wait(lock, [this] { return aborted_ || s_->flow || !s_->steps.empty(); });
        if (aborted_) {
            return false;
        }
        McStep step;
        // Reached with an empty queue only in flow mode. Queued steps go first even then.
        if (s_->steps.empty()) {
            step.payload = "flow";
        } else {
            step = std::move(s_->steps.front());
            s_->steps.pop_front();
        }
        if (!step.frame) {
            // This call is the first of the pass, hence the minus one. Were kPolledPasses 4, this
            // call and the next three would return false, and the fifth would look at the script
            // again. Without the count, one McStep{false} would cover only part of a pass and the
            // thread would block in the following call.
            s_->emptyCallsLeft = vms_common::network::MultiStreamReceiver::kPolledPasses - 1;
            return false;
        }
        // The step is now a local copy, so the sinks can be filled without the lock and the test
        // may push or read meanwhile.
        lock.unlock();
        if (step.receiveTime != 0.0) {
            sinks.video->setReceiveTime(kova::TDateTime(step.receiveTime));
        }
        sinks.video->setFrameType(0);
        sinks.video->write(step.payload.data(), static_cast<int>(step.payload.size()));
        if (!step.audio.empty() && sinks.audio != nullptr) {
            // The 3 is the payload type that AudioReachesTheItem expects to find on the item as
            // audioPayloadType().
            sinks.audio->write(step.audio.data(), static_cast<int>(step.audio.size()), 3);
        }
        return true;
    }
    // Records what the thread passes on, for the test to compare. Nothing is connected.
    void setRtspProperties(const std::string& host, uint16_t port, const std::string& path, const std::string& u,
                           const std::string& p, bool rtcp) override
    {
        s_->rtspHost = host;
        s_->rtspPort = port;
        s_->rtspPath = path;
        s_->user = u;
        s_->password = p;
        s_->rtcpFlag = rtcp;
    }
    void setMulticastProperties(const std::string& address, uint16_t port, TRtpStreamType type,
                                const std::string& source, const std::string&) override
    {
        s_->group = address;
        s_->groupPort = port;
        s_->streamType = type;
        s_->sourceHost = source;
    }
    // The empty overrides below only satisfy the interface; the tests do not look at these calls.
    void removeStreams(TRtpStreamType) override {}
    bool isAlive() override { return s_->alive.load(); }
    void setFirstDataTimeout(int32_t) override {}
    void setDataTimeout(int32_t ms) override { s_->dataTimeout = ms; }
    bool isEnabled() override { return s_->enabled; }
    void setEnabled(bool value) override { s_->enabled = value; }
    std::string streamMulticastAddress() override { return s_->group; }
    uint16_t localPort() override { return s_->groupPort; }
    void setMulticast(bool) override {}
    bool isMulticast() override { return true; }
    void setVideoEnabled(bool) override {}
    void setAudioEnabled(bool value) override { s_->audio = value; }
    void setMetadataEnabled(bool) override {}
    void setPreferTcp(bool value) override { s_->preferTcp = value; }
    void setSecureTunnel(bool) override {}
    void setSkipStreamInfo(bool value) override { s_->skipStreamInfo = value; }
    void setFrameTimeFromStream(bool value) override { s_->frameTimeFromStream = value; }
    void setReceiveWait(int32_t ms) override { s_->receiveWait = ms; }
    bool wasAborted() override { return false; }
    // Matches receive(), which waits for a step instead of returning at once when there is none.
    bool blocksInReceive() override { return true; }
    void setRangeHeader(const std::string&) override {}
    void sendBackChannelAudio(const void*, int) override {}
    void setBackChannel(bool) override {}
    void setUseReferenceTime(bool) override {}
    void setStartTime(const kova::TDateTime&) override {}
    void setStreamFormat(const std::string&) override {}
    int takeLostPackets() override { return 0; }

private:
    std::shared_ptr<McScript> s_;
    // Sticky, as a real receiver's; guarded by the script's mutex.
    bool aborted_ = false;
};

// What one item showed when it reached the chain.
struct McSeen {
    // The picture's sequenceNumber(). The tests expect it to be the number of frames received
    // since the last start, so the first frame carries 0.
    int64_t decoderArgument;
    uint32_t displayType;
    std::string payload;
    int rotation;
    bool halfHeight;
    bool noVideo;
    // In days, so that one second is 1.0 / 86400.0.
    double pictureTime;
    std::string audio;
    uint32_t audioType;
};

// Collects what the thread's callbacks and the capturing task report. Writers change it under the
// mutex and then notify, and the test thread sleeps in waitFor() until its condition holds.
struct McLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<McSeen> seen;
    std::vector<int32_t> states;
    int gateCalls = 0;

    // The predicate runs with the mutex held, so it must read the fields directly: calling
    // seenCopy() or statesCopy() inside it would lock the same mutex twice. Returns false if the
    // condition still does not hold when the timeout ends.
    template <typename Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return predicate(*this); });
    }
    // Returns a copy, because the thread may append to the vector and move its elements as soon as
    // the lock is released.
    std::vector<McSeen> seenCopy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::vector<int32_t> statesCopy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
};

// The only step of the engine's chain. It runs for each item the thread hands on, so the number of
// entries in seen equals the number of items run.
class McCaptureTask : public ViewerTask {
public:
    explicit McCaptureTask(std::shared_ptr<McLog> log) : log_(std::move(log)) {}
    void process(const std::shared_ptr<ViewerItem>& item) override
    {
        TProcessItemViewer& picture = *item->resource;
        const auto& frame = *picture.frameStream();
        // Filled by position in the order of McSeen's fields; several have types that convert into
        // each other, so the two lists must be changed together. Payload and audio are copied into
        // strings by their size, since the item's buffers belong to a pooled item.
        McSeen seen{picture.sequenceNumber(),
                    picture.displayType(),
                    std::string(frame.memory(), static_cast<size_t>(frame.size())),
                    frame.rotation(),
                    frame.isHalfHeight(),
                    picture.noVideo(),
                    picture.receiveTime().value(),
                    std::string(picture.audioData().memory(), static_cast<size_t>(picture.audioData().size())),
                    picture.audioPayloadType()};
        {
            std::lock_guard<std::mutex> lock(log_->mutex);
            log_->seen.push_back(std::move(seen));
        }
        log_->changed.notify_all();
    }

private:
    std::shared_ptr<McLog> log_;
};

// The common starting point of the tests. SameSettingsOnlyWhileActiveAndEveryFieldEqual changes
// each of these fields to some other value, so a value changed here must stay different from the
// one used there.
MulticastReceiverSettings mcSettings()
{
    MulticastReceiverSettings settings;
    settings.multicastPort = 5004;
    settings.rtspPort = 554;
    settings.multicastAddress = "239.1.2.3";
    settings.cameraHost = "10.1.2.3";
    settings.videoStreamType = 5;
    settings.audioEnabled = true;
    settings.audioStreamType = 15;
    settings.userName = "cam-user";
    settings.password = "cam-Pw7";
    settings.streamPath = "/stream1?profile=2";
    settings.multicastType = "MulticastTypePassive";
    settings.rtspOverTcp = true;
    settings.fastConnect = true;
    settings.rtpTimestamps = false;
    return settings;
}

class MulticastGetThreadTest : public ::testing::Test {
protected:
    MulticastGetThreadTest()
    {
        // The process settings are applied and the chain is set before any thread exists, so the
        // first item made by the engine already runs through the capturing task.
        vms_common::kova_core::TProcessSettings active;
        active.deviceActive()->setValue(true);
        viewer.applyProcessSettings(&active);
        viewer.engine()->setTasks({std::make_shared<McCaptureTask>(log)});
    }
    ~MulticastGetThreadTest() override
    {
        // The item factory uses this fixture and its viewer, so the thread has to end while both
        // still exist.
        thread.reset();
        // Pooled items are back once the thread is gone; the engine waits for them on destruction.
    }

    // Builds the thread without starting it, which lets a test check the configuration or set
    // itemGate first. The 0 is the receiver type and 4000 the data timeout in milliseconds; the
    // factory argument replaces the receiver by the scripted one.
    void make(MulticastReceiverSettings settings = mcSettings())
    {
        thread = std::make_unique<ClientMulticastGetThread>(
            std::move(settings), 0, 4000, [s = script] { return std::make_unique<McScriptedReceiver>(s); });
        thread->setItemFactory([this]() -> std::shared_ptr<ViewerItem> {
            ++factoryCalls;
            // The gate is looked up on each call, so it can be set after make(). It is a plain
            // member read on the get thread, and therefore has to be set before start().
            return itemGate ? itemGate() : viewer.engine()->createItem();
        });
        thread->setStateCallback([l = log](int32_t state) {
            {
                std::lock_guard<std::mutex> lock(l->mutex);
                l->states.push_back(state);
            }
            l->changed.notify_all();
        });
    }

    // Feeds one step and waits until the chain saw the item of its pass.
    void pass(McStep step)
    {
        // Counted before the push, because the item may reach the chain before the wait begins. It
        // works for one outstanding step only: if an earlier step is still under way, its item
        // would end the wait too early. A failed assertion here leaves pass() but not the calling
        // test.
        const size_t before = log->seenCopy().size();
        script->push(std::move(step));
        ASSERT_TRUE(log->waitFor([before](McLog& l) { return l.seen.size() > before; })) << "pass not seen";
    }

    // Applies a new set of device settings to the viewer. An item that already exists is not
    // affected, as the rotation test takes into account.
    void setDevice(int32_t angle, bool fieldMode)
    {
        vms_common::kova_core::TDeviceSettings device;
        device.CameraAngle->setValue(angle);
        device.CameraFieldMode->setValue(fieldMode);
        viewer.applyDeviceSettings(&device);
    }

    std::shared_ptr<McScript> script = std::make_shared<McScript>();
    std::shared_ptr<McLog> log = std::make_shared<McLog>();
    TDeviceViewer viewer{1, "", 0};
    std::atomic<int> factoryCalls{0};
    // When set, replaces the engine's createItem(), so a test can hold items back or mark them
    // before the thread gets them.
    std::function<std::shared_ptr<ViewerItem>()> itemGate;
    // Declared last so that it is destroyed first of the members, ahead of the viewer whose items
    // it uses.
    std::unique_ptr<ClientMulticastGetThread> thread;
};

// A multicast type with the group and port the receiver must then be given. An empty group and
// port 0 mean that the choice is left to RTSP.
struct McTypeCase {
    const char* type;
    std::string group;
    uint16_t port;
};

class MulticastGetThreadTypes : public MulticastGetThreadTest, public ::testing::WithParamInterface<McTypeCase> {};

TEST_P(MulticastGetThreadTypes, ConfiguresStreamZeroOfTheReceiver)
{
    MulticastReceiverSettings settings = mcSettings();
    settings.multicastType = GetParam().type;
    make(settings);
    // Checked before start(): the address, stream and login data are handed over while the thread
    // object is being made.
    EXPECT_EQ(script->group, GetParam().group);
    EXPECT_EQ(script->groupPort, GetParam().port);
    EXPECT_EQ(script->streamType, 5);
    EXPECT_EQ(script->sourceHost, "10.1.2.3");
    EXPECT_EQ(script->rtspHost, "10.1.2.3");
    EXPECT_EQ(script->rtspPort, 554);
    EXPECT_EQ(script->rtspPath, "/stream1?profile=2");
    EXPECT_EQ(script->user, "cam-user");
    EXPECT_EQ(script->password, "cam-Pw7");
    EXPECT_TRUE(script->rtcpFlag);
    EXPECT_TRUE(script->enabled);
    EXPECT_EQ(thread->receiver().dataTimeout, 4000);
    EXPECT_EQ(thread->name(), "ClientMulticastGetThread");

    // The flags reach the receiver when the first pass starts it, with the receive wait of 50 ms.
    thread->start();
    // After this returns the receiver's plain fields can be read: the thread wrote them before its
    // start, and the log's mutex orders the recorded item after that.
    pass(McStep{});
    EXPECT_EQ(script->starts.load(), 1);
    EXPECT_EQ(script->receiveWait, 50);
    EXPECT_EQ(script->dataTimeout, 4000);
    EXPECT_TRUE(script->audio);
    EXPECT_TRUE(script->preferTcp);
    EXPECT_TRUE(script->skipStreamInfo);
    EXPECT_FALSE(script->frameTimeFromStream);
}

INSTANTIATE_TEST_SUITE_P(Types, MulticastGetThreadTypes,
                         ::testing::Values(McTypeCase{"MulticastTypeRTSPAuto", "", 0},
                                           McTypeCase{"MulticastTypeRTSPManual", "239.1.2.3", 5004},
                                           McTypeCase{"MulticastTypePassive", "239.1.2.3", 5004},
                                           // Only the exact text lets RTSP choose the group.
                                           McTypeCase{"multicasttypertspauto", "239.1.2.3", 5004},
                                           McTypeCase{"", "239.1.2.3", 5004}));

TEST_F(MulticastGetThreadTest, SameSettingsOnlyWhileActiveAndEveryFieldEqual)
{
    make();
    // Equal settings are not enough. A thread that is not running must answer false, or a caller
    // would keep it instead of starting one that receives.
    EXPECT_FALSE(thread->isSameSettings(mcSettings())) << "made but not started";
    thread->start();
    EXPECT_TRUE(thread->isSameSettings(mcSettings()));

    // One change for each field that mcSettings() sets. A field added to the settings needs its
    // own entry, else a comparison that forgets it would go unnoticed. The user name differs only
    // in case and the password only by a trailing space, so both must be compared exactly.
    const std::vector<std::function<void(MulticastReceiverSettings&)>> changes = {
        [](MulticastReceiverSettings& s) { s.multicastPort = 5006; },
        [](MulticastReceiverSettings& s) { s.rtspPort = 8554; },
        [](MulticastReceiverSettings& s) { s.multicastAddress = "239.1.2.4"; },
        [](MulticastReceiverSettings& s) { s.cameraHost = "10.1.2.4"; },
        [](MulticastReceiverSettings& s) { s.videoStreamType = 6; },
        [](MulticastReceiverSettings& s) { s.audioEnabled = false; },
        [](MulticastReceiverSettings& s) { s.audioStreamType = 22; },
        [](MulticastReceiverSettings& s) { s.userName = "Cam-user"; },
        [](MulticastReceiverSettings& s) { s.password = "cam-Pw7 "; },
        [](MulticastReceiverSettings& s) { s.streamPath = "/stream1"; },
        [](MulticastReceiverSettings& s) { s.multicastType = "MulticastTypeRTSPManual"; },
        [](MulticastReceiverSettings& s) { s.rtspOverTcp = false; },
        [](MulticastReceiverSettings& s) { s.fastConnect = false; },
        [](MulticastReceiverSettings& s) { s.rtpTimestamps = true; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Starts from a fresh copy each time, so that an earlier change cannot hide a field
        // missing from the comparison.
        MulticastReceiverSettings other = mcSettings();
        changes[i](other);
        EXPECT_FALSE(thread->isSameSettings(other)) << "change " << i;
    }
    thread->stop();
    EXPECT_FALSE(thread->isSameSettings(mcSettings())) << "stopped";
}

TEST_F(MulticastGetThreadTest, FramesReportReceivingOnceAndAnEmptyPassReportsLostOnce)
{
    make();
    thread->start();
    for (int i = 0; i < 10; ++i) {
        pass(McStep{true, "picture " + std::to_string(i)});
    }
    // 4 is reported at the start and 0 with the first frame; the nine frames after it add nothing.
    // The states are read as soon as the item was seen, so the thread has to report a state before
    // it runs the item of that pass.
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0}));
    pass(McStep{false});
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 2}));
    EXPECT_TRUE(viewer.isNoVideo());
    // A second empty pass in a row changes no state, so 2 is not repeated, but its item still
    // runs.
    pass(McStep{false});
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 2}));
    pass(McStep{true, "back"});
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 2, 0}));
    EXPECT_FALSE(viewer.isNoVideo()) << "pictures came back";

    const std::vector<McSeen> seen = log->seenCopy();
    // Ten frames, two empty passes and the frame "back" make 13 items, at the indexes 0 to 9, 10
    // and 11, and 12.
    ASSERT_EQ(seen.size(), 13U);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)].payload, "picture " + std::to_string(i));
        EXPECT_EQ(seen[static_cast<size_t>(i)].decoderArgument, i);
        EXPECT_EQ(seen[static_cast<size_t>(i)].displayType, 1U);
        EXPECT_FALSE(seen[static_cast<size_t>(i)].noVideo);
    }
    // Empty passes still run their item, marked as having no video; they count no frame.
    EXPECT_TRUE(seen[10].payload.empty());
    EXPECT_TRUE(seen[10].noVideo);
    // Ten frames have used the numbers 0 to 9. Both empty passes show the next number, 10, without
    // using it up, so "back" gets 10 as well and the decoder sees no gap.
    EXPECT_EQ(seen[10].decoderArgument, 10);
    EXPECT_EQ(seen[11].decoderArgument, 10);
    EXPECT_EQ(seen[12].decoderArgument, 10);
    EXPECT_EQ(seen[12].payload, "back");
}

TEST_F(MulticastGetThreadTest, APauseStopsTheReceiverAndStartsTheCountAgain)
{
    make();
    thread->start();
    pass(McStep{});
    pass(McStep{});
    // Only asks for the pause; a receive that is already waiting goes on until it gets a step,
    // which is why one is pushed next.
    thread->SetActive(false);
    // A pass already waiting in its receive ends with this frame before the thread pauses; otherwise the
    // step stays unused and is dropped below.
    script->push(McStep{true, "maybe"});
    ASSERT_TRUE(log->waitFor([](McLog& l) { return l.states.size() == 3; }));
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 3}));
    // Read directly after state 3 arrived, so the receiver must be stopped before the pause is
    // reported.
    EXPECT_EQ(script->stops.load(), 1);
    EXPECT_FALSE(thread->isSameSettings(mcSettings()));
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        // If "maybe" was not used, it would become the first frame after the pause and take number
        // 0, and the checks on "after" would fail.
        script->steps.clear();
    }
    const std::vector<McSeen> beforePause = log->seenCopy();
    ASSERT_GE(beforePause.size(), 2U);
    // Holds for both outcomes: two items numbered 0 and 1, or three when "maybe" was still
    // received and got number 2.
    for (size_t i = 0; i < beforePause.size(); ++i) {
        EXPECT_EQ(beforePause[i].decoderArgument, static_cast<int64_t>(i));
    }

    thread->SetActive(true);
    pass(McStep{true, "after"});
    // The pause adds 3, and going on adds 4 and 0 again, just as a first start does. The receiver
    // is started a second time and the numbering restarts at 0.
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 3, 4, 0}));
    EXPECT_EQ(script->starts.load(), 2);
    const McSeen after = log->seenCopy().back();
    EXPECT_EQ(after.payload, "after");
    EXPECT_EQ(after.decoderArgument, 0);
}

TEST_F(MulticastGetThreadTest, RotationAndHalfHeightFollowTheDevice)
{
    struct Case {
        int32_t angle;
        bool fieldMode;
        int rotation;
    };
    make();
    thread->start();
    // 90, 180 and 270 are taken over, other angles give 0. 45 comes directly after 270, so a
    // rotation left over from the case before would show. Field mode is varied separately from the
    // angle: 45 with field mode on gives no rotation but still half height.
    for (const Case& c : {Case{90, false, 90}, Case{180, true, 180}, Case{270, false, 270}, Case{45, true, 0},
                          Case{0, false, 0}, Case{359, false, 0}}) {
        setDevice(c.angle, c.fieldMode);
        // The item waiting in the receive now was prepared before the change; the next one shows it.
        pass(McStep{true, "before"});
        pass(McStep{});
        const McSeen seen = log->seenCopy().back();
        // Makes sure the item looked at is that of the second step and not the one with "before".
        EXPECT_EQ(seen.payload, "frame");
        EXPECT_EQ(seen.rotation, c.rotation) << c.angle;
        EXPECT_EQ(seen.halfHeight, c.fieldMode) << c.angle;
    }
}

TEST_F(MulticastGetThreadTest, AudioReachesTheItem)
{
    make();
    thread->start();
    pass(McStep{true, "frame", 0.0, "pcm-bytes"});
    const McSeen seen = log->seenCopy().back();
    EXPECT_EQ(seen.audio, "pcm-bytes");
    EXPECT_EQ(seen.audioType, 3U);
}

TEST_F(MulticastGetThreadTest, AnEmptyPictureTimeBecomesNowOrFollowsANewerReceivedTime)
{
    make();
    thread->start();
    // The pass runs between the two readings of the clock, so a picture time taken from the clock
    // must lie between them. The upper limit allows 3 ms more, written as a part of a day.
    const double before = kova::TDateTime::nowUtc().value();
    pass(McStep{false});
    const double after = kova::TDateTime::nowUtc().value();
    double time = log->seenCopy().back().pictureTime;
    EXPECT_GE(time, before);
    EXPECT_LE(time, after + 3.0 / 86400000.0);

    // A camera clock an hour ahead: the next empty pass stays after it, so times never go backwards.
    const double ahead = kova::TDateTime::nowUtc().value() + 1.0 / 24.0;
    pass(McStep{true, "frame", ahead});
    EXPECT_DOUBLE_EQ(log->seenCopy().back().pictureTime, ahead);
    pass(McStep{false});
    time = log->seenCopy().back().pictureTime;
    // The real clock is still about an hour behind here, so a time taken from it would fail the
    // first check. The second keeps the step beyond the received time below one second.
    EXPECT_GT(time, ahead);
    EXPECT_LT(time, ahead + 1.0 / 86400.0);
}

TEST_F(MulticastGetThreadTest, ItemsTheirFactoryStoppedAreNotRun)
{
    make();
    std::atomic<int> made{0};
    itemGate = [&]() -> std::shared_ptr<ViewerItem> {
        std::shared_ptr<ViewerItem> item = viewer.engine()->createItem();
        if (item) {
            // True for the first item only: made is 0 then, and 1 or more for later ones.
            item->resource->setStopRequested(made++ == 0);
        }
        return item;
    };
    thread->start();
    // Pushed without pass(), which would wait for an item that never reaches the chain.
    script->push(McStep{true, "stopped"});
    pass(McStep{true, "runs"});
    const std::vector<McSeen> seen = log->seenCopy();
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].payload, "runs");
    // The frame of the stopped item was received and counted as number 0, although its item was
    // not run, so the next one has number 1.
    EXPECT_EQ(seen[0].decoderArgument, 1);
}

TEST_F(MulticastGetThreadTest, WithoutAnItemNothingIsReceived)
{
    make();
    std::atomic<bool> give{false};
    itemGate = [&]() -> std::shared_ptr<ViewerItem> {
        {
            // gateCalls is changed under the log's mutex and followed by a notify, since the test
            // waits for it through waitFor().
            std::lock_guard<std::mutex> lock(log->mutex);
            ++log->gateCalls;
        }
        log->changed.notify_all();
        return give.load() ? viewer.engine()->createItem() : std::shared_ptr<ViewerItem>();
    };
    script->push(McStep{true, "waiting"});
    const auto start = std::chrono::steady_clock::now();
    thread->start();
    // Passes without an item are paced, and none of them touches the receiver.
    ASSERT_TRUE(log->waitFor([](McLog& l) { return l.gateCalls >= 5; }));
    // Five calls have four pauses between them. The clock was read before start(), so the time the
    // thread needs to begin can only lengthen the measured span.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * ClientMulticastGetThread::noItemPause);
    // The receiver is started only by a pass that has an item. The step pushed earlier is
    // therefore still in the script and is delivered once items are given.
    EXPECT_EQ(script->starts.load(), 0);
    EXPECT_TRUE(log->seenCopy().empty());
    give = true;
    ASSERT_TRUE(log->waitFor([](McLog& l) { return !l.seen.empty(); }));
    EXPECT_EQ(log->seenCopy()[0].payload, "waiting");
}

TEST_F(MulticastGetThreadTest, ADeadReceiverIsStartedAgainAfterAPause)
{
    make();
    thread->start();
    pass(McStep{});
    script->alive = false;
    // The receive waiting now gives up; the next passes find the receiver dead, stop it and start it again
    // once the pause since the last start is over.
    script->push(McStep{false});
    ASSERT_TRUE(log->waitFor([](McLog& l) { return l.states.size() == 3; }));
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 2}));
    // A start does not signal the log. The condition is looked at again whenever an item or a
    // state does, and a last time when the 5 s are over.
    ASSERT_TRUE(log->waitFor([this](McLog&) { return script->starts.load() >= 2; }, 5s));
    EXPECT_GE(script->stops.load(), 1);
    script->alive = true;
    script->push(McStep{true, "again"});
    ASSERT_TRUE(log->waitFor([](McLog& l) { return !l.seen.empty() && l.seen.back().payload == "again"; }));
    // No second 4 appears: restarting a dead receiver is not reported as a new start of the
    // thread, only the return of pictures is, with 0.
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 2, 0}));
    // The thread is still running and may start the receiver again, so the vector is read under
    // the mutex.
    std::lock_guard<std::mutex> lock(script->mutex);
    for (size_t i = 1; i < script->startTimes.size(); ++i) {
        // The thread paces its own start times; these are taken a moment later, so they may vary a little.
        EXPECT_GE(script->startTimes[i] - script->startTimes[i - 1], ClientMulticastGetThread::restartPause - 5ms);
    }
}

TEST_F(MulticastGetThreadTest, StopDuringABlockedReceiveEndsAtOnceAndReportsNoLoss)
{
    make();
    thread->start();
    pass(McStep{});
    // The next pass is now waiting in its receive.
    const auto start = std::chrono::steady_clock::now();
    // With no step in the script, only the abort can end the waiting receive. That receive returns
    // false just like an empty one, yet state 2 must not be reported and the item must not run, so
    // one item and the states 4, 0, 3 remain.
    thread.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(log->statesCopy(), (std::vector<int32_t>{4, 0, 3}));
    EXPECT_EQ(log->seenCopy().size(), 1U);
    EXPECT_EQ(script->stops.load(), 1);
}

// Started and stopped from this thread again and again while frames keep arriving: every round begins
// with "started" and ends paused, and no item runs after its thread is gone.
TEST_F(MulticastGetThreadTest, StartedAndStoppedWhileReceiving)
{
    {
        std::lock_guard<std::mutex> lock(script->mutex);
        script->flow = true;
    }
    for (int round = 0; round < 20; ++round) {
        {
            std::lock_guard<std::mutex> lock(log->mutex);
            // States are cleared for each round so that front() is this round's start. The seen
            // items are kept, and the round counts from their number instead.
            log->states.clear();
        }
        const size_t before = log->seenCopy().size();
        // Each round needs a new receiver, as the one before stays aborted. The script with its
        // flow flag is shared by all of them.
        make();
        thread->start();
        ASSERT_TRUE(log->waitFor([before](McLog& l) { return l.seen.size() >= before + 3; })) << round;
        thread.reset();
        const size_t after = log->seenCopy().size();
        const std::vector<int32_t> states = log->statesCopy();
        // At least 4, 0 and 3. It must be an assertion that ends the test, because states[1] is
        // read below.
        ASSERT_GE(states.size(), 3U) << round;
        EXPECT_EQ(states.front(), 4) << round;
        EXPECT_EQ(states[1], 0) << round;
        EXPECT_EQ(states.back(), 3) << round;
        EXPECT_EQ(std::count(states.begin(), states.end(), 2), 0) << round;
        EXPECT_EQ(log->seenCopy().size(), after) << round;
    }
}

TEST(MulticastGetThreadViewer, TheViewerMakesItWithTheDevicesReceiverTypeAndTimeout)
{
    TDeviceViewer viewer{1, "", 0};
    vms_common::kova_core::TDeviceSettings device;
    // The types 2 and 1 and the timeout of 4500 differ from each other, so the checks show where
    // each value came from. Neither thread is started; only what it was made with is read.
    device.setRtspClientType(2);
    device.CameraRtpDataTimeout->setValue(4500);
    viewer.applyDeviceSettings(&device);
    std::unique_ptr<ClientMulticastGetThread> own = viewer.createMulticastGetThread(mcSettings());
    EXPECT_EQ(own->receiver().kind(), 2);
    EXPECT_EQ(own->receiver().dataTimeout, 4500);
    EXPECT_EQ(own->settings(), mcSettings());

    viewer.setForcedRtspClient(1, true);
    std::unique_ptr<ClientMulticastGetThread> forced = viewer.createMulticastGetThread(mcSettings());
    // The device still asks for type 2, so 1 shows that the forced type goes before the device's.
    EXPECT_EQ(forced->receiver().kind(), 1);
}

// The camera's user name and password are in the settings but in no log line, also when its RTSP
// server cannot be reached.
TEST(MulticastGetThreadLog, CredentialsNeverReachTheLog)
{
    // A bound port that does not listen: every connection to it is refused.
    const int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closed, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still 0, so the system picks a free one, and getsockname() then tells
    // which. The socket stays open until the end of the test, so that no other program can listen
    // on that port meanwhile.
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);

    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    for (int32_t receiverType : {0, 1}) {
        MulticastReceiverSettings settings = mcSettings();
        settings.cameraHost = "127.0.0.1";
        settings.rtspPort = ntohs(address.sin_port);
        settings.multicastType = "MulticastTypeRTSPAuto";
        settings.userName = "log-user-Kq2";
        settings.password = "log-pass-Zx9";
        auto states = std::make_shared<McLog>();
        TDeviceViewer viewer{1, "", 0};
        // No receiver factory is given, so this runs the real receiver of each type against the
        // refusing port. The thread is declared after the viewer and so is destroyed before it.
        ClientMulticastGetThread thread(settings, receiverType, 1000);
        thread.setItemFactory([&viewer] { return viewer.engine()->createItem(); });
        thread.setStateCallback([states](int32_t state) {
            {
                std::lock_guard<std::mutex> lock(states->mutex);
                states->states.push_back(state);
            }
            states->changed.notify_all();
        });
        thread.start();
        // Waits for state 2, by which time the failed connection has been through the code that
        // logs. This is an expectation and not an assertion, so that the sink is removed and the
        // socket closed even if it fails.
        EXPECT_TRUE(states->waitFor(
            [](McLog& l) { return std::find(l.states.begin(), l.states.end(), 2) != l.states.end(); }, 30s))
            << "type " << receiverType;
        thread.stop();
    }
    vms_common::logger::Logger::instance().removeSink(sink);
    ::close(closed);
    // Shows that the sink really recorded the thread's lines. Without this check, the two below
    // would also succeed on an empty log.
    EXPECT_TRUE(sink->contains("Multicast reception of camera '127.0.0.1'"));
    EXPECT_FALSE(sink->contains("log-user-Kq2"));
    EXPECT_FALSE(sink->contains("log-pass-Zx9"));
}

}  // namespace
