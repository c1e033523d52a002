// MultiStreamReceiver: one or more camera stream receivers of one kind feeding one consumer. With the
// receiver of our own (kind 0) the consumer's thread polls the receivers in turn; the libavformat
// receivers (every other kind) each get a thread that fills pooled frames into a queue of the 10 newest,
// from which the consumer takes them.
//
//   MultiStreamReceiver streams(1, "VexorRtspClient");
//   streams.setRtspProperties(0, "10.0.0.5", 554, "/stream1", user, password, true);
//   streams.start(50);
//   int index = 0;
//   while (running) {
//       video.reset();
//       if (streams.receive(sinks, index)) { consume(index, video); }
//   }
//   streams.abortAll();                 // ends blocking reads
//   streams.stop();                     // joins the threads
//
// Threaded mode: the receiver threads and the consumer share the queue and the stop flag under one
// mutex; each receiver is touched by its own thread between start and stop, and by the owner's thread
// outside that window (settings, abortAll from any thread).
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/media/rtp/rtp_data_receiver_interface.h"
#include "common/media/rtp/stream_sinks.h"
#include "common/network/utils/network_utils.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vms_common::network {

// One frame in flight between a receiver thread and the consumer.
struct ThreadedRtpDataReceiverFrame {
    ThreadedRtpDataReceiverFrame();
    ThreadedRtpDataReceiverFrame(const ThreadedRtpDataReceiverFrame&) = delete;
    ThreadedRtpDataReceiverFrame& operator=(const ThreadedRtpDataReceiverFrame&) = delete;

    // Empties the sinks for the next frame (their storage stays).
    void reset();
    // Fills the caller's sinks (those that are set) with this frame.
    void copyOut(StreamReceiverSet& target) const;

    StreamReceiverSet set;  // points at the sinks below
    vms_common::graphics::VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    MemoryStreamReceiver sei;
    MemoryStreamReceiver metadata;
};

class MultiStreamReceiver {
public:
    // Makes the receiver of one index (tests give fakes).
    using ReceiverFactory = std::function<std::unique_ptr<IRtpDataReceiver>()>;
    using FramePool = ryx::Pool<ThreadedRtpDataReceiverFrame, ryx::DefaultInitPolicy<ThreadedRtpDataReceiverFrame>,
                                ryx::DefaultPoolDeleter<ThreadedRtpDataReceiverFrame>,
                                ryx::NoOpResetPolicy<ThreadedRtpDataReceiverFrame>, ryx::MutexLockPolicy>;

    static constexpr std::size_t kMaxQueuedFrames = 10;
    static constexpr int kPolledPasses = 200;
    static constexpr int kPassPauseMs = 10;
    static constexpr int kIdleThreadPauseMs = 100;

    // The options handed to every enabled receiver at start, in this order.
    struct Options {
        bool audio = false;
        bool metadata = false;
        bool preferTcp = false;
        bool secureTunnel = false;
        bool skipStreamInfo = false;
        bool frameTimeFromStream = false;
    };

    // kind 0: our own RTSP/RTP receiver; 2: the libavformat HTTP receiver; any other: the libavformat
    // RTSP receiver. Receiver 0 is made at once.
    MultiStreamReceiver(int32_t kind, std::string userAgent);
    MultiStreamReceiver(int32_t kind, std::string userAgent, ReceiverFactory factory);
    // Stops the threads when the owner did not.
    ~MultiStreamReceiver();
    MultiStreamReceiver(const MultiStreamReceiver&) = delete;
    MultiStreamReceiver& operator=(const MultiStreamReceiver&) = delete;

    bool threaded() const { return kind_ != 0; }
    int32_t kind() const { return kind_; }
    int32_t enabledCount() const { return enabledCount_; }
    std::size_t receiverCount() const { return receivers_.size(); }
    // Null for an index not made yet.
    IRtpDataReceiver* receiverAt(int index) const;

    // Per-receiver settings: each makes the receivers up to index first. A negative index is ignored.
    void setEnabled(int index, bool enabled);
    void setMulticast(int index, bool multicast);
    void setRtspProperties(int index, const std::string& host, uint16_t port, const std::string& path,
                           const std::string& user, const std::string& password, bool rtcpFlag);
    void setMulticastProperties(int index, const std::string& address, uint16_t port, TRtpStreamType streamType,
                                const std::string& sourceHost);
    void setVideoEnabled(int index, bool enabled);
    void setRangeHeader(int index, const std::string& header);
    void sendBackChannelAudio(int index, const void* data, int length);
    void setBackChannel(int index, bool backChannel);
    void setUseReferenceTime(int index, bool useReferenceTime);
    void setStartTime(int index, const kova::TDateTime& time);
    void setStreamFormat(int index, const std::string& format);
    int takeLostPackets(int index);
    // Queries that make no receiver.
    void removeStreams(int index, TRtpStreamType streamType);
    bool isMulticast(int index) const;
    std::string streamMulticastAddress(int index) const;
    uint16_t localPort(int index) const;

    void start(int32_t receiveWait);
    void stop();
    // Makes blocking reads of every enabled receiver give up (before stop); from any thread.
    void abortAll();
    // True when every enabled receiver is alive (also with none enabled).
    bool isAlive();
    // The next frame into set and the index of its receiver; false when none came in time.
    bool receive(StreamReceiverSet& set, int& index);

    Options options;
    int32_t firstDataTimeout = 15000;
    int32_t dataTimeout = 15000;
    // Seconds receive waits for a queued frame.
    int32_t queueWait = 2;

private:
    struct QueuedFrame {
        int32_t index = 0;
        FramePool::Pointer frame;
    };

    IRtpDataReceiver* ensure(int index);
    void recountEnabled();
    bool receivePolled(StreamReceiverSet& set, int& index);
    bool receiveQueued(StreamReceiverSet& set, int& index);
    void runReceiver(int index, IRtpDataReceiver* receiver);
    void stopThreads();

    int32_t kind_ = 0;
    std::string userAgent_;
    ReceiverFactory factory_;
    std::vector<std::unique_ptr<IRtpDataReceiver>> receivers_;
    int32_t enabledCount_ = 0;
    // Declared before the queue: frames still queued go back to a living pool.
    FramePool framePool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_. Set until the first start, so a receive before it ends at once.
    std::vector<QueuedFrame> queue_;
    bool stopRequested_ = true;
    std::vector<std::thread> threads_;
};

}  // namespace vms_common::network
