// Still images (signal images) kept beside a device's recording: JPEG files in one folder per UTC day,
// each named by a generated 32-character id, listed in "images.index" so that they are found again after
// a restart; the 32 most recently added images stay in memory.
//
//   "images.index" (little-endian, each item behind a one-byte tag):
//     header  0E | member count 1 (uint32) | 0C | length L (uint32) | version text "1.0"     (10 + L bytes)
//     record  0E | member count 3 (uint32) | 06 | kind (int32) | 07 | time (int64, Unix ms) |
//             0D | length 32 (uint32) | id (32 bytes)                                         (56 bytes)
//
//   SignalImageStore store(root);
//   SignalImageResult r = store.add({kind, unixMs, jpegBytes, tag});   // r.status 0, r.id
//   std::vector<uint8_t> bytes;
//   store.find(r.id, bytes);
//
// Records are appended; a removal rewrites the index whole through a temporary file. The index is outside
// input when a store is copied around: it is read up to its first entry that does not fit the file. The
// store may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kova {
class TDateTime;
}

namespace vms_common::signal_image {

class IFileSystemHandler;

struct SignalImageRecord {
    int32_t kind = 0;
    int64_t time = 0;  // milliseconds since 1970-01-01 00:00 UTC
    char id[32] = {};
};

struct SignalImageRequest {
    int32_t kind = 0;
    int64_t time = 0;  // milliseconds since 1970-01-01 00:00 UTC
    std::vector<uint8_t> jpeg;
    uint64_t tag = 0;  // the caller's, handed back in the result
};

struct SignalImageResult {
    std::string id;
    uint64_t tag = 0;
    // 0 stored; -1 time before the first recording or in the future; -2 no store or the write failed.
    int32_t status = 0;
};

// Folder (root / the UTC day "%Y-%m-%d") and file (folder / id ".jpg") of a record.
struct SignalImagePaths {
    SignalImagePaths(const std::filesystem::path& root, const SignalImageRecord& record);
    std::filesystem::path folder;
    std::filesystem::path file;
};

// The index file: read at opening, appended to, rewritten whole.
class SignalImageIndexFile {
public:
    static constexpr int32_t kRecordSize = 56;

    explicit SignalImageIndexFile(std::filesystem::path path);
    ~SignalImageIndexFile();
    SignalImageIndexFile(const SignalImageIndexFile&) = delete;
    SignalImageIndexFile& operator=(const SignalImageIndexFile&) = delete;

    // Reads the records of an existing file, or writes a new header (creating the folder of a missing
    // file). False when the index cannot be used (it then lists nothing).
    bool open(IFileSystemHandler& handler, std::vector<SignalImageRecord>& records);
    bool append(const SignalImageRecord& record);
    bool rewrite(const std::vector<SignalImageRecord>& records);

    const std::filesystem::path& path() const { return path_; }
    const std::string& version() const { return version_; }
    // The index as bytes (for tests): the header and the records.
    std::string bytesOf(const std::vector<SignalImageRecord>& records) const;
    // Parses index bytes: the version text and the records up to the first that does not fit. True when
    // the whole text was read.
    static bool parse(const std::string& bytes, std::string& version, std::vector<SignalImageRecord>& records);

private:
    bool openForAppending();

    std::filesystem::path path_;
    int fd_ = -1;
    int64_t size_ = 0;
    std::string version_ = "1.0";
};

// The records of a store and their file.
struct SignalImageIndex {
    explicit SignalImageIndex(const std::filesystem::path& storeRoot);
    std::filesystem::path root;
    std::vector<SignalImageRecord> records;
    SignalImageIndexFile file;
};

class SignalImageStore {
public:
    static constexpr size_t kCacheSize = 32;

    // Opens (or creates) root / "images.index".
    explicit SignalImageStore(const std::filesystem::path& root);
    // With another file-system handler (tests).
    SignalImageStore(const std::filesystem::path& root, std::unique_ptr<IFileSystemHandler> handler);
    ~SignalImageStore();
    SignalImageStore(const SignalImageStore&) = delete;
    SignalImageStore& operator=(const SignalImageStore&) = delete;

    SignalImageResult add(const SignalImageRequest& request);
    bool find(const std::string& id, std::vector<uint8_t>& bytes);
    void remove(const std::string& id);
    // Removes the images whose time lies between the two (both included).
    void removeRange(const kova::TDateTime& from, const kova::TDateTime& to);

    const std::filesystem::path& root() const { return root_; }
    std::vector<SignalImageRecord> records() const;
    size_t cachedCount() const;
    bool cached(const std::string& id) const;
    // The 32-byte key of an id text: its characters zero-filled; 32 zeros for an empty or longer text.
    static std::string idKey(const std::string& id);

private:
    struct CachedImage {
        std::string key;
        std::vector<uint8_t> bytes;
    };

    std::unique_ptr<IFileSystemHandler> handler_;
    // Guards everything below.
    mutable std::shared_mutex lock_;
    std::filesystem::path root_;
    SignalImageIndex index_;
    // Oldest first.
    std::vector<CachedImage> cache_;
};

}  // namespace vms_common::signal_image
