/*
 * Keeps each image as a JPEG file, a record in the index and, for recent ones, a copy in memory.
 * Adding goes file, index, record list, memory, and takes the file away again when the index
 * refuses the record; lookups try memory before the record list; removals delete the file, then
 * rewrite the index from the shortened list. One shared mutex covers all of it: changes hold it
 * exclusively, lookups share it. The index file class has no lock of its own and relies on the
 * store's.
 */
#include "common/media/storage/signal_image_store.h"

#include "common/media/storage/signal_image_files.h"
#include "common/platform/platform_files.h"
#include "common/system/datetime/date_time.h"
#include "common/system/os/os_utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace vms_common::signal_image {

namespace fs = std::filesystem;

namespace {

// A version text longer than this is not one this system wrote.
constexpr uint32_t kImageIndexMaxVersionLength = 256;

void imageIndexPut8(std::string& out, uint8_t value)
{
    out.push_back(static_cast<char>(value));
}

// Copies the value in the machine's own byte order, which gives the little-endian format on a
// little-endian machine; the width in the file is that of T, so callers name the type.
template <typename T>
void imageIndexPut(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// With version "1.0" the header takes 1 + 4 + 1 + 4 + 3 = 13 bytes, so the first record starts at
// offset 13 and the second at 13 + 56 = 69.
void imageIndexHeader(std::string& out, const std::string& version)
{
    imageIndexPut8(out, 14);
    imageIndexPut<uint32_t>(out, 1);
    imageIndexPut8(out, 12);
    imageIndexPut<uint32_t>(out, static_cast<uint32_t>(version.size()));
    out += version;
}

void imageIndexRecord(std::string& out, const SignalImageRecord& record)
{
    imageIndexPut8(out, 14);
    imageIndexPut<uint32_t>(out, 3);
    imageIndexPut8(out, 6);
    imageIndexPut<int32_t>(out, record.kind);
    imageIndexPut8(out, 7);
    imageIndexPut<int64_t>(out, record.time);
    imageIndexPut8(out, 13);
    imageIndexPut<uint32_t>(out, 32);
    out.append(record.id, 32);
}

// Reads fixed-size values from a byte string; every read stays inside it.
class ImageIndexReader {
public:
    explicit ImageIndexReader(const std::string& bytes) : bytes_(bytes) {}
    template <typename T>
    bool get(T& value)
    {
        // at_ never passes the size, so the subtraction cannot wrap. With 2 bytes left, a 4-byte
        // read fails and at_ stays where it was.
        if (bytes_.size() - at_ < sizeof(T)) {
            return false;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    bool text(size_t length, std::string& value)
    {
        if (bytes_.size() - at_ < length) {
            return false;
        }
        value.assign(bytes_, at_, length);
        at_ += length;
        return true;
    }
    size_t at() const { return at_; }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// On false the reader may stand inside the record and some fields may be filled, so the caller
// must drop the record and stop reading.
bool imageIndexReadRecord(ImageIndexReader& reader, SignalImageRecord& record)
{
    uint8_t tag = 0;
    uint32_t members = 0;
    uint32_t length = 0;
    std::string id;
    if (!reader.get(tag) || !reader.get(members) || members != 3) {
        return false;
    }
    if (!reader.get(tag) || !reader.get(record.kind) || !reader.get(tag) || !reader.get(record.time) ||
        !reader.get(tag) || !reader.get(length) || length != 32 || !reader.text(32, id)) {
        return false;
    }
    std::memcpy(record.id, id.data(), 32);
    return true;
}

}  // namespace

// file is built from folder, which works because folder is declared first. A 32-character id fills
// its array without a terminator, hence strnlen. A time of 86399999 gives the folder "1970-01-01",
// 86400000 gives "1970-01-02".
SignalImagePaths::SignalImagePaths(const fs::path& root, const SignalImageRecord& record)
    : folder(root / kova::formatUnixMsUtc(record.time, "%Y-%m-%d")),
      file(folder / (std::string(record.id, strnlen(record.id, sizeof(record.id))) + ".jpg"))
{
}

// ---- SignalImageIndexFile ----------------------------------------------------------------------------------------

SignalImageIndexFile::SignalImageIndexFile(fs::path path) : path_(std::move(path))
{
}

SignalImageIndexFile::~SignalImageIndexFile()
{
    if (fd_ >= 0) {
        vexor::platform::closeFile(fd_);
    }
}

// Uses the version held by the object, so one read from an existing file survives a rewrite.
std::string SignalImageIndexFile::bytesOf(const std::vector<SignalImageRecord>& records) const
{
    std::string out;
    imageIndexHeader(out, version_);
    for (const SignalImageRecord& record : records) {
        imageIndexRecord(out, record);
    }
    return out;
}

// Records are added to the list as they are read and stay there on false. With a 13-byte header,
// 100 bytes give one record ending at 69; the 31 bytes left are too few for another, so the result
// is false with that one record kept.
bool SignalImageIndexFile::parse(const std::string& bytes, std::string& version,
                                 std::vector<SignalImageRecord>& records)
{
    ImageIndexReader reader(bytes);
    uint8_t tag = 0;
    uint32_t members = 0;
    uint32_t length = 0;
    std::string text;
    if (!reader.get(tag) || !reader.get(members) || !reader.get(tag) || !reader.get(length) ||
        length > kImageIndexMaxVersionLength || !reader.text(length, text)) {
        return false;
    }
    if (members == 1) {
        version = text;
    }
    while (reader.at() < bytes.size()) {
        SignalImageRecord record;
        if (!imageIndexReadRecord(reader, record)) {
            return false;
        }
        records.push_back(record);
    }
    return true;
}

// Opens the descriptor on demand, as rewrite closes it, and does nothing while one is open. The
// size taken here is the length append cuts back to after a failed write.
bool SignalImageIndexFile::openForAppending()
{
    if (fd_ >= 0) {
        return true;
    }
    const int fd = vexor::platform::openFile(path_.string(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    size_ = fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    fd_ = fd;
    return true;
}

bool SignalImageIndexFile::open(IFileSystemHandler& handler, std::vector<SignalImageRecord>& records)
{
    std::error_code error;
    if (!fs::exists(path_, error)) {
        handler.createDirectories(path_.parent_path());
        return rewrite(records) && openForAppending();
    }
    std::string bytes;
    const int fd = vexor::platform::openFile(path_.string(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    const int rc = vexor::platform::readToEnd(fd, bytes);
    vexor::platform::closeFile(fd);
    if (rc != 0) {
        return false;
    }
    std::vector<SignalImageRecord> read;
    const bool whole = parse(bytes, version_, read);
    records.insert(records.end(), read.begin(), read.end());
    // A damaged tail (an interrupted append, a foreign file) would hide every record appended behind it:
    // the readable part is written again first.
    if (!whole && !rewrite(records)) {
        return false;
    }
    return openForAppending();
}

bool SignalImageIndexFile::append(const SignalImageRecord& record)
{
    if (!openForAppending()) {
        return false;
    }
    std::string bytes;
    imageIndexRecord(bytes, record);
    if (vexor::platform::writeAll(fd_, bytes.data(), bytes.size()) != 0) {
        // What arrived of it goes again, so that later records stay readable.
        (void)ftruncate(fd_, static_cast<off_t>(size_));
        return false;
    }
    // Counts only whole records, so a later failed append cuts back to the end of the last good
    // one.
    size_ += static_cast<int64_t>(bytes.size());
    return true;
}

// The save puts a new file under the name, so an open descriptor would go on appending to the old
// one. It is closed first, and the next append opens the new file and takes its size.
bool SignalImageIndexFile::rewrite(const std::vector<SignalImageRecord>& records)
{
    if (fd_ >= 0) {
        vexor::platform::closeFile(fd_);
        fd_ = -1;
    }
    return vexor::platform::saveFileAtomically(path_.string(), bytesOf(records), 0644) == 0;
}

// ---- SignalImageStore -----------------------------------------------------------------------------------------

SignalImageIndex::SignalImageIndex(const fs::path& storeRoot) : root(storeRoot), file(storeRoot / "images.index")
{
}

SignalImageStore::SignalImageStore(const fs::path& root)
    : SignalImageStore(root, std::make_unique<DefaultFileSystemHandler>())
{
}

SignalImageStore::SignalImageStore(const fs::path& root, std::unique_ptr<IFileSystemHandler> handler)
    : handler_(std::move(handler)), root_(root), index_(root)
{
    // A failed opening is not reported to the caller; the store starts with an empty list.
    if (!index_.file.open(*handler_, index_.records)) {
        index_.records.clear();
    }
}

SignalImageStore::~SignalImageStore() = default;

// A fixed 32 bytes lets keys be compared with record ids by memcmp without reading past the end:
// "ab" becomes two characters and 30 zeros.
std::string SignalImageStore::idKey(const std::string& id)
{
    std::string key(32, '\0');
    if (!id.empty() && id.size() <= 32) {
        std::memcpy(key.data(), id.data(), id.size());
    }
    return key;
}

SignalImageResult SignalImageStore::add(const SignalImageRequest& request)
{
    std::unique_lock<std::shared_mutex> writer(lock_);
    const std::string id = kova::createUuid();
    SignalImageRecord record;
    record.kind = request.kind;
    record.time = request.time;
    const std::string key = idKey(id);
    std::memcpy(record.id, key.data(), 32);
    const SignalImagePaths paths(root_, record);
    if (!handler_->createDirectories(paths.folder) || !handler_->writeFile(paths.file, request.jpeg)) {
        return {id, request.tag, -2};
    }
    // An image that is not indexed would never be found again: it is not kept.
    if (!index_.file.append(record)) {
        handler_->removeFile(paths.file);
        return {id, request.tag, -2};
    }
    index_.records.push_back(record);
    cache_.push_back({key, request.jpeg});
    // The 33rd image pushes out the first, leaving 32.
    if (cache_.size() > kCacheSize) {
        cache_.erase(cache_.begin());
    }
    return {id, request.tag, 0};
}

// A hit in memory does not make an image younger, and one read from disk is not put into memory,
// since changing the cache would need the exclusive lock. The shared lock is held during the disk
// read so that no removal takes the file away meanwhile.
bool SignalImageStore::find(const std::string& id, std::vector<uint8_t>& bytes)
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    const std::string key = idKey(id);
    for (const CachedImage& image : cache_) {
        if (image.key == key) {
            bytes = image.bytes;
            return true;
        }
    }
    for (const SignalImageRecord& record : index_.records) {
        if (std::memcmp(record.id, key.data(), 32) == 0) {
            return handler_->readFile(SignalImagePaths(root_, record).file, bytes);
        }
    }
    return false;
}

void SignalImageStore::remove(const std::string& id)
{
    std::unique_lock<std::shared_mutex> writer(lock_);
    const std::string key = idKey(id);
    auto& records = index_.records;
    const auto it = std::find_if(records.begin(), records.end(), [&key](const SignalImageRecord& record) {
        return std::memcmp(record.id, key.data(), 32) == 0;
    });
    if (it != records.end()) {
        handler_->removeFile(SignalImagePaths(root_, *it).file);
        records.erase(it);
        index_.file.rewrite(records);
    }
    cache_.erase(
        std::remove_if(cache_.begin(), cache_.end(), [&key](const CachedImage& image) { return image.key == key; }),
        cache_.end());
}

// Collects the matches under the shared lock and then takes the exclusive one, since a
// shared_mutex cannot be upgraded. Between the two locks other threads may add or remove; the
// second half goes by the collected ids, so an image added meanwhile stays even if its time is in
// the range.
void SignalImageStore::removeRange(const kova::TDateTime& from, const kova::TDateTime& to)
{
    const int64_t first = kova::dateTimeToUnixMs(from.value());
    const int64_t last = kova::dateTimeToUnixMs(to.value());
    std::vector<SignalImageRecord> found;
    {
        std::shared_lock<std::shared_mutex> reader(lock_);
        for (const SignalImageRecord& record : index_.records) {
            if (record.time >= first && record.time <= last) {
                found.push_back(record);
            }
        }
    }
    if (found.empty()) {
        return;
    }
    std::unique_lock<std::shared_mutex> writer(lock_);
    auto listed = [&found](const char* id) {
        return std::any_of(found.begin(), found.end(),
                           [id](const SignalImageRecord& record) { return std::memcmp(record.id, id, 32) == 0; });
    };
    // An image that another thread removed meanwhile does no harm here: removing a missing file
    // does nothing.
    for (const SignalImageRecord& record : found) {
        handler_->removeFile(SignalImagePaths(root_, record).file);
    }
    auto& records = index_.records;
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&listed](const SignalImageRecord& record) { return listed(record.id); }),
                  records.end());
    index_.file.rewrite(records);
    cache_.erase(std::remove_if(cache_.begin(), cache_.end(),
                                [&listed](const CachedImage& image) { return listed(image.key.data()); }),
                 cache_.end());
}

std::vector<SignalImageRecord> SignalImageStore::records() const
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    return index_.records;
}

size_t SignalImageStore::cachedCount() const
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    return cache_.size();
}

// Looks at memory only; false does not mean the store lacks the image.
bool SignalImageStore::cached(const std::string& id) const
{
    std::shared_lock<std::shared_mutex> reader(lock_);
    const std::string key = idKey(id);
    return std::any_of(cache_.begin(), cache_.end(), [&key](const CachedImage& image) { return image.key == key; });
}

}  // namespace vms_common::signal_image
