#include "common/media/rtsp/multi_stream_receiver.h"

#include "common/media/rtsp/ffmpeg_stream_receiver.h"
#include "common/media/rtsp/rtp_data_receiver.h"

#include <chrono>

namespace vms_common::network {

namespace {

MultiStreamReceiver::ReceiverFactory multiStreamFactoryOf(int32_t kind, const std::string& userAgent)
{
    return [kind, userAgent]() -> std::unique_ptr<IRtpDataReceiver> {
        if (kind == 0) {
            return std::make_unique<RtpDataReceiver>(userAgent);
        }
        if (kind == 2) {
            return std::make_unique<FFmpegHttpStreamReceiver>(userAgent);
        }
        return std::make_unique<FFmpegRtspStreamReceiver>(userAgent);
    };
}

}  // namespace

ThreadedRtpDataReceiverFrame::ThreadedRtpDataReceiverFrame()
{
    set.video = &video;
    set.audio = &audio;
    set.sei = &sei;
    set.metadata = &metadata;
}

void ThreadedRtpDataReceiverFrame::reset()
{
    video.reset();
    audio.clear();
    sei.stream.clear();
    metadata.stream.clear();
    set.bytesReceived = 0;
    // A size another stream wrote into this pooled frame must not pass for this stream's.
    set.width = 0;
    set.height = 0;
}

void ThreadedRtpDataReceiverFrame::copyOut(StreamReceiverSet& target) const
{
    if (target.video != nullptr) {
        if (video.receiveTime().value() != 0.0) {
            target.video->setReceiveTime(video.receiveTime());
        }
        if (video.frameTime().value() != 0.0) {
            target.video->setFrameTime(video.frameTime());
        }
        target.video->setFrameType(video.frameType());
        target.video->write(video.data(), video.size());
    }
    if (target.audio != nullptr) {
        target.audio->write(audio.stream().memory(), static_cast<int>(audio.stream().size()), audio.payloadType());
    }
    if (target.metadata != nullptr) {
        target.metadata->write(metadata.stream.memory(), static_cast<int>(metadata.stream.size()));
    }
    if (target.sei != nullptr) {
        target.sei->write(sei.stream.memory(), static_cast<int>(sei.stream.size()));
    }
    target.bytesReceived = set.bytesReceived;
    target.width = set.width;
    target.height = set.height;
}

MultiStreamReceiver::MultiStreamReceiver(int32_t kind, std::string userAgent)
    : MultiStreamReceiver(kind, userAgent, multiStreamFactoryOf(kind, userAgent))
{
}

MultiStreamReceiver::MultiStreamReceiver(int32_t kind, std::string userAgent, ReceiverFactory factory)
    : kind_(kind), userAgent_(std::move(userAgent)), factory_(std::move(factory))
{
    ensure(0);
}

MultiStreamReceiver::~MultiStreamReceiver()
{
    // A thread blocked in a camera's read would hold the join for as long as the camera stays silent.
    if (threaded()) {
        abortAll();
    }
    stopThreads();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
}

IRtpDataReceiver* MultiStreamReceiver::receiverAt(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < receivers_.size() ? receivers_[index].get() : nullptr;
}

IRtpDataReceiver* MultiStreamReceiver::ensure(int index)
{
    if (index < 0) {
        return nullptr;
    }
    while (receivers_.size() <= static_cast<std::size_t>(index)) {
        receivers_.push_back(factory_());
    }
    return receivers_[index].get();
}

void MultiStreamReceiver::recountEnabled()
{
    int32_t count = 0;
    for (const auto& receiver : receivers_) {
        if (receiver->isEnabled()) {
            ++count;
        }
    }
    enabledCount_ = count;
}

void MultiStreamReceiver::setEnabled(int index, bool enabled)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setEnabled(enabled);
    }
    recountEnabled();
}

void MultiStreamReceiver::setMulticast(int index, bool multicast)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setMulticast(multicast);
    }
}

void MultiStreamReceiver::setRtspProperties(int index, const std::string& host, uint16_t port, const std::string& path,
                                            const std::string& user, const std::string& password, bool rtcpFlag)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setRtspProperties(host, port, path, user, password, rtcpFlag);
    }
}

void MultiStreamReceiver::setMulticastProperties(int index, const std::string& address, uint16_t port,
                                                 TRtpStreamType streamType, const std::string& sourceHost)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setMulticastProperties(address, port, streamType, sourceHost, "video");
    }
}

void MultiStreamReceiver::setVideoEnabled(int index, bool enabled)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setVideoEnabled(enabled);
    }
}

void MultiStreamReceiver::setRangeHeader(int index, const std::string& header)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setRangeHeader(header);
    }
}

void MultiStreamReceiver::sendBackChannelAudio(int index, const void* data, int length)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->sendBackChannelAudio(data, length);
    }
}

void MultiStreamReceiver::setBackChannel(int index, bool backChannel)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setBackChannel(backChannel);
    }
}

void MultiStreamReceiver::setUseReferenceTime(int index, bool useReferenceTime)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setUseReferenceTime(useReferenceTime);
    }
}

void MultiStreamReceiver::setStartTime(int index, const kova::TDateTime& time)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setStartTime(time);
    }
}

void MultiStreamReceiver::setStreamFormat(int index, const std::string& format)
{
    if (IRtpDataReceiver* receiver = ensure(index)) {
        receiver->setStreamFormat(format);
    }
}

int MultiStreamReceiver::takeLostPackets(int index)
{
    IRtpDataReceiver* receiver = ensure(index);
    return receiver != nullptr ? receiver->takeLostPackets() : 0;
}

void MultiStreamReceiver::removeStreams(int index, TRtpStreamType streamType)
{
    if (IRtpDataReceiver* receiver = receiverAt(index)) {
        receiver->removeStreams(streamType);
    }
}

bool MultiStreamReceiver::isMulticast(int index) const
{
    IRtpDataReceiver* receiver = receiverAt(index);
    return receiver != nullptr && receiver->isMulticast();
}

std::string MultiStreamReceiver::streamMulticastAddress(int index) const
{
    IRtpDataReceiver* receiver = receiverAt(index);
    return receiver != nullptr ? receiver->streamMulticastAddress() : std::string();
}

uint16_t MultiStreamReceiver::localPort(int index) const
{
    IRtpDataReceiver* receiver = receiverAt(index);
    return receiver != nullptr ? receiver->localPort() : 0;
}

void MultiStreamReceiver::start(int32_t receiveWait)
{
    if (threaded()) {
        stop();
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = false;
    }
    for (std::size_t i = 0; i < receivers_.size(); ++i) {
        IRtpDataReceiver& receiver = *receivers_[i];
        if (!receiver.isEnabled()) {
            continue;
        }
        receiver.setReceiveWait(enabledCount_ == 1 ? receiveWait : 0);
        receiver.setAudioEnabled(options.audio);
        receiver.setMetadataEnabled(options.metadata);
        receiver.setPreferTcp(options.preferTcp);
        receiver.setSecureTunnel(options.secureTunnel);
        receiver.setSkipStreamInfo(options.skipStreamInfo);
        receiver.setFrameTimeFromStream(options.frameTimeFromStream);
        receiver.setFirstDataTimeout(firstDataTimeout);
        receiver.setDataTimeout(dataTimeout);
        receiver.start();
        if (threaded()) {
            threads_.emplace_back(&MultiStreamReceiver::runReceiver, this, static_cast<int>(i), &receiver);
        }
    }
}

void MultiStreamReceiver::stopThreads()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    // Wakes the receiver threads in their pause and a consumer waiting for a frame.
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void MultiStreamReceiver::stop()
{
    if (threaded()) {
        stopThreads();
    }
    for (const auto& receiver : receivers_) {
        if (receiver->isEnabled()) {
            receiver->stop();
        }
    }
    std::vector<QueuedFrame> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(queue_);
    }
}

void MultiStreamReceiver::abortAll()
{
    for (const auto& receiver : receivers_) {
        if (receiver->isEnabled()) {
            receiver->abort();
        }
    }
}

bool MultiStreamReceiver::isAlive()
{
    for (const auto& receiver : receivers_) {
        if (receiver->isEnabled() && !receiver->isAlive()) {
            return false;
        }
    }
    return true;
}

bool MultiStreamReceiver::receive(StreamReceiverSet& set, int& index)
{
    return threaded() ? receiveQueued(set, index) : receivePolled(set, index);
}

bool MultiStreamReceiver::receivePolled(StreamReceiverSet& set, int& index)
{
    if (enabledCount_ == 0) {
        return false;
    }
    for (int pass = 0; pass < kPolledPasses; ++pass) {
        for (std::size_t i = 0; i < receivers_.size(); ++i) {
            IRtpDataReceiver& receiver = *receivers_[i];
            if (!receiver.isEnabled() || !receiver.isAlive()) {
                continue;
            }
            index = static_cast<int>(i);
            if (receiver.receive(set)) {
                return true;
            }
        }
        // A single receiver waits inside its own socket polls.
        if (enabledCount_ > 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassPauseMs));
        }
    }
    return false;
}

bool MultiStreamReceiver::receiveQueued(StreamReceiverSet& set, int& index)
{
    QueuedFrame entry;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(queueWait);
        while (queue_.empty()) {
            if (stopRequested_) {
                return false;
            }
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && queue_.empty()) {
                return false;
            }
        }
        entry = std::move(queue_.front());
        queue_.erase(queue_.begin());
    }
    entry.frame->copyOut(set);
    index = entry.index;
    return true;
}

void MultiStreamReceiver::runReceiver(int index, IRtpDataReceiver* receiver)
{
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) {
                return;
            }
        }
        FramePool::Pointer frame = framePool_.acquire();
        frame->reset();
        if (receiver->receive(frame->set)) {
            std::vector<QueuedFrame> dropped;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                while (queue_.size() >= kMaxQueuedFrames) {
                    dropped.push_back(std::move(queue_.front()));
                    queue_.erase(queue_.begin());
                }
                queue_.push_back(QueuedFrame{index, std::move(frame)});
            }
            wake_.notify_all();
            continue;
        }
        frame.reset();
        if (!receiver->blocksInReceive()) {
            // A pause that stop cuts short.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(kIdleThreadPauseMs), [this] { return stopRequested_; });
        }
    }
}

}  // namespace vms_common::network
