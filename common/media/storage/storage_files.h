// The data files of recording blocks as the block reader sees them: a read-only file with a position,
// read through a cache window (TCachedFile), or a whole encrypted data file decrypted once and served
// from memory (EncryptedFile, for the "Blur" stream of exported bundles).
//
//   TCachedFile file;
//   file.setCacheSize(1 << 20);
//   if (file.open(path) && file.seek(offset, 0) == offset && file.read(header, 12) == 12) { ... }
//
// Reads answer the bytes copied and seeks -1 on failure; nothing logs. A file object belongs to one
// reader and is used by one thread at a time. A block may come with a received bundle: a file opens only
// when it is a regular file of at most kMaxDataFileSize bytes itself, never through a link, and a named
// pipe in its place is not waited on.
#pragma once

#include "common/base/streams/memory_stream.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_storage {

class IStorageFile {
public:
    // Blocks end at some 100 MiB: a data file far larger is none this system wrote.
    static constexpr int64_t kMaxDataFileSize = int64_t{16} << 30;

    virtual ~IStorageFile() = default;
    // Closes a file that is open and opens the path read-only.
    virtual bool open(const std::string& path) = 0;
    // Copies up to length bytes from the position and moves past them; the count copied.
    virtual uint32_t read(void* buffer, uint32_t length) = 0;
    // Origin 0 from the start, 1 from the current position, 2 from the end. The new position, or -1.
    virtual int64_t seek(int64_t position, int origin) = 0;
    virtual void close() = 0;
    virtual void setCacheSize(int64_t bytes) = 0;
    virtual bool isOpen() const = 0;
    // Bytes a reader may find in the file: its size at opening (the plain size once an encrypted file is
    // loaded); 0 when closed.
    virtual int64_t fileSize() const = 0;
};

// A read-only file read through one window of the cache size. Small reads are served from the window;
// a read past it refills the window at the position, and a backward seek out of it places the new window
// so that three quarters of it lie before the target, so that reading backwards stays in one window.
class TCachedFile : public IStorageFile {
public:
    TCachedFile() = default;
    ~TCachedFile() override;
    TCachedFile(const TCachedFile&) = delete;
    TCachedFile& operator=(const TCachedFile&) = delete;

    // False without opening when the cache size is 0.
    bool open(const std::string& path) override;
    uint32_t read(void* buffer, uint32_t length) override;
    int64_t seek(int64_t position, int origin) override;
    // Keeps the cache.
    void close() override;
    // A new size empties the window.
    void setCacheSize(int64_t bytes) override;
    bool isOpen() const override { return fd_ >= 0; }
    int64_t fileSize() const override { return fileSize_; }

    void resetWindow();
    int64_t cacheSize() const { return static_cast<int64_t>(cache_.size()); }
    int64_t windowStart() const { return windowStart_; }
    int64_t position() const { return position_; }
    // Reads of the file into the window since construction (for tests and benchmarks).
    uint64_t fillCount() const { return fillCount_; }

private:
    void fill();

    int fd_ = -1;
    TRyxMemoryStream cache_;
    int64_t windowStart_ = 0;
    int32_t windowPosition_ = 0;
    int32_t windowFill_ = 0;
    int64_t fileSize_ = 0;
    int64_t position_ = 0;
    std::string path_;
    uint64_t fillCount_ = 0;
};

// An encrypted data file: the 8-byte header of the file followed by the decryption of the rest, loaded on
// the first read, so that the offsets of the plain index address the content directly. The rest must be
// in the encrypted stored form of the installation's site keys; anything else (plain data, other keys,
// a damaged file) yields no content and every read answers 0.
class EncryptedFile : public IStorageFile {
public:
    // Data files of larger size are not loaded (blocks are some 100 MiB at most).
    static constexpr int64_t kMaxFileSize = int64_t{1} << 30;

    EncryptedFile() = default;
    ~EncryptedFile() override;
    EncryptedFile(const EncryptedFile&) = delete;
    EncryptedFile& operator=(const EncryptedFile&) = delete;

    bool open(const std::string& path) override;
    uint32_t read(void* buffer, uint32_t length) override;
    int64_t seek(int64_t position, int origin) override;
    void close() override;
    // The content is the whole decrypted file, not a window: nothing to size.
    void setCacheSize(int64_t bytes) override {}
    bool isOpen() const override { return fd_ >= 0; }
    int64_t fileSize() const override;
    void rewind() { position_ = 0; }

private:
    void load();

    int fd_ = -1;
    TRyxMemoryStream content_;
    bool loaded_ = false;
    int64_t fileSize_ = 0;
    int64_t position_ = 0;
    std::string path_;
};

}  // namespace vms_common::kova_storage
