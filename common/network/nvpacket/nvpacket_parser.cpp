#include "common/network/nvpacket/nvpacket_parser.h"

#include "common/system/logger/logger.h"

#include <algorithm>
#include <exception>

namespace vms_common::network {

using vms_common::logger::Logger;

TNVPacketParser::TNVPacketParser(uint32_t reuseThreshold)
    : TNVPacketParser(std::function<void(TNVPacket*)>(), reuseThreshold)
{
}

TNVPacketParser::TNVPacketParser(std::function<void(TNVPacket*)> handler, uint32_t reuseThreshold)
    : OnReceivepacket(std::move(handler)), reuseThreshold_(reuseThreshold), packet_(NVStreamHandle()),
      spare_(makeOwnedNVStream())
{
}

TNVPacketParser::~TNVPacketParser() = default;

void TNVPacketParser::resetFraming()
{
    missingLengthBytes_ = 4;
    lengthWord_ = 0;
    expectedSize_ = 0;
}

void TNVPacketParser::reset()
{
    if (receive_) {
        receive_->setSize(0, true);
        // A partly filled reusable buffer goes back to the spare slot, so the next packet needs no new one.
        if (!spare_ && expectedSize_ <= reuseThreshold_) {
            spare_ = std::move(receive_);
            receive_ = nullptr;
        }
    }
    resetFraming();
    framingFailed_ = false;
    packet_.clear();
}

void TNVPacketParser::feed(const void* bytes, uint32_t count)
{
    const uint8_t* next = static_cast<const uint8_t*>(bytes);
    while (count != 0) {
        if (framingFailed_) {
            return;
        }
        const uint32_t used = step(next, count);
        next += used;
        count -= used;
    }
}

uint32_t TNVPacketParser::step(const uint8_t* bytes, uint32_t count)
{
    uint32_t used = 0;
    if (expectedSize_ == 0) {
        const uint32_t take = std::min(count, missingLengthBytes_);
        const uint32_t received = 4 - missingLengthBytes_;
        for (uint32_t i = 0; i < take; ++i) {
            lengthWord_ |= static_cast<uint32_t>(bytes[i]) << (8 * (received + i));
        }
        missingLengthBytes_ -= take;
        used = take;
        if (missingLengthBytes_ > 0) {
            return used;
        }
        if (lengthWord_ > maxPacketSize_ - 4) {
            Logger::instance().errorf(
                "NVPacket framing error: length word %u announces more than %u bytes; the stream is dropped",
                lengthWord_, maxPacketSize_);
            framingFailed_ = true;
            resetFraming();
            if (OnFramingError) {
                OnFramingError();
            }
            return count;
        }
        expectedSize_ = lengthWord_ + 4;
        startPacket();
    }

    const uint64_t position = receive_->position();
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(count - used, static_cast<uint64_t>(expectedSize_) - position));
    if (take > 0) {
        receive_->write(bytes + used, static_cast<int>(take));
        used += take;
    }
    if (receive_->position() == expectedSize_) {
        completePacket();
    }
    return used;
}

void TNVPacketParser::startPacket()
{
    receive_.reset();
    if (expectedSize_ <= reuseThreshold_ && spare_) {
        receive_ = std::move(spare_);
    } else {
        receive_ = makeOwnedNVStream();
    }
    receive_->setSize(expectedSize_, true);
    receive_->seek(0);
    const uint8_t lengthBytes[4] = {static_cast<uint8_t>(lengthWord_), static_cast<uint8_t>(lengthWord_ >> 8),
                                    static_cast<uint8_t>(lengthWord_ >> 16), static_cast<uint8_t>(lengthWord_ >> 24)};
    receive_->write(lengthBytes, 4);
}

void TNVPacketParser::completePacket()
{
    try {
        if (OnReceivepacket) {
            if (packet_.setStream(std::move(receive_))) {
                OnReceivepacket(&packet_);
            } else {
                Logger::instance().warningf("NVPacket rejected (%u bytes): %s", expectedSize_, packet_.parseError());
            }
        }
    } catch (const std::exception& e) {
        Logger::instance().debugf("Exception in OnReceivepacket: %s", e.what());
    } catch (...) {
        // Leave the parser ready for the next packet before the exception goes on.
        recycle();
        resetFraming();
        throw;
    }
    recycle();
    resetFraming();
}

void TNVPacketParser::recycle()
{
    NVStreamHandle buffer = receive_ ? std::move(receive_) : packet_.takeStream();
    receive_ = nullptr;
    packet_.clear();
    if (!buffer) {
        return;
    }
    if (expectedSize_ <= reuseThreshold_) {
        buffer->setSize(0, true);
        spare_ = std::move(buffer);
    }
}

}  // namespace vms_common::network
