/*
 * Gives random access to the fixed-size entries of an index file and searches them by time.
 * Opening settles the header size and the entry count, from which the place of each entry is
 * computed. Look-ups go through a small page cache that replaces the page unused for longest,
 * while single times can be read straight from the file so that a search does not load pages it
 * only passes over. The cache is changed by look-ups, so even reading methods alter the object.
 */
#include "common/media/storage/storage_index_file.h"

#include "common/platform/platform_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vms_common::kova_storage {

namespace {

constexpr char kIndexFileMagic[4] = {'K', 'O', 'V', 'A'};

// Stores the count of bytes read even when it answers false, so loadPage() can keep the part of a
// page that did come.
bool indexFilePread(int fd, void* buffer, size_t length, int64_t offset, size_t* got)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, static_cast<char*>(buffer) + done, length - done, offset + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    *got = done;
    return done == length;
}

}  // namespace

DeviceDataIndexFile::~DeviceDataIndexFile()
{
    close();
}

int32_t DeviceDataIndexFile::open(const std::string& path)
{
    close();
    int64_t size = 0;
    const int fd = vexor::platform::openReceivedFile(path, kMaxFileSize, &size);
    if (fd < 0) {
        // openReceivedFile reports a failure as a negative errno value.
        openError_ = -fd;
        return 0;
    }
    openError_ = 0;
    fd_ = fd;
    fileSize_ = size;
    headerSize_ = 0;
    version_ = 1;
    int64_t entryBytes = fileSize_;
    // A file too short for a header is taken as version 1; with fewer than 20 bytes it has no
    // entries.
    if (fileSize_ > 7) {
        char header[8];
        size_t got = 0;
        if (indexFilePread(fd_, header, sizeof(header), 0, &got) && std::memcmp(header, kIndexFileMagic, 4) == 0) {
            headerSize_ = 8;
            std::memcpy(&version_, header + 4, 4);
            entryBytes = fileSize_ - 8;
        }
    }
    // Sizes are 32-bit; a larger file is read as far as they reach.
    count_ = static_cast<int32_t>(std::min<int64_t>(entryBytes / kEntrySize, INT32_MAX));
    return count_;
}

void DeviceDataIndexFile::close()
{
    if (fd_ >= 0) {
        vexor::platform::closeFile(fd_);
        fd_ = -1;
    }
    count_ = 0;
    // The page numbers must go, or the next file opened would be answered with entries of this
    // one. The buffers stay allocated for reuse.
    for (Page& page : pages_) {
        page.number = -1;
        page.fill = 0;
    }
}

bool DeviceDataIndexFile::isCached(int32_t page) const
{
    for (const Page& slot : pages_) {
        if (slot.number == page) {
            return true;
        }
    }
    return false;
}

DeviceDataIndexFile::Page* DeviceDataIndexFile::loadPage(int32_t page)
{
    Page* slot = &pages_[0];
    for (Page& candidate : pages_) {
        if (candidate.number == page) {
            candidate.lastUse = ++useCount_;
            return &candidate;
        }
        // With pages 3 and 4 cached and 4 used last, a request for page 5 takes the slot of page
        // 3, and alternating between 4 and 5 then reads nothing.
        if (candidate.lastUse < slot->lastUse) {
            slot = &candidate;
        }
    }
    const int64_t start = headerSize_ + int64_t{kPageBytes} * page;
    const int64_t wanted = std::min<int64_t>(kPageBytes, fileSize_ - start);
    if (wanted <= 0) {
        return nullptr;
    }
    // As big as the entries need: most blocks are far smaller than a page, and a reader is opened for
    // every block played.
    if (slot->capacity < wanted) {
        slot->bytes.reset(new char[static_cast<size_t>(wanted)]);
        slot->capacity = static_cast<int32_t>(wanted);
    }
    ++pageReads_;
    size_t got = 0;
    indexFilePread(fd_, slot->bytes.get(), static_cast<size_t>(wanted), start, &got);
    // A file cut since it was opened: the entries that did not come are treated as missing.
    slot->number = page;
    slot->fill = static_cast<int32_t>(got);
    slot->lastUse = ++useCount_;
    return slot;
}

// The pointer leads into a cached page and holds only until another page load replaces that slot
// or the file is closed, so the callers copy their field out at once. Entry 50,003 is on page 1 at
// byte 60.
const char* DeviceDataIndexFile::entry(int32_t i)
{
    if (i < 0 || i >= count_ || fd_ < 0) {
        return nullptr;
    }
    const int32_t at = (i % kPageEntries) * kEntrySize;
    const Page* page = loadPage(i / kPageEntries);
    if (!page || at + kEntrySize > page->fill) {
        return nullptr;
    }
    return page->bytes.get() + at;
}

double DeviceDataIndexFile::time(int32_t i)
{
    const char* e = entry(i);
    double value = 0.0;
    if (e) {
        // Copied rather than read through a double pointer, because 20-byte entries leave the
        // fields unaligned: entry 1 starts at byte 20.
        std::memcpy(&value, e, 8);
    }
    return value;
}

int64_t DeviceDataIndexFile::offset(int32_t i)
{
    const char* e = entry(i);
    int64_t value = -1;
    if (e) {
        std::memcpy(&value, e + 8, 8);
    }
    return value;
}

int32_t DeviceDataIndexFile::size(int32_t i)
{
    const char* e = entry(i);
    int32_t value = -1;
    if (e) {
        std::memcpy(&value, e + 16, 4);
    }
    return value;
}

double DeviceDataIndexFile::lastTime()
{
    if (count_ <= 0 || fd_ < 0) {
        return 0.0;
    }
    double value = 0.0;
    size_t got = 0;
    if (!indexFilePread(fd_, &value, 8, headerSize_ + int64_t{kEntrySize} * (count_ - 1), &got)) {
        return 0.0;
    }
    return value;
}

// Also true for a file that became shorter. The entry count does not follow the change; that takes
// a new open().
bool DeviceDataIndexFile::hasGrown() const
{
    if (fd_ < 0) {
        return false;
    }
    struct stat st {};
    return fstat(fd_, &st) == 0 && static_cast<int64_t>(st.st_size) != fileSize_;
}

double DeviceDataIndexFile::probeTime(int32_t i)
{
    if (isCached(i / kPageEntries)) {
        return time(i);
    }
    double value = 0.0;
    size_t got = 0;
    if (i >= 0 && i < count_) {
        indexFilePread(fd_, &value, 8, headerSize_ + int64_t{kEntrySize} * i, &got);
    }
    return value;
}

// Both loops keep the answer within [lo, hi]. An empty range reads nothing and gives its start,
// with a negative `from` taken as 0.
template <typename Less>
int32_t DeviceDataIndexFile::search(double t, int32_t from, int32_t to, Less before)
{
    if (to < 0 || to > count_) {
        to = count_;
    }
    int32_t lo = std::max<int32_t>(from, 0);
    int32_t hi = to;
    // First narrow the range to one page by probing page boundaries (8 bytes each), so that only the
    // page of the answer is read.
    while (lo < hi && lo / kPageEntries != (hi - 1) / kPageEntries) {
        const int32_t firstPage = lo / kPageEntries;
        const int32_t lastPage = (hi - 1) / kPageEntries;
        // Rounding up puts mid on a page after that of lo, yet still below hi, so each step
        // shrinks the range. For lo 0 and hi 200,000 the last page is 3 and mid is 100,000.
        const int32_t mid = (firstPage + (lastPage - firstPage + 1) / 2) * kPageEntries;
        if (before(probeTime(mid), t)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (before(time(mid), t)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// With times 1, 2, 2, 3 and t = 2 this gives 1, while upperBound() gives 3.
int32_t DeviceDataIndexFile::lowerBound(double t, int32_t from, int32_t to)
{
    return search(t, from, to, [](double entry, double target) { return entry < target; });
}

int32_t DeviceDataIndexFile::upperBound(double t, int32_t from, int32_t to)
{
    return search(t, from, to, [](double entry, double target) { return entry <= target; });
}

}  // namespace vms_common::kova_storage
