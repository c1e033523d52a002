// Reader of a block stream's index file: after an optional 8-byte header ("KOVA" and a 32-bit version),
// one 20-byte entry per frame, little-endian: time (double day count), offset of the frame's record in
// the data file (int64), payload size (int32). A file without the magic is version 1 with entries from
// offset 0.
//
//   DeviceDataIndexFile index;
//   int32_t n = index.open(blockPath + ".Video.index");
//   int32_t i = index.lowerBound(t);              // first entry with time >= t, n when none
//   if (i < n) read(index.offset(i), index.size(i));
//
// Entries are read in pages of 50,000 (1,000,000 bytes); the two pages used last stay cached, so a
// search touches one page, consecutive look-ups near each other cost no read, and neither do look-ups
// that alternate across one page boundary (an hour of video at 25 frames a second spans two pages). An
// index file is read by one thread at a time. Its entry count is fixed when it is opened.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::kova_storage {

class DeviceDataIndexFile {
public:
    // An index of more entries than a block can hold (some 50 million frames) is none this system wrote.
    static constexpr int64_t kMaxFileSize = int64_t{1} << 30;
    static constexpr int32_t kEntrySize = 20;
    static constexpr int32_t kPageEntries = 50000;
    static constexpr int32_t kPageBytes = kEntrySize * kPageEntries;

    DeviceDataIndexFile() = default;
    ~DeviceDataIndexFile();
    DeviceDataIndexFile(const DeviceDataIndexFile&) = delete;
    DeviceDataIndexFile& operator=(const DeviceDataIndexFile&) = delete;

    // Closes a file that is open, opens the path read-only and answers the entry count (0 when it cannot
    // be opened). The file may come with a received bundle: it opens only when it is a regular file of at
    // most kMaxFileSize bytes itself, never through a link, and a named pipe in its place is not waited on.
    int32_t open(const std::string& path);
    // Why the last open failed (an errno value: ELOOP a link, EINVAL not a regular file, EFBIG too large);
    // 0 after one that succeeded.
    int openError() const { return openError_; }
    void close();

    // 0 for an index outside the entries.
    double time(int32_t i);
    // -1 for an index outside the entries.
    int64_t offset(int32_t i);
    // -1 as well for an offset no record can start at (a damaged entry near the 64-bit limit).
    int64_t payloadOffset(int32_t i)
    {
        const int64_t at = offset(i);
        return at < 0 || at > INT64_MAX - 12 ? -1 : at + 12;
    }
    int32_t size(int32_t i);
    // Time of the last entry, read directly; 0 without entries.
    double lastTime();
    // The file's present size differs from its size at opening.
    bool hasGrown() const;

    // Binary searches over the entries [from, to) (to < 0: the count). They rely on times that do not
    // decrease; over other files they still end, with some entry of the range.
    // First entry with time >= t, `to` when none.
    int32_t lowerBound(double t, int32_t from = 0, int32_t to = -1);
    // First entry with time > t, `to` when none.
    int32_t upperBound(double t, int32_t from = 0, int32_t to = -1);

    int32_t count() const { return count_; }
    int32_t version() const { return version_; }
    int32_t headerSize() const { return headerSize_; }
    bool isOpen() const { return fd_ >= 0; }
    // Pages read since construction (for tests and benchmarks).
    uint64_t pageReads() const { return pageReads_; }

private:
    struct Page {
        std::unique_ptr<char[]> bytes;
        int32_t number = -1;
        int32_t fill = 0;
        int32_t capacity = 0;
        uint64_t lastUse = 0;
    };
    static constexpr int kCachedPages = 2;

    // The entry's 20 bytes, or null when it is outside the entries or could not be read.
    const char* entry(int32_t i);
    // The cached page `page`, read into the least recently used slot when missing; null past the file.
    Page* loadPage(int32_t page);
    bool isCached(int32_t page) const;
    // The time of entry i without loading its page when that page is not cached.
    double probeTime(int32_t i);
    template <typename Less>
    int32_t search(double t, int32_t from, int32_t to, Less before);

    int32_t count_ = 0;
    int32_t headerSize_ = 0;
    int fd_ = -1;
    int openError_ = 0;
    int64_t fileSize_ = 0;
    int32_t version_ = 1;
    Page pages_[kCachedPages];
    uint64_t useCount_ = 0;
    uint64_t pageReads_ = 0;
};

}  // namespace vms_common::kova_storage
