/*
 * Serves the data files of recording blocks as read-only streams with a position. One class keeps
 * a window of the file in memory, and a read or seek either moves inside that window or refills
 * it; the other decrypts the whole file on its first read and then copies from memory. In both, a
 * seek to a negative target parks the position at -1, after which reads give 0 bytes and relative
 * seeks fail until a seek from the start or the end succeeds. The windowed class needs its cache
 * size set before opening.
 */
#include "common/media/storage/storage_files.h"

#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vms_common::kova_storage {

namespace {

constexpr int64_t kStorageFileHeaderSize = 8;

int64_t storageFileSizeOf(int fd)
{
    struct stat st {};
    return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int storageFileOpenReadOnly(const std::string& path)
{
    const int fd = vexor::platform::openReceivedFile(path, IStorageFile::kMaxDataFileSize);
    return fd >= 0 ? fd : -1;
}

// Origin 1 and 2 made absolute; -1 for an unknown origin or an overflow.
int64_t storageFileAbsolute(int64_t position, int origin, int64_t current, int64_t size)
{
    int64_t base = 0;
    if (origin == 1) {
        base = current;
    } else if (origin == 2) {
        base = size;
    } else if (origin != 0) {
        return -1;
    }
    // A base of -1 is the position left by a failed seek. Once the base is not negative, only a
    // positive step can overflow. A negative step may still end below 0, which both seek methods
    // treat as a failure: size 100, origin 2 and position -130 give -30.
    if (base < 0 || (position > 0 && base > INT64_MAX - position)) {
        return -1;
    }
    return base + position;
}

}  // namespace

// ---- TCachedFile ---------------------------------------------------------------------------------------

TCachedFile::~TCachedFile()
{
    close();
}

bool TCachedFile::open(const std::string& path)
{
    path_ = path;
    close();
    // An empty cache could never take a byte in fill(), so every read would end at once. An
    // earlier file is already closed at this point.
    if (cache_.size() == 0) {
        return false;
    }
    fd_ = storageFileOpenReadOnly(path);
    // close() leaves the window as it was; without this, reads could be answered with bytes of the
    // previous file.
    resetWindow();
    position_ = 0;
    fileSize_ = fd_ >= 0 ? std::max<int64_t>(storageFileSizeOf(fd_), 0) : 0;
    return fd_ >= 0;
}

void TCachedFile::close()
{
    if (fd_ >= 0) {
        vexor::platform::closeFile(fd_);
        fd_ = -1;
    }
    fileSize_ = 0;
}

void TCachedFile::setCacheSize(int64_t bytes)
{
    // The window position and fill are 32-bit.
    bytes = std::clamp<int64_t>(bytes, 0, INT32_MAX);
    if (bytes == static_cast<int64_t>(cache_.size())) {
        return;
    }
    cache_.setSize(static_cast<uint64_t>(bytes), false);
    // position_ stays where it is, so the next read finds an empty window and refills it from
    // there.
    resetWindow();
}

void TCachedFile::resetWindow()
{
    windowStart_ = 0;
    windowPosition_ = 0;
    windowFill_ = 0;
}

void TCachedFile::fill()
{
    windowStart_ = position_;
    windowPosition_ = 0;
    windowFill_ = 0;
    if (position_ < 0) {
        return;
    }
    // Bounded by the size at opening: with 2,500 bytes in the file, a cache of 1,000 and position
    // 2,000, 500 are wanted. At the end nothing is wanted and the window stays empty, which read()
    // takes as the end of the data.
    const int64_t wanted = std::min<int64_t>(fileSize_ - position_, static_cast<int64_t>(cache_.size()));
    if (wanted <= 0) {
        return;
    }
    ++fillCount_;
    char* to = cache_.memory();
    int64_t done = 0;
    while (done < wanted) {
        const ssize_t got = pread(fd_, to + done, static_cast<size_t>(wanted - done), position_ + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    // A file cut shorter since it was opened gives an empty window rather than stale bytes.
    windowFill_ = done == wanted ? static_cast<int32_t>(wanted) : 0;
}

uint32_t TCachedFile::read(void* buffer, uint32_t length)
{
    if (fd_ < 0 || length == 0) {
        return 0;
    }
    char* to = static_cast<char*>(buffer);
    uint32_t copied = 0;
    while (copied < length) {
        // While the window holds bytes, position_ equals windowStart_ + windowPosition_, so a
        // used-up window is followed by one starting exactly at the next byte. With a cache of
        // 1,000, a read of 1,500 from the start of a longer file copies 1,000, refills and copies
        // 500.
        if (windowPosition_ >= windowFill_) {
            fill();
            if (windowFill_ == 0) {
                break;
            }
        }
        const uint32_t chunk =
            std::min<uint32_t>(static_cast<uint32_t>(windowFill_ - windowPosition_), length - copied);
        std::memcpy(to + copied, cache_.memory() + windowPosition_, chunk);
        windowPosition_ += static_cast<int32_t>(chunk);
        position_ += chunk;
        copied += chunk;
    }
    return copied;
}

int64_t TCachedFile::seek(int64_t position, int origin)
{
    if (fd_ < 0) {
        return -1;
    }
    const int64_t p = storageFileAbsolute(position, origin, position_, fileSize_);
    if (p == position_ && p >= 0) {
        return p;
    }
    if (p < 0) {
        position_ = -1;
        resetWindow();
        return -1;
    }
    if (p >= windowStart_ && p < windowStart_ + windowFill_) {
        position_ = p;
        windowPosition_ = static_cast<int32_t>(p - windowStart_);
        return p;
    }
    if (position_ >= 0 && p < position_) {
        // Backwards: three quarters of the new window lie before the target.
        position_ = std::max<int64_t>(0, p - static_cast<int64_t>(cache_.size()) / 4 * 3);
        // With a cache of 1,000, a target of 5,000 starts the window at 4,250, so further seeks
        // back as far as 4,250 need no read. A target of 300 starts it at 0.
        fill();
        if (p >= windowStart_ && p < windowStart_ + windowFill_) {
            position_ = p;
            windowPosition_ = static_cast<int32_t>(p - windowStart_);
            return p;
        }
        // Nothing came (the file was cut): stand at the target with an empty window.
        position_ = p;
        windowStart_ = p;
        windowPosition_ = 0;
        windowFill_ = 0;
        return p;
    }
    // Asked afresh, so a file cut since it was opened refuses a target past its new end; a failing
    // fstat gives -1 and refuses too. The end itself is a valid target.
    const int64_t present = storageFileSizeOf(fd_);
    if (p > present) {
        position_ = -1;
        resetWindow();
        return -1;
    }
    position_ = p;
    fill();
    return p;
}

// ---- EncryptedFile -------------------------------------------------------------------------------------

EncryptedFile::~EncryptedFile()
{
    close();
}

bool EncryptedFile::open(const std::string& path)
{
    path_ = path;
    close();
    fd_ = storageFileOpenReadOnly(path);
    fileSize_ = fd_ >= 0 ? std::max<int64_t>(storageFileSizeOf(fd_), 0) : 0;
    position_ = 0;
    return fd_ >= 0;
}

void EncryptedFile::close()
{
    if (fd_ >= 0) {
        vexor::platform::closeFile(fd_);
        fd_ = -1;
    }
    fileSize_ = 0;
    content_.clear();
    loaded_ = false;
}

// Until the first read this is the encrypted size on disk, afterwards the header plus the plain
// bytes, or 0 when loading failed.
int64_t EncryptedFile::fileSize() const
{
    return loaded_ ? static_cast<int64_t>(content_.size()) : fileSize_;
}

void EncryptedFile::load()
{
    // Set before the checks, so a file that cannot be decrypted is tried once per opening and not
    // again on every read.
    loaded_ = true;
    content_.clear();
    if (fileSize_ <= kStorageFileHeaderSize || fileSize_ > kMaxFileSize) {
        return;
    }
    std::string whole(static_cast<size_t>(fileSize_), '\0');
    size_t got = 0;
    if (lseek(fd_, 0, SEEK_SET) != 0 || vexor::platform::readAll(fd_, whole.data(), whole.size(), &got) != 0 ||
        got != whole.size()) {
        return;
    }
    const std::string_view stored = std::string_view(whole).substr(kStorageFileHeaderSize);
    // Only the stored form counts: plain bytes behind an encrypted name are not served as plain data.
    if (!crypto::hasEncryptedPrefix(stored)) {
        return;
    }
    const std::optional<std::string> plain = crypto::tryDecrypt(stored, crypto::KeySet::site);
    if (!plain || plain->empty()) {
        return;
    }
    // The header stays in front of the plain bytes: 1,000 of them make a content of 1,008, and
    // offset 8 meets the first one.
    content_.setSize(kStorageFileHeaderSize + plain->size(), false);
    std::memcpy(content_.memory(), whole.data(), kStorageFileHeaderSize);
    std::memcpy(content_.memory() + kStorageFileHeaderSize, plain->data(), plain->size());
}

uint32_t EncryptedFile::read(void* buffer, uint32_t length)
{
    if (fd_ < 0) {
        return 0;
    }
    if (!loaded_) {
        load();
    }
    const int64_t size = static_cast<int64_t>(content_.size());
    if (size == 0 || position_ < 0 || position_ >= size) {
        return 0;
    }
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(length, size - position_));
    std::memcpy(buffer, content_.memory() + position_, count);
    position_ += count;
    return count;
}

int64_t EncryptedFile::seek(int64_t position, int origin)
{
    if (fd_ < 0) {
        return -1;
    }
    const int64_t p = storageFileAbsolute(position, origin, position_, fileSize());
    if (p == position_ && p >= 0) {
        return p;
    }
    if (p < 0) {
        position_ = -1;
        return -1;
    }
    if (p > fileSize_) {
        return -1;
    }
    position_ = p;
    return p;
}

}  // namespace vms_common::kova_storage
