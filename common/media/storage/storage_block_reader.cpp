#include "common/media/storage/storage_block_reader.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/storage_files.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vms_common::kova_storage {

namespace {

constexpr int32_t kReaderRecordHeader = 12;
// Neighbours closer than this to the frame read are moved 2 ms away from it, so that stepping by
// neighbour times never lands on the same frame again.
constexpr double kReaderNearDays = 0.1 / 86400000.0;
constexpr double kReaderNudgeDays = 2.0 / 86400000.0;

}  // namespace

DeviceDataBlockReader::DeviceDataBlockReader() : file_(std::make_unique<TCachedFile>())
{
    file_->setCacheSize(bufferSize_);
}

DeviceDataBlockReader::~DeviceDataBlockReader() = default;

void DeviceDataBlockReader::setBlock(const std::string& blockPath)
{
    if (blockPath != blockPath_ || !opened_) {
        close();
        blockPath_ = blockPath;
        open();
    }
}

bool DeviceDataBlockReader::open()
{
    index_.open(blockPath_ + "." + streamName_ + ".index");
    const bool fileOpen = file_->open(blockPath_ + "." + streamName_ + ".data");
    if (index_.isOpen() && fileOpen) {
        opened_ = true;
        return true;
    }
    index_.close();
    file_->close();
    opened_ = false;
    return false;
}

void DeviceDataBlockReader::close()
{
    index_.close();
    file_->close();
    opened_ = false;
    currentTime_ = 0.0;
    currentIndex_ = -1;
    searchHint_ = -1;
}

bool DeviceDataBlockReader::reopen()
{
    close();
    return open();
}

void DeviceDataBlockReader::setBufferSize(int32_t bytes)
{
    bufferSize_ = bytes;
}

void DeviceDataBlockReader::useEncryptedFile()
{
    if (!file_->isOpen()) {
        file_ = std::make_unique<EncryptedFile>();
    }
}

bool DeviceDataBlockReader::hasGrown()
{
    return opened_ && index_.hasGrown();
}

int32_t DeviceDataBlockReader::readFrame(graphics::TVideoDataStream& out, int32_t i)
{
    const int64_t offset = index_.offset(i);
    const int32_t size = index_.size(i);
    const double time = index_.time(i);
    const int32_t version = index_.version();
    if (offset < 0 || size < 0 || size > kMaxRecordSize || (version >= 2 && size < kReaderRecordHeader)) {
        return 3;
    }
    // An exact read takes the record and nothing more; otherwise a window of the buffer size.
    file_->setCacheSize(exactReadSize_ ? int64_t{size} + kReaderRecordHeader : bufferSize_);
    if (file_->seek(offset, 0) != offset) {
        return 3;
    }
    char header[kReaderRecordHeader];
    if (file_->read(header, kReaderRecordHeader) != kReaderRecordHeader) {
        return 3;
    }
    double recordTime = 0.0;
    int32_t recordSize = 0;
    std::memcpy(&recordTime, header, 8);
    std::memcpy(&recordSize, header + 8, 4);
    // A record that does not match its entry is not (yet) what the index says: unreadable.
    if (recordSize != size || !(recordTime == time) || offset > file_->fileSize() - kReaderRecordHeader - size) {
        return 3;
    }
    char* to = nullptr;
    if (version >= 2) {
        // The stored image of the frame, its own 12-byte header included.
        out.resize(static_cast<uint64_t>(size));
        to = out.TRyxMemoryStream::memory();
    } else {
        out.setSize(static_cast<uint64_t>(size), false);
        to = out.memory();
    }
    const uint32_t got = size > 0 ? file_->read(to, static_cast<uint32_t>(size)) : 0;
    if (version >= 2) {
        out.TRyxMemoryStream::seek(static_cast<uint64_t>(size));
    }
    return got == static_cast<uint32_t>(size) ? 0 : 3;
}

int32_t DeviceDataBlockReader::setResult(int32_t code, graphics::TVideoDataStream* out, int32_t i,
                                         DeviceDataFrameInfo& info)
{
    if (code != 0) {
        if (out) {
            out->setSize(0, true);
        }
        info.current = 0.0;
        info.previous = 0.0;
        info.next = 0.0;
        currentIndex_ = -1;
        currentTime_ = 0.0;
        return code;
    }
    const double current = index_.time(i);
    double previous = i >= 1 ? index_.time(i - 1) : 0.0;
    double next = i < index_.count() - 1 ? index_.time(i + 1) : 0.0;
    if (previous != 0.0 && std::fabs(current - previous) <= kReaderNearDays) {
        previous -= kReaderNudgeDays;
    }
    if (next != 0.0 && std::fabs(next - current) <= kReaderNearDays) {
        next += kReaderNudgeDays;
    }
    info.current = current;
    info.previous = previous;
    info.next = next;
    info.version = index_.version();
    currentIndex_ = i;
    currentTime_ = current;
    return 0;
}

int32_t DeviceDataBlockReader::nearestIndex(double t)
{
    const int32_t count = index_.count();
    if (count <= 0) {
        return -1;
    }
    const int32_t j = index_.lowerBound(t);
    if (j >= count) {
        return count - 1;
    }
    if (j == 0) {
        return 0;
    }
    // Equal distances go to the later frame.
    return index_.time(j) - t > t - index_.time(j - 1) ? j - 1 : j;
}

int32_t DeviceDataBlockReader::GetDataForDateTime(const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                                  graphics::TVideoDataStream* out, bool exact)
{
    if (!opened_) {
        return setResult(2, out, -1, info);
    }
    const double target = t.value();
    const int32_t count = index_.count();
    int32_t i = -1;
    if (exact) {
        if (searchHint_ < 0 || searchHint_ >= count) {
            i = index_.lowerBound(target);
        } else if (index_.time(searchHint_) <= target) {
            // Playback asks for the frames in order: the answer lies at or after the last match.
            i = index_.lowerBound(target, searchHint_);
        } else {
            i = index_.upperBound(target, 0, searchHint_) - 1;
        }
        if (i < 0 || i >= count || !(index_.time(i) == target)) {
            return setResult(3, out, -1, info);
        }
        searchHint_ = i;
    } else {
        i = nearestIndex(target);
        if (i < 0) {
            return setResult(3, out, -1, info);
        }
    }
    const int32_t code = out ? readFrame(*out, i) : 0;
    return setResult(code, out, i, info);
}

int32_t DeviceDataBlockReader::getNextFrame(const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                            graphics::TVideoDataStream* out)
{
    if (!opened_) {
        return setResult(2, out, -1, info);
    }
    const double target = t.value();
    const int32_t count = index_.count();
    int32_t i = -1;
    if (target == currentTime_ && currentIndex_ != -1 && currentIndex_ < count - 1) {
        i = currentIndex_ + 1;
    } else {
        i = index_.upperBound(target);
        if (i >= count) {
            return setResult(4, out, -1, info);
        }
    }
    const int32_t code = out ? readFrame(*out, i) : 0;
    return setResult(code, out, i, info);
}

int32_t DeviceDataBlockReader::getPreviousFrame(const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                                graphics::TVideoDataStream* out)
{
    if (!opened_) {
        return setResult(2, out, -1, info);
    }
    const double target = t.value();
    int32_t i = -1;
    if (target == currentTime_ && currentIndex_ > 0) {
        i = currentIndex_ - 1;
    } else {
        i = index_.lowerBound(target) - 1;
        if (i < 0) {
            return setResult(4, out, -1, info);
        }
    }
    const int32_t code = out ? readFrame(*out, i) : 0;
    return setResult(code, out, i, info);
}

int64_t DeviceDataBlockReader::seekBefore(const kova::TDateTime& t)
{
    if (!opened_) {
        return -1;
    }
    const int32_t i = index_.lowerBound(t.value()) - 1;
    if (i < 0) {
        return -1;
    }
    const int64_t payload = index_.payloadOffset(i);
    return payload < 0 ? -1 : file_->seek(payload, 0);
}

int32_t DeviceDataBlockReader::GetIndexAfterDateTime(const kova::TDateTime& t)
{
    const int32_t count = index_.count();
    if (!opened_ || count <= 0 || t.value() < index_.time(0)) {
        return -1;
    }
    if (t.value() > index_.time(count - 1)) {
        return count;
    }
    return index_.lowerBound(t.value());
}

int32_t DeviceDataBlockReader::GetIndexBeforeDateTime(const kova::TDateTime& t)
{
    const int32_t r = GetIndexAfterDateTime(t);
    if (r < 0 || r >= index_.count()) {
        return r;
    }
    return index_.time(r) > t.value() ? r - 1 : r;
}

int32_t DeviceDataBlockReader::lowerBound(const kova::TDateTime& t)
{
    const int32_t count = index_.count();
    if (count < 2) {
        return 0;
    }
    return std::min(index_.lowerBound(t.value()), count - 1);
}

void DeviceDataBlockReader::getFrameTimes(const kova::TDateTime& from, const kova::TDateTime& to,
                                          std::vector<kova::TDateTime>& times, int32_t& count)
{
    int32_t i = GetIndexAfterDateTime(from);
    int32_t j = GetIndexBeforeDateTime(to);
    if (i < 0 && j >= 0) {
        i = 0;
    }
    const int32_t entries = index_.count();
    if (i < 0 || i >= entries || j < 0) {
        return;
    }
    j = std::min(j, entries - 1);
    if (count > 0) {
        for (int32_t k = i; k <= j && count > 0; ++k, --count) {
            times.emplace_back(index_.time(k));
        }
    } else if (count < 0) {
        for (int32_t k = j; k >= i && count < 0; --k, ++count) {
            times.emplace_back(index_.time(k));
        }
    }
}

// ---- DeviceDataReaderCache ------------------------------------------------------------------------------

DeviceDataReaderCache::DeviceDataReaderCache() = default;
DeviceDataReaderCache::~DeviceDataReaderCache() = default;

DeviceDataBlockReader* DeviceDataReaderCache::getReader(const std::string& stream)
{
    std::unique_ptr<DeviceDataBlockReader>& slot = readers_[stream];
    if (!slot) {
        slot = std::make_unique<DeviceDataBlockReader>();
    }
    slot->setLastUse(kova::tickCount());
    slot->setStreamName(stream);
    if (stream == "Blur" && decryptBlur) {
        slot->useEncryptedFile();
    }
    return slot.get();
}

void DeviceDataReaderCache::purgeIdle(uint32_t milliseconds)
{
    const uint32_t now = kova::tickCount();
    for (auto it = readers_.begin(); it != readers_.end();) {
        if (kova::tickDiff(it->second->lastUse(), now) > milliseconds) {
            it = readers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace vms_common::kova_storage
