#include "tests/peers/demo_site/demo_site_picture_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vexor::demo {

namespace {

// The file: the magic, the key (its length, its bytes), the count of pictures, each picture (its length, its
// bytes), then the checksum of everything before it. Numbers are 32-bit little-endian, the checksum 64 bits in
// the machine's order (a file is only read where it was written).
constexpr char kCacheMagic[8] = {'V', 'X', 'D', 'E', 'M', 'O', 'P', '1'};
constexpr size_t kCacheChecksumBytes = 8;

// A word at a time: each step is a bijection of the state for a given word, so a change of any one word (a
// flipped byte) always changes the result.
uint64_t cacheChecksum(const char* bytes, size_t size)
{
    uint64_t state = 0xcbf29ce484222325ULL;
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        state = (state ^ word) * 0x100000001b3ULL;
        state ^= state >> 29;
    }
    for (; at < size; ++at) {
        state = (state ^ static_cast<uint8_t>(bytes[at])) * 0x100000001b3ULL;
    }
    return state;
}

void cacheAppend32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

bool cacheRead32(const std::string& in, size_t& at, size_t end, uint32_t& value)
{
    if (end - at < 4) {
        return false;
    }
    value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + static_cast<size_t>(i)])) << (8 * i);
    }
    at += 4;
    return true;
}

bool cacheReadFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    return filled == bytes.size();
}

bool cacheWriteAll(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::string>> demoReadPictureCache(const std::string& path, const std::string& key)
{
    std::string bytes;
    if (!cacheReadFile(path, bytes) || bytes.size() < sizeof(kCacheMagic) + kCacheChecksumBytes ||
        std::memcmp(bytes.data(), kCacheMagic, sizeof(kCacheMagic)) != 0) {
        return std::nullopt;
    }
    const size_t end = bytes.size() - kCacheChecksumBytes;
    uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + end, kCacheChecksumBytes);
    if (stored != cacheChecksum(bytes.data(), end)) {
        return std::nullopt;
    }
    size_t at = sizeof(kCacheMagic);
    uint32_t keyLength = 0;
    if (!cacheRead32(bytes, at, end, keyLength) || end - at < keyLength || bytes.compare(at, keyLength, key) != 0 ||
        keyLength != key.size()) {
        return std::nullopt;
    }
    at += keyLength;
    uint32_t count = 0;
    if (!cacheRead32(bytes, at, end, count) || count > (end - at) / 4) {
        return std::nullopt;
    }
    std::vector<std::string> pictures;
    pictures.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!cacheRead32(bytes, at, end, length) || end - at < length) {
            return std::nullopt;
        }
        pictures.emplace_back(bytes, at, length);
        at += length;
    }
    if (at != end) {
        return std::nullopt;
    }
    return pictures;
}

bool demoWritePictureCache(const std::string& path, const std::string& key, const std::vector<std::string>& pictures)
{
    size_t size = sizeof(kCacheMagic) + 8 + key.size() + kCacheChecksumBytes;
    for (const std::string& picture : pictures) {
        if (picture.size() > UINT32_MAX) {
            return false;
        }
        size += 4 + picture.size();
    }
    if (key.size() > UINT32_MAX || pictures.size() > UINT32_MAX) {
        return false;
    }
    std::string bytes;
    bytes.reserve(size);
    bytes.append(kCacheMagic, sizeof(kCacheMagic));
    cacheAppend32(bytes, static_cast<uint32_t>(key.size()));
    bytes += key;
    cacheAppend32(bytes, static_cast<uint32_t>(pictures.size()));
    for (const std::string& picture : pictures) {
        cacheAppend32(bytes, static_cast<uint32_t>(picture.size()));
        bytes += picture;
    }
    const uint64_t checksum = cacheChecksum(bytes.data(), bytes.size());
    bytes.append(reinterpret_cast<const char*>(&checksum), kCacheChecksumBytes);

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = cacheWriteAll(fd, bytes) && ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace vexor::demo
