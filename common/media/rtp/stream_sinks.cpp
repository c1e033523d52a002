/*
 * The video sink hands bytes and frame type to its frame stream first and then stamps a receive
 * time if none is set yet. Resetting zeroes both times and clears the extension list, so the next
 * frame is stamped afresh. The audio sink appends bytes until it is cleared and remembers just the
 * format code of the latest write.
 */
#include "common/media/rtp/stream_sinks.h"

namespace vms_common::graphics {

void VideoStreamReceiver::stampReceiveTime()
{
    // Zero means not stamped yet, so a time set before the data survives and later writes do not
    // move it.
    if (receiveTime_.value() == 0.0) {
        receiveTime_ = kova::TDateTime::nowUtc();
    }
}

void VideoStreamReceiver::write(const void* data, int length)
{
    stream_.write(data, length);
    stampReceiveTime();
}

void VideoStreamReceiver::setFrameType(int frameType)
{
    stream_.setFrameType(frameType);
    stampReceiveTime();
}

void VideoStreamReceiver::setData(const void* data, int length)
{
    // A negative length becomes 0 here, since a plain cast to uint64_t would turn -1 into
    // 18446744073709551615.
    stream_.assignRaw(data, length > 0 ? static_cast<uint64_t>(length) : 0);
    stampReceiveTime();
}

void VideoStreamReceiver::setReceiveTime(const kova::TDateTime& time)
{
    receiveTime_ = time;
}

void VideoStreamReceiver::setFrameTime(const kova::TDateTime& time)
{
    frameTime_ = time;
}

void VideoStreamReceiver::setFrameInfo(const vms_common::network::RtpHeaderExtensionList& list)
{
    if (&list != &frameInfo_) {
        frameInfo_ = list;
    }
}

int VideoStreamReceiver::frameType() const
{
    return stream_.frameType();
}

bool VideoStreamReceiver::hasData() const
{
    return stream_.size() > 0;
}

void VideoStreamReceiver::reset()
{
    stream_.reset();
    receiveTime_ = kova::TDateTime(0.0);
    frameTime_ = kova::TDateTime(0.0);
    frameInfo_.clear();
}

const char* VideoStreamReceiver::data() const
{
    return stream_.memory();
}

int VideoStreamReceiver::size() const
{
    return static_cast<int>(stream_.size());
}

}  // namespace vms_common::graphics

namespace vms_common::network {

void MemoryStreamAudioReceiver::write(const void* data, int length, int payloadType)
{
    stream_.write(data, length);
    payloadType_ = payloadType;
}

void MemoryStreamAudioReceiver::clear()
{
    stream_.clear();
    payloadType_ = 0;
}

}  // namespace vms_common::network
