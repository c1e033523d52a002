/*
 * Cuts a byte stream into length-prefixed packets and passes each one to the handler. feed repeats
 * step, which collects the four length bytes and then fills a buffer of the announced size. A full
 * buffer goes through completePacket and deliverPacket to handOver, which parses it. Derived
 * parsers can replace where buffers come from and how packets are delivered.
 */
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
        // A partly filled reusable buffer is kept, so the next packet needs no new one.
        NVStreamHandle buffer = std::move(receive_);
        receive_ = nullptr;
        // Must run before resetFraming zeroes the size that decides whether the buffer is kept.
        releaseBuffer(std::move(buffer), expectedSize_);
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
            // The word is little-endian and may arrive split: with two bytes already received, the
            // next is shifted by 8 * (2 + 0) = 16 bits.
            lengthWord_ |= static_cast<uint32_t>(bytes[i]) << (8 * (received + i));
        }
        missingLengthBytes_ -= take;
        used = take;
        if (missingLengthBytes_ > 0) {
            return used;
        }
        // The word does not count its own four bytes. Testing it before they are added prevents a
        // wrap: 0xFFFFFFFF + 4 would give 3. The limit is at least 8, so the subtraction cannot
        // wrap either.
        if (lengthWord_ > maxPacketSize_ - 4) {
            Logger::instance().errorf(
                "NVPacket framing error: length word %u announces more than %u bytes; the stream is dropped",
                lengthWord_, maxPacketSize_);
            // Set before the report, so a callback that calls reset() has the last word.
            framingFailed_ = true;
            resetFraming();
            reportFramingError();
            // Claiming the whole chunk ends feed's loop.
            return count;
        }
        expectedSize_ = lengthWord_ + 4;
        startPacket();
    }

    // The position counts the length bytes too, as startPacket leaves it at 4. A length word of 10
    // expects 14 bytes, so 10 remain.
    const uint64_t position = receive_->position();
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(count - used, static_cast<uint64_t>(expectedSize_) - position));
    if (take > 0) {
        receive_->write(bytes + used, static_cast<int>(take));
        used += take;
    }
    // Tested even when nothing was written: a length word of 0 expects 4 bytes and is complete at
    // once.
    if (receive_->position() == expectedSize_) {
        completePacket();
    }
    return used;
}

NVStreamHandle TNVPacketParser::packetBuffer(uint32_t size)
{
    if (size <= reuseThreshold_ && spare_) {
        return std::move(spare_);
    }
    return makeOwnedNVStream();
}

void TNVPacketParser::releaseBuffer(NVStreamHandle buffer, uint32_t size)
{
    // A buffer that is not kept here goes with its handle at return.
    if (buffer && !spare_ && size <= reuseThreshold_) {
        buffer->setSize(0, true);
        spare_ = std::move(buffer);
    }
}

void TNVPacketParser::reportFramingError()
{
    if (OnFramingError) {
        OnFramingError();
    }
}

void TNVPacketParser::startPacket()
{
    receive_.reset();
    receive_ = packetBuffer(expectedSize_);
    receive_->setSize(expectedSize_, true);
    receive_->seek(0);
    // step consumed these bytes into lengthWord_, so they are rebuilt in wire order to make the
    // buffer hold the whole packet.
    const uint8_t lengthBytes[4] = {static_cast<uint8_t>(lengthWord_), static_cast<uint8_t>(lengthWord_ >> 8),
                                    static_cast<uint8_t>(lengthWord_ >> 16), static_cast<uint8_t>(lengthWord_ >> 24)};
    receive_->write(lengthBytes, 4);
}

void TNVPacketParser::completePacket()
{
    NVStreamHandle bytes = std::move(receive_);
    receive_ = nullptr;
    // Cleared before delivery, so a handler that throws leaves the parser at a packet boundary.
    resetFraming();
    ++framedPackets_;
    deliverPacket(std::move(bytes));
}

void TNVPacketParser::deliverPacket(NVStreamHandle bytes)
{
    const auto size = static_cast<uint32_t>(bytes->size());
    try {
        handOver(packet_, bytes);
    } catch (...) {
        // Leave the parser ready for the next packet before the exception goes on.
        releaseBuffer(std::move(bytes), size);
        throw;
    }
    releaseBuffer(std::move(bytes), size);
}

void TNVPacketParser::handOver(TNVPacket& packet, NVStreamHandle& bytes)
{
    // Whatever the handler does, the bytes come back from the packet for their buffer to be reused.
    struct TakeBack {
        TNVPacket& packet;
        NVStreamHandle& bytes;
        ~TakeBack()
        {
            // Empty once setStream has taken the buffer; without a handler it was never moved and
            // stays as it is.
            if (!bytes) {
                bytes = packet.takeStream();
            }
            packet.clear();
        }
    } takeBack{packet, bytes};
    if (!OnReceivepacket) {
        return;
    }
    // Read now because the handle is moved away before the warning needs the size.
    const auto size = static_cast<uint32_t>(bytes->size());
    try {
        if (packet.setStream(std::move(bytes))) {
            OnReceivepacket(&packet);
        } else {
            Logger::instance().warningf("NVPacket rejected (%u bytes): %s", size, packet.parseError());
        }
    } catch (const std::exception& e) {
        // Other exception types pass through to deliverPacket, which releases the buffer and
        // rethrows.
        Logger::instance().debugf("Exception in OnReceivepacket: %s", e.what());
    }
}

}  // namespace vms_common::network
