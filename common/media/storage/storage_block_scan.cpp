// Filling the block list at start-up (from "blocks.index" or by the legacy scan of file names) and the
// import of a recorded directory.
#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/files/file_search.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_files.h"
#include "common/media/storage/storage_index_file.h"
#include "common/platform/platform_files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace vms_common::kova_storage {

namespace {

const char kScanVideoIndexSuffix[] = ".Video.index";
const char kScanVideoDataSuffix[] = ".Video.data";
// "KVR" (3), date digits (8), a dash (1) and time digits down to milliseconds (9) make 21.
constexpr size_t kScanLegacyPrefixLength = 21;

// 0 stays 0, 1 and 65536 both give 65536, and 65537 gives 131072.
int64_t scanRoundedTo64k(int64_t bytes)
{
    return (bytes & 0xFFFF) != 0 ? (bytes & ~int64_t{0xFFFF}) + 0x10000 : bytes;
}

double scanSecondsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
           1e9;
}

// The caller makes sure that text holds from + count characters. value is written only on success,
// and the four digits used at most (9999) fit its 16 bits.
bool scanNumber(const std::string& text, size_t from, size_t count, uint16_t& value)
{
    unsigned result = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        result = result * 10 + static_cast<unsigned>(text[i] - '0');
    }
    value = static_cast<uint16_t>(result);
    return true;
}

// Disk space of the files of a block: every file named by the block path and a suffix, each rounded up
// to 64 KiB.
int64_t scanBlockFileBytes(const std::string& blockPath)
{
    int64_t total = 0;
    kova::TSearchRec rec;
    // The dot in the pattern keeps out files whose names merely begin with the block's name.
    for (int rc = kova::FindFirst(blockPath + ".*", kova::faAnyFile, rec); rc == 0; rc = kova::FindNext(rec)) {
        if (!(rec.attributes & kova::faDirectory)) {
            total += scanRoundedTo64k(rec.size);
        }
    }
    kova::FindClose(rec);
    return total;
}

// The same bytes of two files, compared in chunks.
bool scanSameContent(const std::string& a, const std::string& b)
{
    const int fa = vexor::platform::openFile(a, O_RDONLY);
    const int fb = vexor::platform::openFile(b, O_RDONLY);
    // A file that cannot be opened counts as different, so an import fails rather than trusting a
    // copy it could not read back.
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> bufferA(1 << 20);
    std::vector<char> bufferB(1 << 20);
    while (same) {
        size_t gotA = 0;
        size_t gotB = 0;
        // The lengths are compared before the bytes, so memcmp covers only what both reads
        // delivered.
        if (vexor::platform::readAll(fa, bufferA.data(), bufferA.size(), &gotA) != 0 ||
            vexor::platform::readAll(fb, bufferB.data(), bufferB.size(), &gotB) != 0 || gotA != gotB ||
            std::memcmp(bufferA.data(), bufferB.data(), gotA) != 0) {
            // A short chunk, equal in both files, is the end. A file of exactly 3 MiB takes a
            // fourth round that reads 0 bytes.
            same = false;
        } else if (gotA < bufferA.size()) {
            break;
        }
    }
    if (fa >= 0) {
        vexor::platform::closeFile(fa);
    }
    if (fb >= 0) {
        vexor::platform::closeFile(fb);
    }
    return same;
}

}  // namespace

// Takes the whole file name: the 21 characters alone are refused as too short. Digits are checked
// but not their ranges, so month 13 passes here; scanLegacyFiles tests the resulting time. On
// failure name may be partly filled.
bool DeviceDataBlockList::parseLegacyBlockName(const std::string& text, LegacyName& name)
{
    if (text.size() <= kScanLegacyPrefixLength || text.compare(0, 3, "KVR") != 0) {
        return false;
    }
    // Every number place must be a digit: the name becomes part of a path.
    return scanNumber(text, 3, 4, name.year) && scanNumber(text, 7, 2, name.month) &&
           scanNumber(text, 9, 2, name.day) && text[11] == '-' && scanNumber(text, 12, 2, name.hour) &&
           scanNumber(text, 14, 2, name.minute) && scanNumber(text, 16, 2, name.second) &&
           scanNumber(text, 18, 3, name.millisecond);
}

// Sums the files of one block. results must be sorted by name, so that these files are neighbours:
// from i it goes back to the first and then adds forward. With i = 5 and the block at 3 to 5,
// sizes 1, 70000 and 100 give 65536 + 131072 + 65536 = 262144.
int64_t DeviceDataBlockList::legacyBlockBytes(const std::string& prefix, const std::vector<BlockSearchResult>& results,
                                              size_t i)
{
    size_t first = i;
    while (first > 0 && results[first - 1].name.find(prefix) != std::string::npos) {
        --first;
    }
    int64_t total = 0;
    for (size_t k = first; k < results.size() && results[k].name.find(prefix) != std::string::npos; ++k) {
        total += scanRoundedTo64k(results[k].size);
    }
    return total;
}

// Adds one block for each video index file found in one folder. subdirectory is empty or ends in a
// slash, as it is put straight in front of file names and becomes part of the block name.
void DeviceDataBlockList::scanLegacyFiles(const Directory& directory, const std::string& subdirectory,
                                          uint64_t directoryIndex,
                                          std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete)
{
    std::vector<BlockSearchResult> results;
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(directory.path + subdirectory + "*.*", kova::faAnyFile, rec); rc == 0;
         rc = kova::FindNext(rec)) {
        if (rec.attributes == kova::faDirectory) {
            continue;
        }
        results.push_back({rec.size, rec.name});
    }
    kova::FindClose(rec);
    // legacyBlockBytes depends on this order.
    std::sort(results.begin(), results.end(),
              [](const BlockSearchResult& a, const BlockSearchResult& b) { return a.name < b.name; });

    // Taken only after the folder has been read, so others do not wait for the disk listing.
    kova::TWriteLocker writer(lock());
    // sizeof counts the closing zero, hence the - 1. The suffix has 12 characters, so only names
    // of 21 + 12 = 33 can match, which gives one hit per block however many streams it has.
    const size_t suffixLength = sizeof(kScanVideoIndexSuffix) - 1;
    for (size_t i = 0; i < results.size(); ++i) {
        const std::string& fileName = results[i].name;
        if (fileName.size() != kScanLegacyPrefixLength + suffixLength ||
            fileName.compare(kScanLegacyPrefixLength, suffixLength, kScanVideoIndexSuffix) != 0) {
            continue;
        }
        const std::string prefix = fileName.substr(0, kScanLegacyPrefixLength);
        const std::string blockName = subdirectory + prefix;
        LegacyName parsed;
        if (!parseLegacyBlockName(fileName, parsed) || !isValidBlockName(blockName)) {
            continue;
        }
        // An empty video index means no frames. The block is skipped in any case, but its files
        // are deleted only where the caller allows it.
        if (results[i].size == 0) {
            if (mayDelete) {
                deleteFiles(directory.path + blockName);
            }
            continue;
        }
        kova::TDateTime start;
        start.encodeDateTime(parsed.year, parsed.month, parsed.day, parsed.hour, parsed.minute, parsed.second,
                             parsed.millisecond);
        if (start.value() <= 0.0) {
            continue;
        }
        // End and frame count are not read here; refreshNewestBlock later fills them in for the
        // newest block only. The id is given when the block joins the list.
        auto block = std::make_unique<DeviceDataBlock>();
        block->start = start.value();
        block->bytes = legacyBlockBytes(prefix, results, i);
        block->setPath(directory.path, blockName);
        block->directoryIndex = directoryIndex;
        blocks.push_back(std::move(block));
    }
}

// Reads the files lying directly in the directory first, then those in its day folders. Blocks are
// appended folder by folder, so the result is not in time order.
void DeviceDataBlockList::legacyScan(const Directory& directory, uint64_t directoryIndex,
                                     std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete)
{
    const auto started = std::chrono::steady_clock::now();
    scanLegacyFiles(directory, "", directoryIndex, blocks, mayDelete);
    std::vector<std::string> days;
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(directory.path + "????"
                                                   "-??"
                                                   "-??",
                                  kova::faDirectory, rec);
         rc == 0; rc = kova::FindNext(rec)) {
        if (rec.attributes & kova::faDirectory) {
            days.push_back(rec.name);
        }
    }
    kova::FindClose(rec);
    // The day names are gathered first, so this search is closed before scanLegacyFiles starts its
    // own.
    for (const std::string& day : days) {
        scanLegacyFiles(directory, day + "/", directoryIndex, blocks, mayDelete);
    }
    log("%s contains %zu blocks (read time: %f s)", directory.path.c_str(), blocks.size(), scanSecondsSince(started));
}

// Makes sure that the newest block has video and true values. It takes the block with the latest
// start; if that holds no video, it is dropped and the next newest is tried, until one passes or
// the list is empty. Older blocks are not opened.
void DeviceDataBlockList::refreshNewestBlock(std::vector<std::unique_ptr<DeviceDataBlock>>& blocks, bool mayDelete)
{
    while (!blocks.empty()) {
        // The blocks need not be sorted yet, so the newest is searched for in each round.
        auto newest = std::max_element(blocks.begin(), blocks.end(),
                                       [](const std::unique_ptr<DeviceDataBlock>& a,
                                          const std::unique_ptr<DeviceDataBlock>& b) { return a->start < b->start; });
        DeviceDataBlock& block = **newest;
        DeviceDataIndexFile index;
        int32_t count = index.open(block.path + kScanVideoIndexSuffix);
        if (count > 0 && readOnly_) {
            // A received bundle: a video whose data is a named pipe, a link or far too large is none.
            const int data =
                vexor::platform::openReceivedFile(block.path + kScanVideoDataSuffix, IStorageFile::kMaxDataFileSize);
            if (data >= 0) {
                vexor::platform::closeFile(data);
            } else if (data != -ENOENT) {
                noteRefusal(block.path + kScanVideoDataSuffix, -data);
                count = 0;
            }
        }
        if (count > 0) {
            // Its record may be older than its last flush.
            block.end.store(index.lastTime(), std::memory_order_relaxed);
            block.frameCount.store(count, std::memory_order_relaxed);
            // The size is taken from the files too, so all three values describe the same state of
            // the disk.
            block.bytes = scanBlockFileBytes(block.path);
            return;
        }
        // Read before close() ends the use of the index. A missing file is an ordinary empty
        // block; other errors are also noted as refusals.
        const int refused = index.openError();
        index.close();
        if (refused != 0 && refused != ENOENT) {
            noteRefusal(block.path + kScanVideoIndexSuffix, refused);
        }
        log("%s %s holds no video, not listed", "scanDirectories", block.path.c_str());
        if (mayDelete) {
            deleteFiles(block.path);
        }
        // Comes last because block refers to the object that this destroys.
        blocks.erase(newest);
    }
}

// Fills the list directory by directory, from the index file or by the legacy scan, and sorts it
// once all are in. With no directories there is only the sort.
void DeviceDataBlockList::scanDirectories(bool forceLegacy, bool saveAfterLegacyScan)
{
    if (directories_.empty()) {
        kova::TWriteLocker writer(lock());
        sortBlocks();
        return;
    }
    bool legacyScanned = false;
    bool dropped = false;
    for (size_t i = 0; i < directories_.size(); ++i) {
        Directory& directory = *directories_[i];
        std::vector<std::unique_ptr<DeviceDataBlock>> found;
        if (forceLegacy) {
            log("%s, doing forced legacy scan", "scanDirectories");
            legacyScan(directory, i, found, !readOnly_);
            legacyScanned = true;
        } else if (!loadFromIndexFile(directory, i, found)) {
            log("%s, load from index failed, doing legacy scan", "scanDirectories");
            // A failed load may have left some blocks behind; without this the scan would list
            // them twice.
            found.clear();
            legacyScan(directory, i, found, !readOnly_);
            legacyScanned = true;
        }
        // A smaller count afterwards means that the index on disk still names a dropped block, so
        // it has to be rewritten.
        const size_t before = found.size();
        refreshNewestBlock(found, !readOnly_);
        dropped = dropped || found.size() != before;
        // Held only while this directory's blocks are added; loading and checking run before it.
        // release() passes ownership to blocks_. Ids follow the order of loading, not of time, as
        // the sort comes later.
        kova::TWriteLocker writer(lock());
        for (auto& block : found) {
            block->id = ++idCounter_;
            blocks_.Add(block.release());
        }
    }
    kova::TWriteLocker writer(lock());
    sortBlocks();
    // A legacy scan is saved only on request, a dropped block in every case.
    if ((legacyScanned && saveAfterLegacyScan) || dropped) {
        saveIndexFiles();
    }
}

// Copies every file of the blocks into the first directory, or fails and takes back what it did.
// The caller has checked that directories_ is not empty. The blocks themselves still point at the
// source.
bool DeviceDataBlockList::copyImportedBlocks(const std::vector<std::unique_ptr<DeviceDataBlock>>& blocks,
                                             const std::string& sourceDirectory)
{
    const std::string target = directories_[0]->path;
    std::vector<std::string> copied;
    std::vector<std::string> createdFolders;
    auto undo = [&]() {
        for (const std::string& file : copied) {
            kova::DeleteFile(file);
        }
        // Files go first, as a folder must be empty to be removed, and the folders in reverse
        // order of creation.
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) {
            kova::RemoveDir(*it);
        }
    };
    for (const auto& block : blocks) {
        const std::string blockName = block->nameText();
        const std::string sourceFolder = kova::ExtractFileDir(sourceDirectory + blockName);
        std::string targetFolder = kova::ExtractFileDir(target + blockName);
        if (!kova::DirectoryExists(targetFolder)) {
            int error = 0;
            std::string folder = targetFolder;
            if (!kova::ForceDirectories(folder, error)) {
                log("%s failed, cannot create %s: %s", "insertFromDirectory", targetFolder.c_str(),
                    std::strerror(error));
                undo();
                return false;
            }
            // Only folders that did not exist before are listed, so undo leaves the others alone.
            createdFolders.push_back(targetFolder);
        }
        kova::TSearchRec rec;
        bool ok = true;
        for (int rc = kova::FindFirst(sourceDirectory + blockName + ".*", kova::faAnyFile, rec); rc == 0 && ok;
             rc = kova::FindNext(rec)) {
            if (rec.attributes & kova::faDirectory) {
                continue;
            }
            const std::string from = sourceFolder + "/" + rec.name;
            const std::string to = targetFolder + "/" + rec.name;
            const int error = vexor::platform::copyFile(from, to, false);
            if (error != 0) {
                log("%s failed, cannot copy %s: %s", "insertFromDirectory", from.c_str(), std::strerror(error));
                ok = false;
                break;
            }
            // Listed before the comparison, so that undo also deletes a copy that turns out to
            // differ.
            copied.push_back(to);
            if (!scanSameContent(from, to)) {
                log("%s failed, the copy of %s differs", "insertFromDirectory", from.c_str());
                ok = false;
            }
        }
        kova::FindClose(rec);
        if (!ok) {
            undo();
            return false;
        }
    }
    return true;
}

// Imports a recorded directory as a whole: load, check for overlap, copy, and only then insert, so
// every failure returns before the list has changed.
bool DeviceDataBlockList::insertFromDirectory(const std::string& path)
{
    if (directories_.empty() || readOnly_) {
        return false;
    }
    const char* fn = "insertFromDirectory";
    // The source is only read: neither its index nor its files change.
    Directory source;
    source.path = kova::IncludeTrailingPathDelimiter(path);
    source.readOnly = true;
    std::vector<std::unique_ptr<DeviceDataBlock>> found;
    if (!loadFromIndexFile(source, 0, found)) {
        found.clear();
        // The last argument forbids deleting, so empty blocks in the source are passed over and
        // their files stay.
        legacyScan(source, 0, found, false);
    }
    refreshNewestBlock(found, false);
    // Loading can leave the index file open in source, which is a local object, so the handle is
    // closed here.
    if (source.handle >= 0) {
        vexor::platform::closeFile(source.handle);
        source.handle = -1;
    }
    if (found.empty()) {
        log("%s failed, no data found in path %s", fn, path.c_str());
        return false;
    }
    // From here front() is the earliest block and back() the latest, which the overlap check, the
    // links and the insertion rely on.
    std::stable_sort(found.begin(), found.end(),
                     [](const std::unique_ptr<DeviceDataBlock>& a, const std::unique_ptr<DeviceDataBlock>& b) {
                         return a->start < b->start;
                     });
    // The whole span is tested, gaps included: blocks of 10:00 to 10:10 and 12:00 to 12:10 are
    // checked as 10:00 to 12:10. That way they can go into the list as one unbroken run.
    if (checkOverlap(found.front()->start, found.back()->getEnd())) {
        log("%s failed, overlapping video data in %s", fn, path.c_str());
        return false;
    }
    // Read now because the insertion below empties the pointers in found.
    const kova::TDateTime importedLast = lastImageTime(*found.back());
    // Inserted only once every file is copied and checked.
    if (!copyImportedBlocks(found, source.path)) {
        return false;
    }
    // The files are in place, so the blocks now switch from the source path to the first
    // directory.
    for (auto& block : found) {
        block->setDirectory(directories_[0]->path);
        block->directoryIndex = 0;
    }
    kova::TWriteLocker writer(lock());
    // Finds the first listed block that starts later, which needs a list sorted by start. With
    // starts 10, 20 and 30, an import of 22 and 25 gets position 2 and the list becomes 10, 20,
    // 22, 25, 30. If none starts later, the import goes to the end.
    int insertAt = blocks_.Count();
    for (int i = 0; i < blocks_.Count(); ++i) {
        if (blocks_[i]->start > found.front()->start) {
            insertAt = i;
            break;
        }
    }
    // The first imported block is linked to the last image before it. At position 0 there is no
    // earlier block, and a time of 0.0 leaves the link alone.
    if (insertAt > 0) {
        const kova::TDateTime t = lastImageTime(*blocks_[insertAt - 1]);
        if (t.value() != 0.0) {
            updateLink(*found.front(), t);
        }
    }
    // Counting up keeps the imported blocks in order and leaves at on the first block behind them.
    int at = insertAt;
    for (auto& block : found) {
        block->id = ++idCounter_;
        blocks_.Insert(at++, block.release());
    }
    // That block now follows the import, so its link is set to the last imported image. There is
    // none when the import ends the list.
    if (importedLast.value() != 0.0 && at < blocks_.Count()) {
        updateLink(*blocks_[at], importedLast);
    }
    saveIndexFiles();
    return true;
}

}  // namespace vms_common::kova_storage
