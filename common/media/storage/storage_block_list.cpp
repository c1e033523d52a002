// The block records, the storage directories with their "blocks.index" and the look-ups of the block list.
#include "common/media/storage/storage_block_list.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/pools/object_pool.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/details/storage_block_pools.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media/storage/storage_index_file.h"
#include "common/media/storage/storage_output.h"
#include "common/platform/platform_files.h"
#include "common/system/logger/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace vms_common::kova_storage {

namespace {

constexpr int32_t kBlockIndexVersion = 1;
// A "blocks.index" of more than a million blocks is not one this system wrote.
constexpr int64_t kBlockIndexMaxSize = 4 + int64_t{DeviceDataBlock::kRecordSize} * 1000000;

bool blockListDigits(const std::string& text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

double blockListSecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
           1e9;
}

int blockListPwrite(int fd, const void* data, size_t length, int64_t offset)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            pwrite(fd, static_cast<const char*>(data) + done, length - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool blockListPread(int fd, void* data, size_t length, int64_t offset)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n =
            pread(fd, static_cast<char*>(data) + done, length - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t blockListFileSize(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

// ---- DeviceDataBlock -------------------------------------------------------------------------------------

double DeviceDataBlock::getEnd()
{
    double value = end.load(std::memory_order_relaxed);
    if (value == 0.0) {
        DeviceDataIndexFile index;
        const int32_t count = index.open(path + ".Video.index");
        value = count > 0 ? index.lastTime() : 0.0;
        end.store(value, std::memory_order_relaxed);
        frameCount.store(count, std::memory_order_relaxed);
    }
    return value;
}

int32_t DeviceDataBlock::getFrameCount()
{
    int32_t value = frameCount.load(std::memory_order_relaxed);
    if (value == 0) {
        DeviceDataIndexFile index;
        value = index.open(path + ".Video.index");
        frameCount.store(value, std::memory_order_relaxed);
    }
    return value;
}

void DeviceDataBlock::setPath(const std::string& directory, const std::string& blockName)
{
    path = directory + blockName;
    if (blockName.size() <= static_cast<size_t>(kNameSize)) {
        std::memset(name, 0, sizeof(name));
        std::memcpy(name, blockName.data(), blockName.size());
    }
}

void DeviceDataBlock::setDirectory(const std::string& directory)
{
    path = directory + nameText();
}

std::string DeviceDataBlock::nameText() const
{
    return std::string(name, strnlen(name, sizeof(name)));
}

void DeviceDataBlock::unlock()
{
    if (locks > 0) {
        --locks;
        if (locks == 0) {
            const std::string lockInfo = path + ".lockinfo";
            if (kova::FileExists(lockInfo)) {
                kova::DeleteFile(lockInfo);
            }
        }
    }
}

bool DeviceDataBlock::isValid() const
{
    return start > 0.0 && end.load(std::memory_order_relaxed) >= 0.0 && frameCount.load(std::memory_order_relaxed) >= 0;
}

void DeviceDataBlock::toRecord(char* record) const
{
    const double endValue = end.load(std::memory_order_relaxed);
    const int32_t frames = frameCount.load(std::memory_order_relaxed);
    std::memcpy(record, name, kNameSize);
    std::memcpy(record + 32, &start, 8);
    std::memcpy(record + 40, &endValue, 8);
    std::memcpy(record + 48, &bytes, 8);
    std::memcpy(record + 56, &frames, 4);
}

// ---- Set-up and persistence -------------------------------------------------------------------------------

DeviceDataBlockList::DeviceDataBlockList() : pools_(std::make_unique<Pools>())
{
    // A write beyond a file size limit must fail with EFBIG and be handled like a full disk, not end the
    // process.
    static std::once_flag ignoreFileSizeSignal;
    std::call_once(ignoreFileSizeSignal, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

DeviceDataBlockList::~DeviceDataBlockList()
{
    closeOutputs();
    for (auto& directory : directories_) {
        if (directory->handle >= 0) {
            vexor::platform::closeFile(directory->handle);
        }
    }
}

void DeviceDataBlockList::log(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    const std::string text = vms_common::logger::Logger::instance().format(format, args);
    va_end(args);
    vms_common::logger::Logger::instance().debug(logName_ + " " + text);
}

void DeviceDataBlockList::verboseLog(const char* format, ...) const
{
    if (!verbose_) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = vms_common::logger::Logger::instance().format(format, args);
    va_end(args);
    vms_common::logger::Logger::instance().debug(logName_ + " " + text);
}

void DeviceDataBlockList::noteRefusal(const std::string& file, int error)
{
    const std::string why = vexor::platform::receivedFileRefusal(error);
    vms_common::logger::Logger::instance().errorf(
        "%s: %s is refused: %s", logName_.empty() ? "Storage" : logName_.c_str(), file.c_str(), why.c_str());
    if (refusal_.empty()) {
        refusal_ = file + ": " + why;
    }
}

void DeviceDataBlockList::setLogging(const std::string& name, bool verbose)
{
    logName_ = name;
    verbose_ = verbose;
}

void DeviceDataBlockList::addDirectory(const std::string& path)
{
    for (const auto& directory : directories_) {
        if (directory->path == path) {
            log("%s error: %s already added", "addDirectory", path.c_str());
            return;
        }
    }
    auto directory = std::make_unique<Directory>();
    directory->path = path;
    openDirectoryIndex(*directory);
    directories_.push_back(std::move(directory));
    log("%s %s", "addDirectory", path.c_str());
}

std::vector<std::string> DeviceDataBlockList::getDirectories() const
{
    std::vector<std::string> paths;
    for (const auto& directory : directories_) {
        paths.push_back(directory->path);
    }
    return paths;
}

bool DeviceDataBlockList::openDirectoryIndex(Directory& directory)
{
    if (directory.handle >= 0) {
        return true;
    }
    const std::string file = directory.path + "blocks.index";
    if (!kova::FileExists(file)) {
        return false;
    }
    if (readOnly_ || directory.readOnly) {
        // A played bundle or an import source is outside input: a named pipe in the index's place must not
        // hold the caller (the UI thread) in open(), and a link or a huge file is not read.
        if (directory.indexRefused) {
            return false;
        }
        const int fd = vexor::platform::openReceivedFile(file, kBlockIndexMaxSize);
        if (fd < 0) {
            directory.indexRefused = true;
            noteRefusal(file, -fd);
            return false;
        }
        directory.handle = fd;
        return true;
    }
    const int fd = vexor::platform::openFile(file, O_RDWR);
    directory.handle = fd >= 0 ? fd : -1;
    return directory.handle >= 0;
}

bool DeviceDataBlockList::loadFromIndexFile(Directory& directory, uint64_t directoryIndex,
                                            std::vector<std::unique_ptr<DeviceDataBlock>>& blocks)
{
    const auto started = std::chrono::steady_clock::now();
    const std::string file = directory.path + "blocks.index";
    if (!kova::FileExists(file)) {
        return false;
    }
    const char* fn = "loadFromIndexFile";
    if (!openDirectoryIndex(directory)) {
        log("%s %s file open failed", fn, file.c_str());
        return false;
    }
    const int64_t size = blockListFileSize(directory.handle);
    if (size < 0 || size > kBlockIndexMaxSize) {
        log("%s %s failed, incorrect size %zu", fn, file.c_str(), static_cast<size_t>(std::max<int64_t>(size, 0)));
        return false;
    }
    directory.image.setSize(static_cast<uint64_t>(size), false);
    if (size > 0 && !blockListPread(directory.handle, directory.image.memory(), static_cast<size_t>(size), 0)) {
        log("%s %s file read failed", fn, file.c_str());
        return false;
    }
    if (size < 4) {
        log("%s %s failed, file does not contain a header", fn, file.c_str());
        return false;
    }
    const char* bytes = directory.image.memory();
    int32_t version = 0;
    std::memcpy(&version, bytes, 4);
    if (version != kBlockIndexVersion) {
        log("%s %s failed, incorrect version %d", fn, file.c_str(), version);
        return false;
    }
    if ((size - 4) % DeviceDataBlock::kRecordSize != 0) {
        log("%s %s failed, incorrect size %zu", fn, file.c_str(), static_cast<size_t>(size));
        return false;
    }
    std::set<std::string> names;
    for (int64_t at = 4; at + DeviceDataBlock::kRecordSize <= size; at += DeviceDataBlock::kRecordSize) {
        auto block = std::make_unique<DeviceDataBlock>();
        const char* record = bytes + at;
        std::memcpy(block->name, record, DeviceDataBlock::kNameSize);
        double end = 0.0;
        int32_t frames = 0;
        std::memcpy(&block->start, record + 32, 8);
        std::memcpy(&end, record + 40, 8);
        std::memcpy(&block->bytes, record + 48, 8);
        std::memcpy(&frames, record + 56, 4);
        block->end = end;
        block->frameCount = frames;
        const std::string blockName = block->nameText();
        // The names become paths: only the two forms this system writes are taken from a file.
        if (!block->isValid() || !isValidBlockName(blockName)) {
            log("%s %s failed, sanity check failed", fn, file.c_str());
            return false;
        }
        // A record repeated by an interrupted in-place rewrite is listed once.
        if (!names.insert(blockName).second) {
            continue;
        }
        block->setPath(directory.path, blockName);
        block->directoryIndex = directoryIndex;
        blocks.push_back(std::move(block));
    }
    log("%s contains %zu blocks (read time: %f s)", directory.path.c_str(), blocks.size(),
        blockListSecondsSince(started));
    return true;
}

std::vector<int32_t> DeviceDataBlockList::indexFileSizes() const
{
    std::vector<int32_t> sizes(directories_.size(), 4);
    if (directories_.size() == 1) {
        sizes[0] = 4 + DeviceDataBlock::kRecordSize * blocks_.Count();
        return sizes;
    }
    for (const DeviceDataBlock* block : blocks_) {
        if (block->directoryIndex < sizes.size()) {
            sizes[block->directoryIndex] += DeviceDataBlock::kRecordSize;
        }
    }
    return sizes;
}

int64_t DeviceDataBlockList::recordOffset(int index) const
{
    if (directories_.size() == 1) {
        return 4 + int64_t{DeviceDataBlock::kRecordSize} * index;
    }
    if (index < 0 || index >= blocks_.Count()) {
        return 0;
    }
    const uint64_t directory = blocks_[index]->directoryIndex;
    int64_t before = 0;
    for (int i = 0; i < index; ++i) {
        if (blocks_[i]->directoryIndex == directory) {
            ++before;
        }
    }
    return 4 + DeviceDataBlock::kRecordSize * before;
}

bool DeviceDataBlockList::replaceIndexFile(Directory& directory)
{
    const std::string target = directory.path + "blocks.index";
    const std::string_view image(directory.image.memory(), directory.image.size());
    int error = vexor::platform::saveFileAtomically(target, image, 0644);
    if (error == 0) {
        if (directory.handle >= 0) {
            vexor::platform::closeFile(directory.handle);
            directory.handle = -1;
        }
        // Record updates go to the new file from now on.
        openDirectoryIndex(directory);
        directory.outOfStep = false;
        return true;
    }
    // No room for a second file: a list that only got shorter is written over the old file, which needs no
    // new room. A record repeated by an interruption there is read once at the next load.
    if ((error == ENOSPC || error == EFBIG || error == EDQUOT) && openDirectoryIndex(directory) &&
        blockListFileSize(directory.handle) >= static_cast<int64_t>(image.size())) {
        error = blockListPwrite(directory.handle, image.data(), image.size(), 0);
        if (error == 0 && ftruncate(directory.handle, static_cast<off_t>(image.size())) == 0) {
            directory.outOfStep = false;
            return true;
        }
    }
    directory.outOfStep = true;
    log("%s %s failed: %s", "saveIndexFiles", target.c_str(), std::strerror(error != 0 ? error : EIO));
    return false;
}

bool DeviceDataBlockList::saveIndexFiles()
{
    if (readOnly_) {
        return true;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::vector<int32_t> sizes = indexFileSizes();
    for (size_t i = 0; i < directories_.size(); ++i) {
        TRyxMemoryStream& image = directories_[i]->image;
        image.setSize(static_cast<uint64_t>(sizes[i]), true);
        image.seek(0);
        image.writeInt32(kBlockIndexVersion);
    }
    char record[DeviceDataBlock::kRecordSize];
    for (const DeviceDataBlock* block : blocks_) {
        if (block->directoryIndex >= directories_.size()) {
            continue;
        }
        block->toRecord(record);
        directories_[block->directoryIndex]->image.write(record, DeviceDataBlock::kRecordSize);
    }
    bool ok = true;
    for (auto& directory : directories_) {
        if (!replaceIndexFile(*directory)) {
            ok = false;
        }
    }
    if (!directories_.empty()) {
        verboseLog("%s %s took %f seconds for %d blocks", "saveIndexFiles", directories_[0]->path.c_str(),
                   blockListSecondsSince(started), blocks_.Count());
    }
    return ok;
}

bool DeviceDataBlockList::writeRecord(int index, bool sync)
{
    if (readOnly_ || index < 0 || index >= blocks_.Count()) {
        return false;
    }
    const DeviceDataBlock* block = blocks_[index];
    if (block->directoryIndex >= directories_.size()) {
        return false;
    }
    Directory& directory = *directories_[block->directoryIndex];
    if (directory.outOfStep || !openDirectoryIndex(directory)) {
        return saveIndexFiles();
    }
    const int64_t offset = recordOffset(index);
    const int64_t size = blockListFileSize(directory.handle);
    if (size < 0 || offset > size) {
        return saveIndexFiles();
    }
    char record[DeviceDataBlock::kRecordSize];
    block->toRecord(record);
    int error = blockListPwrite(directory.handle, record, sizeof(record), offset);
    if (error == 0 && sync) {
        error = vexor::platform::syncFile(directory.handle);
    }
    if (error != 0) {
        if (offset >= size) {
            // An appended record that did not arrive whole goes again.
            (void)ftruncate(directory.handle, static_cast<off_t>(size));
        } else {
            directory.outOfStep = true;
        }
        return false;
    }
    return true;
}

void DeviceDataBlockList::deleteIndexFiles()
{
    if (readOnly_) {
        return;
    }
    for (auto& directory : directories_) {
        if (directory->handle >= 0) {
            vexor::platform::closeFile(directory->handle);
            directory->handle = -1;
        }
        kova::DeleteFile(directory->path + "blocks.index");
    }
}

bool DeviceDataBlockList::isValidBlockName(const std::string& name)
{
    if (name.size() == 21) {
        return name.compare(0, 3, "KVR") == 0 && blockListDigits(name, 3, 8) && name[11] == '-' &&
               blockListDigits(name, 12, 9);
    }
    if (name.size() == 32) {
        return blockListDigits(name, 0, 4) && name[4] == '-' && blockListDigits(name, 5, 2) && name[7] == '-' &&
               blockListDigits(name, 8, 2) && name[10] == '/' && isValidBlockName(name.substr(11));
    }
    return false;
}

std::string DeviceDataBlockList::blockNameForTime(const kova::TDateTime& start)
{
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    kova::TDateTime(start.value()).decodeDateTime(year, month, day, hour, minute, second, millisecond);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%.02d-%.02d/KVR%.04d%.02d%.02d-%.02d%.02d%.02d%.03d", year, month, day,
                  year, month, day, hour, minute, second, millisecond);
    return text;
}

// ---- Look-ups ------------------------------------------------------------------------------------------------

DeviceDataBlock* DeviceDataBlockList::block(int index) const
{
    return index >= 0 && index < blocks_.Count() ? blocks_[index] : nullptr;
}

int DeviceDataBlockList::findBlockIndexById(uint64_t id) const
{
    for (int i = blocks_.Count() - 1; i >= 0; --i) {
        if (blocks_[i]->id == id) {
            return i;
        }
    }
    return -1;
}

int DeviceDataBlockList::findBlockIndex(const kova::TDateTime& t) const
{
    if (blocks_.empty()) {
        return -1;
    }
    const double value = t.value();
    const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), value,
                                        [](double v, const DeviceDataBlock* b) { return v < b->start; });
    const int index = static_cast<int>(after - blocks_.begin()) - 1;
    return std::max(index, 0);
}

int DeviceDataBlockList::findBlockIndexFromEnd(const kova::TDateTime& t) const
{
    const int count = blocks_.Count();
    if (count == 0) {
        return -1;
    }
    for (int i = count - 1; i >= 0; --i) {
        if (blocks_[i]->start <= t.value()) {
            return i;
        }
    }
    return 0;
}

int DeviceDataBlockList::findNearestBlock(const kova::TDateTime& t, const kova::TDateTime& lowerLimit,
                                          bool exactOnly) const
{
    const int count = blocks_.Count();
    if (count == 0) {
        return -1;
    }
    if (lowerLimit.value() != 0.0 && lowerLimit.value() < blocks_[0]->start) {
        return -1;
    }
    if (count == 1) {
        return 0;
    }
    const int r = findBlockIndex(t);
    if (r != count - 1 && !exactOnly) {
        const double b = t.value() - blocks_[r]->getEnd();
        if (b != 0.0) {
            const double c = t.value() - blocks_[r + 1]->start;
            if (std::fabs(c) <= std::fabs(b)) {
                // Equal distances keep the earlier block.
                return c == 0.0 || std::fabs(c) < std::fabs(b) ? r + 1 : r;
            }
        }
    }
    return r;
}

int DeviceDataBlockList::findFirstBlockAtOrAfter(const kova::TDateTime& t) const
{
    if (blocks_.empty()) {
        return -4;
    }
    const double value = t.value();
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), value,
                                     [](const DeviceDataBlock* b, double v) { return b->start < v; });
    const int index = static_cast<int>(at - blocks_.begin());
    return std::min(index, blocks_.Count() - 1);
}

void DeviceDataBlockList::forEachBlockInRange(const kova::TDateTime& from, const kova::TDateTime& to,
                                              const std::function<void(DeviceDataBlock*)>& function)
{
    const int count = blocks_.Count();
    bool matched = false;
    for (int i = 0; i < count; ++i) {
        DeviceDataBlock* block = blocks_[i];
        if (!matched) {
            if (i + 1 < count && from.value() > blocks_[i + 1]->start) {
                continue;
            }
            if (block->getEnd() < from.value()) {
                continue;
            }
            matched = true;
        }
        if (block->start > to.value()) {
            break;
        }
        function(block);
    }
}

bool DeviceDataBlockList::checkOverlap(const kova::TDateTime& from, const kova::TDateTime& to)
{
    kova::TReadLocker reader(lock());
    bool hit = false;
    forEachBlockInRange(from, to, [&hit](DeviceDataBlock*) { hit = true; });
    return hit;
}

void DeviceDataBlockList::getBlockInfo(DeviceDataBlock& block, DeviceDataBlockInfo& info)
{
    info.name = block.nameText();
    info.start = block.start;
    info.end = block.end.load(std::memory_order_relaxed);
    info.bytes = block.bytes;
    info.frameCount = block.frameCount.load(std::memory_order_relaxed);
    info.id = block.id;
    if (info.requestFlags & 1) {
        info.end = block.getEnd();
    }
    if (info.requestFlags & 2) {
        info.frameCount = block.getFrameCount();
    }
    info.temporary = block.temporary;
    info.locks = block.locks;
    info.exportLocks = block.exportLocks;
    info.directoryIndex = block.directoryIndex;
}

bool DeviceDataBlockList::getNextBlock(DeviceDataBlockInfo& info)
{
    if (info.id == 0) {
        if (blocks_.empty()) {
            return false;
        }
        getBlockInfo(*blocks_[0], info);
        return true;
    }
    const int index = findBlockIndexById(info.id);
    if (index < 0 || index + 1 >= blocks_.Count()) {
        return false;
    }
    getBlockInfo(*blocks_[index + 1], info);
    return true;
}

void DeviceDataBlockList::getBlockInfos(std::vector<DeviceDataBlockInfo>& infos, bool withEnd)
{
    for (DeviceDataBlock* block : blocks_) {
        DeviceDataBlockInfo info;
        info.requestFlags = withEnd ? 1 : 0;
        getBlockInfo(*block, info);
        infos.push_back(std::move(info));
    }
}

int64_t DeviceDataBlockList::totalBytes() const
{
    int64_t total = 0;
    for (const DeviceDataBlock* block : blocks_) {
        total += block->bytes;
    }
    return total;
}

kova::TDateTime DeviceDataBlockList::firstBlockStart() const
{
    return blocks_.empty() ? kova::TDateTime(0.0) : kova::TDateTime(blocks_[0]->start);
}

kova::TDateTime DeviceDataBlockList::firstUnlockedBlockStart() const
{
    for (const DeviceDataBlock* block : blocks_) {
        if (block->locks == 0) {
            return kova::TDateTime(block->start);
        }
    }
    return kova::TDateTime(0.0);
}

kova::TDateTime DeviceDataBlockList::lastRecordedTime()
{
    double latest = 0.0;
    for (const auto& entry : outputs_) {
        if (entry.second) {
            latest = std::max(latest, entry.second->lastFrameTime());
        }
    }
    if (latest != 0.0) {
        return kova::TDateTime(latest);
    }
    for (int i = blocks_.Count() - 1; i >= 0; --i) {
        const double end = blocks_[i]->getEnd();
        if (end != 0.0) {
            return kova::TDateTime(end);
        }
    }
    return kova::TDateTime(0.0);
}

namespace {

// Time of the frame nearest to the block's end: the index time of a key frame, else the frame's own
// stamp; 0 when nothing can be read.
double blockListLastImageTime(DeviceDataBlock& block)
{
    DeviceDataBlockReader reader;
    reader.setStreamName("Video");
    reader.setExactReadSize(true);
    reader.setBlock(block.path);
    DeviceDataFrameInfo info;
    graphics::TVideoDataStream frame;
    if (reader.GetDataForDateTime(kova::TDateTime(block.getEnd()), info, &frame, false) != 0) {
        return 0.0;
    }
    return frame.isKeyFrame() ? info.current.value() : frame.timestamp();
}

}  // namespace

kova::TDateTime DeviceDataBlockList::lastImageTime(DeviceDataBlock& block)
{
    const double cached = block.lastKeyFrameTime.load(std::memory_order_relaxed);
    if (cached != 0.0) {
        return kova::TDateTime(cached);
    }
    const double value = blockListLastImageTime(block);
    if (value != 0.0) {
        block.lastKeyFrameTime.store(value, std::memory_order_relaxed);
    }
    return kova::TDateTime(value);
}

kova::TDateTime DeviceDataBlockList::lastRecordedImageTime()
{
    if (blocks_.empty()) {
        return kova::TDateTime(0.0);
    }
    return kova::TDateTime(blockListLastImageTime(*blocks_.back()));
}

void DeviceDataBlockList::updateLink(DeviceDataBlock& block, const kova::TDateTime& time)
{
    if (readOnly_) {
        return;
    }
    const std::string file = block.path + ".Video.data";
    const int fd = vexor::platform::openFile(file, O_RDWR);
    if (fd < 0) {
        return;
    }
    verboseLog("updating link for %s", file.c_str());
    // The header, the first record's header and the first 12 bytes of its payload: the frame's own header,
    // whose time stamp (at 24) is the link. Nothing is written where no such frame is.
    char head[32];
    if (blockListPread(fd, head, sizeof(head), 0)) {
        int32_t version = 0;
        int32_t size = 0;
        std::memcpy(&version, head + 4, 4);
        std::memcpy(&size, head + 16, 4);
        if (version == 2 && size >= 12) {
            const double value = time.value();
            blockListPwrite(fd, &value, sizeof(value), 24);
        }
    }
    vexor::platform::closeFile(fd);
}

void DeviceDataBlockList::linkBlocks(DeviceDataBlock& previous, DeviceDataBlock& next)
{
    const kova::TDateTime t = lastImageTime(previous);
    if (t.value() != 0.0) {
        updateLink(next, t);
    }
}

void DeviceDataBlockList::linkBlocksById(uint64_t previousId, uint64_t nextId)
{
    DeviceDataBlock* previous = block(findBlockIndexById(previousId));
    DeviceDataBlock* next = block(findBlockIndexById(nextId));
    if (previous && next && previousId != 0 && nextId != 0) {
        linkBlocks(*previous, *next);
    }
}

bool DeviceDataBlockList::operator==(const DeviceDataBlockList& other) const
{
    if (blocks_.Count() != other.blocks_.Count()) {
        return false;
    }
    for (int i = 0; i < blocks_.Count(); ++i) {
        const DeviceDataBlock& a = *blocks_[i];
        const DeviceDataBlock& b = *other.blocks_[i];
        if (a.path != b.path || a.start != b.start || a.end.load() != b.end.load() ||
            a.frameCount.load() != b.frameCount.load() || a.bytes != b.bytes) {
            return false;
        }
    }
    return true;
}

DeviceDataBlock* DeviceDataBlockList::takeBlock(int index)
{
    DeviceDataBlock* block = blocks_[index];
    blocks_.erase(blocks_.begin() + index);
    return block;
}

void DeviceDataBlockList::putBackBlock(DeviceDataBlock* block)
{
    const auto at = std::upper_bound(blocks_.begin(), blocks_.end(), block->start,
                                     [](double v, const DeviceDataBlock* b) { return v < b->start; });
    blocks_.insert(at, block);
}

void DeviceDataBlockList::sortBlocks()
{
    std::stable_sort(blocks_.begin(), blocks_.end(),
                     [](const DeviceDataBlock* a, const DeviceDataBlock* b) { return a->start < b->start; });
}

}  // namespace vms_common::kova_storage
