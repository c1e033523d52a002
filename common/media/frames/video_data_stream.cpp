/*
 * Keeps an encoded frame as a fixed header and its payload in a single memory stream, shifting
 * sizes, pointers and positions so that stream users see just the payload. Calls to memory(),
 * size(), seek() or setSize() qualified with TRyxMemoryStream work on the whole buffer,
 * unqualified ones on the payload; mixing them up is an error of 12 bytes. The header accessors
 * copy single fields in place. The code relies on the buffer never being shorter than the header.
 */
#include "common/media/frames/video_data_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vms_common::graphics {

namespace {

// A 64-bit copy of the int constant, because std::max() in resize() needs both arguments to have
// the same type.
constexpr uint64_t kFrameHeader = TVideoDataStream::kHeaderSize;
constexpr uint16_t kFrameRotationBits =
    TVideoDataStream::kRotate90 | TVideoDataStream::kRotate180 | TVideoDataStream::kRotate270;

}  // namespace

TVideoDataStream::TVideoDataStream()
{
    // The first buffer is exactly the header; later growth goes in the usual steps.
    setMemoryDelta(kHeaderSize);
    TRyxMemoryStream::setSize(kFrameHeader, false);
    setMemoryDelta(kDefaultMemoryDelta);
    writeHeader(0, kKeyFrame, 0.0);
    // write() steps over the header: a position inside it is left to write().
    setDirectWriteStart(kFrameHeader);
}

void TVideoDataStream::writeHeader(uint16_t type, uint16_t flags, double stamp)
{
    char* header = TRyxMemoryStream::memory();
    // The fields are copied with memcpy() because the time stamp at offset 4 need not be aligned
    // for a double. They are stored in the machine's own byte order.
    std::memcpy(header, &type, 2);
    std::memcpy(header + 2, &flags, 2);
    std::memcpy(header + 4, &stamp, 8);
    TRyxMemoryStream::seek(kFrameHeader);
}

void TVideoDataStream::skipHeader()
{
    if (TRyxMemoryStream::position() < kFrameHeader) {
        TRyxMemoryStream::seek(kFrameHeader);
    }
}

int TVideoDataStream::frameType() const
{
    uint16_t type = 0;
    std::memcpy(&type, TRyxMemoryStream::memory(), 2);
    return type;
}

void TVideoDataStream::setFrameType(int type)
{
    const auto code = static_cast<uint16_t>(type);
    std::memcpy(TRyxMemoryStream::memory(), &code, 2);
    // The mask holds one bit per type: shifted right by 5 its lowest bit is 1, so type 5 sets the
    // flag, while type 4 gives 0 and clears it. The range test comes first because a shift by a
    // negative or too large count is undefined.
    setFlag(kKeyFrame, type >= 0 && type <= 15 && ((kKeyFrameTypes >> type) & 1));
}

double TVideoDataStream::timestamp() const
{
    double stamp = 0.0;
    std::memcpy(&stamp, TRyxMemoryStream::memory() + 4, 8);
    return stamp;
}

void TVideoDataStream::setTimestamp(double dayCount)
{
    std::memcpy(TRyxMemoryStream::memory() + 4, &dayCount, 8);
}

uint16_t TVideoDataStream::flags() const
{
    uint16_t value = 0;
    std::memcpy(&value, TRyxMemoryStream::memory() + 2, 2);
    return value;
}

void TVideoDataStream::writeFlags(uint16_t value)
{
    std::memcpy(TRyxMemoryStream::memory() + 2, &value, 2);
}

void TVideoDataStream::setFlag(uint16_t bit, bool on)
{
    const uint16_t value = flags();
    writeFlags(on ? static_cast<uint16_t>(value | bit) : static_cast<uint16_t>(value & ~bit));
}

int TVideoDataStream::rotation() const
{
    const uint16_t value = flags();
    if (value & kRotate90) {
        return 90;
    }
    if (value & kRotate180) {
        return 180;
    }
    if (value & kRotate270) {
        return 270;
    }
    return 0;
}

void TVideoDataStream::setRotation(int degrees)
{
    // The old angle must go first, or both bits would be set and rotation() would report the
    // smaller angle. Flags 0x0009 (key frame, 90) become 0x0008 here and 0x000A after
    // setRotation(180).
    uint16_t value = flags() & static_cast<uint16_t>(~kFrameRotationBits);
    if (degrees == 90) {
        value |= kRotate90;
    } else if (degrees == 180) {
        value |= kRotate180;
    } else if (degrees == 270) {
        value |= kRotate270;
    }
    writeFlags(value);
}

bool TVideoDataStream::isKeyFrame() const
{
    return flags() & kKeyFrame;
}

bool TVideoDataStream::isHalfHeight() const
{
    return flags() & kHalfHeight;
}

void TVideoDataStream::setHalfHeight(bool on)
{
    setFlag(kHalfHeight, on);
}

bool TVideoDataStream::isInterlaced() const
{
    return flags() & kInterlaced;
}

void TVideoDataStream::setInterlaced(bool on)
{
    setFlag(kInterlaced, on);
}

bool TVideoDataStream::isBlurRequired() const
{
    return flags() & kBlurRequired;
}

void TVideoDataStream::setBlurRequired(bool on)
{
    setFlag(kBlurRequired, on);
}

void TVideoDataStream::reset()
{
    TRyxMemoryStream::setSize(kFrameHeader, true);
    // The shortened buffer still has the type, flags and stamp of its last use, so the header is
    // written anew.
    writeHeader(0, kKeyFrame, 0.0);
}

void TVideoDataStream::assignRaw(const void* bytes, uint64_t length)
{
    if (!bytes || length < kFrameHeader) {
        reset();
        return;
    }
    // The old content may be dropped, since the copy covers header and payload. The bytes must not
    // lie in this frame's own buffer, which this call may replace.
    TRyxMemoryStream::setSize(length, false);
    std::memcpy(TRyxMemoryStream::memory(), bytes, length);
    TRyxMemoryStream::seek(length);
}

const char* TVideoDataStream::rawData() const
{
    return TRyxMemoryStream::memory();
}

uint64_t TVideoDataStream::rawSize() const
{
    return TRyxMemoryStream::size();
}

int TVideoDataStream::read(void* destination, int count)
{
    skipHeader();
    return TRyxMemoryStream::read(destination, count);
}

int TVideoDataStream::write(const void* source, int count)
{
    skipHeader();
    return TRyxMemoryStream::write(source, count);
}

void TVideoDataStream::loadFromStream(TRyxMemoryStream& other)
{
    if (&other == this) {
        return;
    }
    // These calls are virtual: when the other stream is a frame too, they give its payload, and
    // its header is not copied.
    other.seek(0);
    const uint64_t total = other.size();
    setSize(total, true);
    // Taken after setSize(), which may move the buffer.
    char* to = memory();
    uint64_t done = 0;
    while (done < total) {
        // read() takes an int count, so a large stream goes in pieces: 3221225472 bytes are read
        // as 2147483647 and then 1073741825.
        const int chunk = static_cast<int>(std::min<uint64_t>(total - done, INT_MAX));
        const int got = other.read(to + done, chunk);
        if (got <= 0) {
            break;
        }
        done += static_cast<uint64_t>(got);
    }
}

bool TVideoDataStream::loadFromFile(const std::string& fileName)
{
    // Reading into a separate stream first leaves this frame untouched when the file fails.
    TRyxMemoryStream content;
    if (!content.loadFromFile(fileName)) {
        return false;
    }
    setSize(content.size(), true);
    if (content.size() > 0) {
        std::memcpy(memory(), content.memory(), content.size());
    }
    seek(0);
    return true;
}

char* TVideoDataStream::memory() const
{
    return TRyxMemoryStream::memory() + kFrameHeader;
}

uint64_t TVideoDataStream::size() const
{
    // The subtraction is unsigned and needs a whole size of at least 12; reset(), assignRaw() and
    // resize() keep to that limit.
    return TRyxMemoryStream::size() - kFrameHeader;
}

void TVideoDataStream::setSize(uint64_t size, bool keep)
{
    // The capacity is compared with the whole size: with 4096 bytes a payload of 4000 needs 4012
    // and fits, while 4090 needs 4102 and, without keep, takes the path below.
    if (keep || size + kFrameHeader <= capacity()) {
        TRyxMemoryStream::setSize(size + kFrameHeader, true);
        return;
    }
    // A new buffer without the old payload, but the header is the frame's identity and stays.
    char header[kHeaderSize];
    std::memcpy(header, TRyxMemoryStream::memory(), kFrameHeader);
    TRyxMemoryStream::setSize(size + kFrameHeader, false);
    std::memcpy(TRyxMemoryStream::memory(), header, kFrameHeader);
}

void TVideoDataStream::resize(uint64_t size)
{
    // Unlike setSize(), the argument counts the header: resize(100) leaves a payload of 88 bytes,
    // resize(5) an empty one.
    TRyxMemoryStream::setSize(std::max(size, kFrameHeader), true);
}

uint64_t TVideoDataStream::position() const
{
    const uint64_t at = TRyxMemoryStream::position();
    // A position inside the header is reported as 0, the place where skipHeader() lets the next
    // read or write start.
    return at > kFrameHeader ? at - kFrameHeader : 0;
}

uint64_t TVideoDataStream::seek(uint64_t offset)
{
    // Without the limit a huge offset would wrap round: UINT64_MAX - 3 plus 12 is 8, a position
    // inside the header.
    const uint64_t at = offset > UINT64_MAX - kFrameHeader ? UINT64_MAX : offset + kFrameHeader;
    return TRyxMemoryStream::seek(at) - kFrameHeader;
}

}  // namespace vms_common::graphics
