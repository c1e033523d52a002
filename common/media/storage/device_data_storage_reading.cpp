// Reading a device's recording by time: across the blocks of the list, through the caller's readers.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/system/logger/logger.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace vms_common::kova_storage {

namespace {

// Finds frames by time in a recording split into blocks. A lookup in the block list turns a time
// into a block index, prepareReader points the caller's cached reader for the stream at that
// block, and the reader fetches the frame. Reads before and after a time step on to neighbouring
// blocks until one has a frame, the limit is reached or the list ends. An index is good only while
// the list's lock is held; a flush gives that lock up, so the index is looked up afresh
// afterwards. The private helpers, videoOffsetBefore and the reads inside one given block take no
// lock themselves and rely on the caller.
const char kReadingVideo[] = "Video";
// Times closer than this (0.5 ms) are the same time.
constexpr double kReadingSameTimeDays = 5.787037037037037e-9;

}  // namespace

// Unknown codes give an empty string, not null, so the result can go straight into a "%s" log
// argument.
const char* DeviceDataStorage::readResultName(int32_t code)
{
    switch (code) {
    case 0:
        return "deNoError";
    case 1:
        return "deNoFiles";
    case 2:
        return "deOpenFileError";
    case 3:
        return "deFileReadError";
    case 4:
        return "deEndOfFileReached";
    case 5:
        return "deDateTimeNotFound";
    case 6:
        return "deDateTimeLimitReached";
    default:
        return "";
    }
}

// The tolerance makes equality non-transitive: of three times 0.4 ms apart, the first equals the
// second and the second the third, yet the first is earlier than the third. It therefore can't
// serve as a sort order.
int DeviceDataStorage::compareTimes(const kova::TDateTime& a, const kova::TDateTime& b)
{
    if (std::fabs(a.value() - b.value()) < kReadingSameTimeDays) {
        return 0;
    }
    return a.value() < b.value() ? -1 : 1;
}

// The index must be a valid one for the list as it is now, because the block is dereferenced
// unchecked. It has to run again whenever the block index changes, or the reader stays on the
// former block.
void DeviceDataStorage::prepareReader(DeviceDataBlockReader& reader, int blockIndex, bool singleFrame)
{
    reader.setBlock(blockList_->block(blockIndex)->path);
    reader.setExactReadSize(singleFrame);
    // Capped before the cast: a setting of 3221225472 bytes would otherwise turn into a negative
    // 32-bit size.
    reader.setBufferSize(static_cast<int32_t>(std::min<uint64_t>(readBufferSize_, INT32_MAX)));
}

// Zero means the reader found no neighbour inside the block, so the nearest block on that side
// with a known time supplies it: the end of an earlier block or the start of a later one. These
// are block bounds, not looked up per stream, so the stream may have no frame at exactly that
// time.
void DeviceDataStorage::fillNeighbourTimes(DeviceDataFrameInfo& info, int blockIndex)
{
    DeviceDataBlockList& list = *blockList_;
    if (info.previous.value() == 0.0) {
        for (int k = blockIndex - 1; k >= 0; --k) {
            const double end = list.block(k)->getEnd();
            if (end != 0.0) {
                info.previous = end;
                break;
            }
        }
    }
    if (info.next.value() == 0.0) {
        for (int k = blockIndex + 1; k < list.blockCount(); ++k) {
            const double start = list.block(k)->start;
            if (start != 0.0) {
                info.next = start;
                break;
            }
        }
    }
}

// Expects the shared lock to be held and `result` to be non-zero. `blockIndex` is the caller's own
// variable, which the `read` callback also uses, so a new index reaches the read and its block id
// without being passed on.
int32_t DeviceDataStorage::retryRead(const std::string& stream, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                                     kova::TReadLocker& locker, int& blockIndex, int32_t result, bool singleFrame,
                                     const std::function<int()>& find, const std::function<int32_t()>& read)
{
    DeviceDataBlockList& list = *blockList_;
    // Closing makes the reader load the longer index when it is opened again. When neither case
    // applies, the same block is simply read a second time.
    if (reader.hasGrown()) {
        reader.close();
    } else if (list.hasUnflushedData(blockIndex, t, stream)) {
        reader.close();
        // The lock may have been released here too without the index being refreshed, so after a
        // non-zero result callers must not use the index.
        if (!flushStreamForRead(stream, locker)) {
            return result;
        }
        // The lock was given up meanwhile: the block is looked up again.
        blockIndex = find();
        if (blockIndex < 0) {
            return result;
        }
    }
    prepareReader(reader, blockIndex, singleFrame);
    return read();
}

// The limit reaches only the before and after reads. Modes 2 and 3 may make two reads, each under
// its own lock, so the list can change between them.
int32_t DeviceDataStorage::getData(DeviceDataReaderCache& cache, const std::string& stream, const kova::TDateTime& t,
                                   DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame, int32_t mode,
                                   const kova::TDateTime& limit)
{
    switch (mode) {
    case 0:
        return getDataBeforeDateTime(cache, stream, t, info, frame, limit, false);
    case 1:
        return getDataAfterDateTime(cache, stream, t, info, frame, limit, false);
    case 2: {
        const int32_t r = getDataForDateTime(cache, stream, t, info, frame, true);
        // The nearest frame may lie on the wrong side: with "Video" frames at 10.0 s and 10.4 s
        // and t at 10.3 s, the first read gives 10.4, so the second fetches 10.0. A frame within
        // 0.5 ms after t still counts as at t.
        if (frame.size() == 0 || compareTimes(info.current, t) > 0) {
            return getDataBeforeDateTime(cache, stream, t, info, frame, limit, true);
        }
        return r;
    }
    case 3: {
        const int32_t r = getDataForDateTime(cache, stream, t, info, frame, true);
        // Mirror of mode 2: an empty frame or one earlier than t leads to a search forwards.
        if (frame.size() == 0 || compareTimes(info.current, t) < 0) {
            return getDataAfterDateTime(cache, stream, t, info, frame, limit, true);
        }
        return r;
    }
    default:
        return 5;
    }
}

// The same flag governs the block lookup and the read within the block, so both agree on whether a
// merely near time will do.
int32_t DeviceDataStorage::getDataForDateTime(DeviceDataReaderCache& cache, const std::string& stream,
                                              const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                              graphics::TVideoDataStream& frame, bool singleFrame)
{
    DeviceDataBlockList& list = *blockList_;
    kova::TReadLocker locker(list.lock());
    const bool exactOnly = stream != kReadingVideo;
    int i = list.findNearestBlock(t, 0.0, exactOnly);
    if (i < 0) {
        frame.setSize(0, true);
        return 3;
    }
    DeviceDataBlockReader& reader = *cache.getReader(stream);
    prepareReader(reader, i, singleFrame);
    // Captures the index by reference, so after a retry in another block the id is that block's.
    // The id is filled in even when the read fails.
    auto read = [&]() {
        const int32_t r = reader.GetDataForDateTime(t, info, &frame, exactOnly);
        info.blockId = list.block(i)->id;
        return r;
    };
    int32_t r = read();
    // Code 2, a file that could not be opened, is final. Other failures may come from frames still
    // buffered or an index that has grown since the reader opened it.
    if (r != 0 && r != 2) {
        r = retryRead(
            stream, t, reader, locker, i, r, singleFrame, [&]() { return list.findNearestBlock(t, 0.0, exactOnly); },
            read);
    }
    if (r == 0) {
        fillNeighbourTimes(info, i);
    }
    return r;
}

// The limit goes to the block lookup and is compared with the starts of later blocks, zero meaning
// none. The reader isn't given it, so a frame from a block that starts before the limit can lie
// past it.
int32_t DeviceDataStorage::getDataAfterDateTime(DeviceDataReaderCache& cache, const std::string& stream,
                                                const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                                graphics::TVideoDataStream& frame, const kova::TDateTime& limit,
                                                bool singleFrame)
{
    DeviceDataBlockList& list = *blockList_;
    frame.setSize(0, true);
    kova::TReadLocker locker(list.lock());
    int i = list.findNearestBlock(t, limit, true);
    if (i < 0) {
        return 3;
    }
    DeviceDataBlockReader& reader = *cache.getReader(stream);
    auto read = [&]() {
        const int32_t r = reader.getNextFrame(t, info, &frame);
        info.blockId = list.block(i)->id;
        return r;
    };
    prepareReader(reader, i, singleFrame);
    int32_t r = read();
    // t stays the same in each later block, so the reader is still asked for the first frame after
    // the original time, however many blocks lack this stream.
    while (r != 0 && r != 6 && i < list.blockCount() - 1) {
        ++i;
        // With a limit of 10:00, a block starting at 10:05 ends the walk with code 6 before it is
        // opened.
        if (limit.value() != 0.0 && list.block(i)->start > limit.value()) {
            r = 6;
            break;
        }
        prepareReader(reader, i, singleFrame);
        r = read();
    }
    // The limit is the caller's: a walk that reached it is not retried beyond it.
    if (r != 0 && r != 2 && r != 6) {
        // The walk may have ended blocks away from where t lies, so the id is kept to return to
        // this very block after a flush. Only if it was deleted meanwhile does the lookup by time
        // decide.
        const uint64_t id = list.block(i)->id;
        r = retryRead(
            stream, t, reader, locker, i, r, singleFrame,
            [&]() {
                const int again = list.findBlockIndexById(id);
                return again >= 0 ? again : list.findNearestBlock(t, limit, true);
            },
            read);
    }
    if (r == 0) {
        fillNeighbourTimes(info, i);
    }
    return r;
}

// Walks towards older blocks. There is no flush or retry here, so the shared lock is held from
// lookup to return and the index needs no second lookup.
int32_t DeviceDataStorage::getDataBeforeDateTime(DeviceDataReaderCache& cache, const std::string& stream,
                                                 const kova::TDateTime& t, DeviceDataFrameInfo& info,
                                                 graphics::TVideoDataStream& frame, const kova::TDateTime& limit,
                                                 bool singleFrame)
{
    DeviceDataBlockList& list = *blockList_;
    kova::TReadLocker locker(list.lock());
    int i = list.findBlockIndexFromEnd(t);
    int32_t r = 3;
    if (i < 0) {
        frame.setSize(0, true);
    } else {
        DeviceDataBlockReader& reader = *cache.getReader(stream);
        auto read = [&]() {
            const int32_t code = reader.getPreviousFrame(t, info, &frame);
            info.blockId = list.block(i)->id;
            return code;
        };
        prepareReader(reader, i, singleFrame);
        r = read();
        while (r != 0 && r != 6 && i > 0) {
            --i;
            // A block that ended before the limit can hold nothing wanted: with a limit of 10:00,
            // one that ended at 09:50 gives code 6 unread.
            if (limit.value() != 0.0 && limit.value() > list.block(i)->getEnd()) {
                r = 6;
                break;
            }
            prepareReader(reader, i, singleFrame);
            r = read();
        }
        if (r == 0) {
            fillNeighbourTimes(info, i);
            return 0;
        }
    }
    // The earliest recorded time is offered as the next frame.
    if (list.blockCount() > 0 && list.block(0)->start > t.value()) {
        info.next = list.block(0)->start;
    }
    vms_common::logger::Logger::instance().debugf("%s %s Read error for type %s: %d, %s", name_.c_str(),
                                                  "getDataBeforeDateTime", stream.c_str(), r, readResultName(r));
    return r;
}

// The sign of `count` carries the direction, and zero lists nothing. When either time has no
// block, `times` is left as it was.
void DeviceDataStorage::getFrameTimes(DeviceDataReaderCache& cache, const kova::TDateTime& from,
                                      const kova::TDateTime& to, std::vector<kova::TDateTime>& times, int32_t count)
{
    DeviceDataBlockList& list = *blockList_;
    kova::TReadLocker locker(list.lock());
    double first = from.value();
    double last = to.value();
    // From 12:00 to 11:00 with a count of 5 becomes the span 11:00 to 12:00 with a count of -5,
    // which selects the backward loop below.
    if (first > last) {
        std::swap(first, last);
        count = -count;
    }
    const int i = list.findBlockIndex(first);
    const int j = list.findBlockIndex(last);
    if (i < 0 || j < 0) {
        return;
    }
    DeviceDataBlockReader& reader = *cache.getReader(kReadingVideo);
    // Reads block k; answers the index the block has now (the newest block is flushed first, which gives
    // the lock up for a moment), or -1 when it went meanwhile.
    auto readBlock = [&](int k) {
        bool flushed = false;
        if (k == list.blockCount() - 1) {
            // Positions can shift while the lock is released, but the id still identifies the
            // block.
            const uint64_t id = list.block(k)->id;
            flushed = flushStreamForRead(kReadingVideo, locker);
            k = list.findBlockIndexById(id);
            if (k < 0) {
                return -1;
            }
        }
        const DeviceDataBlock* block = list.block(k);
        // A reader newly set to a block needs no reopening. One already open on it has to reopen
        // after a flush to see the frames just written.
        if (reader.blockPath() != block->path || !reader.isOpen()) {
            reader.setBlock(block->path);
            flushed = false;
        }
        if (flushed) {
            reader.reopen();
        }
        reader.getFrameTimes(first, last, times, count);
        return k;
    };
    if (count >= 1 && i < list.blockCount()) {
        for (int k = i; k <= j && k < list.blockCount() && count >= 1; ++k) {
            const int now = readBlock(k);
            if (now < 0) {
                break;
            }
            k = now;
        }
    } else if (count < 0 && i <= j) {
        for (int k = std::min(j, list.blockCount() - 1); k >= i && count < 0; --k) {
            const int now = readBlock(k);
            if (now < 0) {
                break;
            }
            // Continues from the block's present position: if two older blocks went during the
            // flush, index 9 becomes 7 and the next block read is 6.
            k = now;
        }
    }
}

// The caller must hold the list's lock. Without a block for t, the index is set to -1, the result
// is 0 and `blockBytes` stays untouched, so callers initialise it.
int64_t DeviceDataStorage::videoOffsetBefore(DeviceDataReaderCache& cache, const kova::TDateTime& t,
                                             int64_t& blockBytes, int& blockIndex)
{
    DeviceDataBlockList& list = *blockList_;
    const int i = list.findBlockIndexFromEnd(t);
    blockIndex = i;
    if (i < 0) {
        return 0;
    }
    DeviceDataBlockReader& reader = *cache.getReader(kReadingVideo);
    reader.setBlock(list.block(i)->path);
    const int64_t offset = reader.seekBefore(t);
    blockBytes = list.block(i)->bytes;
    return offset;
}

// Expects `from` not to be later than `to`; the times are not swapped here. One lock covers both
// offset lookups and the summing, so the indexes and sizes belong to the same list.
int64_t DeviceDataStorage::dataSizeBetween(DeviceDataReaderCache& cache, const kova::TDateTime& from,
                                           const kova::TDateTime& to)
{
    DeviceDataBlockList& list = *blockList_;
    kova::TReadLocker locker(list.lock());
    int64_t bytes1 = 0;
    int64_t bytes2 = 0;
    int index1 = -1;
    int index2 = -1;
    const int64_t offset1 = videoOffsetBefore(cache, from, bytes1, index1);
    const int64_t offset2 = videoOffsetBefore(cache, to, bytes2, index2);
    // Also covers both times lacking a block: the indexes are both -1 and the offsets 0, giving 0.
    if (index1 == index2) {
        return offset2 - offset1;
    }
    int64_t total = 0;
    const int count = list.blockCount();
    for (int k = 0; k < count; ++k) {
        const double start = list.block(k)->start;
        // The last block has no successor, so its span is left open and takes in any later time.
        const double next = k + 1 < count ? list.block(k + 1)->start : DBL_MAX;
        // Adds the rest of the first block, whole blocks between and the beginning of the last.
        // With 100 bytes and offset 60 in the first, 80 bytes in the middle and offset 30 in the
        // last, the total is 40 + 80 + 30 = 150.
        if (from.value() > start && from.value() < next) {
            total += bytes1 - offset1;
        } else if (to.value() > start && to.value() < next) {
            total += offset2;
        } else if (start >= from.value() && next <= to.value()) {
            total += list.block(k)->bytes;
        }
        if (next >= to.value()) {
            break;
        }
    }
    return total;
}

// Stays within the given block: no step to a neighbour, no retry, and neither block id nor
// neighbour times from other blocks are filled in. The caller supplies the reader and must keep
// the list from changing during the call. An index without a block gives 3.
int32_t DeviceDataStorage::getPreviousFrameInBlock(int blockIndex, const kova::TDateTime& t,
                                                   DeviceDataBlockReader& reader, DeviceDataFrameInfo& info,
                                                   graphics::TVideoDataStream& frame, bool singleFrame)
{
    if (!blockList_->block(blockIndex)) {
        return 3;
    }
    prepareReader(reader, blockIndex, singleFrame);
    return reader.getPreviousFrame(t, info, &frame);
}

int32_t DeviceDataStorage::getNextFrameInBlock(int blockIndex, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                                               DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame,
                                               bool singleFrame)
{
    if (!blockList_->block(blockIndex)) {
        return 3;
    }
    prepareReader(reader, blockIndex, singleFrame);
    return reader.getNextFrame(t, info, &frame);
}

// Here the caller chooses between exact and nearest through `exact`, whereas getDataForDateTime
// derives it from the stream name.
int32_t DeviceDataStorage::getFrameInBlock(int blockIndex, const kova::TDateTime& t, DeviceDataBlockReader& reader,
                                           DeviceDataFrameInfo& info, graphics::TVideoDataStream& frame,
                                           bool singleFrame, bool exact)
{
    if (!blockList_->block(blockIndex)) {
        return 3;
    }
    prepareReader(reader, blockIndex, singleFrame);
    return reader.GetDataForDateTime(t, info, &frame, exact);
}

}  // namespace vms_common::kova_storage
