#include "common/base/streams/memory_stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

#include "common/base/files/file_handle.h"
#include "common/platform/platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int kMaxChunk = INT_MAX;

// Owns a file descriptor for the length of one operation.
class ScopedFd {
public:
    explicit ScopedFd(int fd) : fd_(fd) {}
    ~ScopedFd()
    {
        if (fd_ >= 0) {
            vexor::platform::closeFile(fd_);
        }
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to count bytes; fewer only at the end of the file or on an error (then *failed is set).
uint64_t readFully(int fd, char* destination, uint64_t count, bool* failed)
{
    size_t got = 0;
    if (count > 0 && vexor::platform::readAll(fd, destination, static_cast<size_t>(count), &got) != 0) {
        *failed = true;
    }
    return got;
}

}  // namespace

TRyxMemoryStream::TRyxMemoryStream(const TRyxMemoryStream& other)
    : memoryDelta_(other.memoryDelta_), directWriteStart_(other.directWriteStart_)
{
    const uint64_t size = other.extent();
    if (size > 0) {
        grow(size, false);
        std::memcpy(buffer_, other.buffer_, size);
        size_ = size;
        position_ = size_;
    }
}

TRyxMemoryStream& TRyxMemoryStream::operator=(const TRyxMemoryStream& other)
{
    if (this == &other) {
        return *this;
    }
    memoryDelta_ = other.memoryDelta_;
    size_ = 0;
    position_ = 0;
    const uint64_t size = other.extent();
    TRyxMemoryStream::setSize(size, false);
    if (size > 0) {
        std::memcpy(buffer_, other.buffer_, size);
    }
    position_ = size_;
    return *this;
}

TRyxMemoryStream::TRyxMemoryStream(TRyxMemoryStream&& other) noexcept
    : capacity_(other.capacity_), buffer_(other.buffer_), memoryDelta_(other.memoryDelta_), size_(other.size_),
      position_(other.position_), directWriteStart_(other.directWriteStart_)
{
    other.capacity_ = 0;
    other.buffer_ = nullptr;
    other.memoryDelta_ = kDefaultMemoryDelta;
    other.size_ = 0;
    other.position_ = 0;
}

TRyxMemoryStream& TRyxMemoryStream::operator=(TRyxMemoryStream&& other) noexcept
{
    if (this != &other) {
        freeBuffer();
        capacity_ = other.capacity_;
        buffer_ = other.buffer_;
        memoryDelta_ = other.memoryDelta_;
        size_ = other.size_;
        position_ = other.position_;
        other.capacity_ = 0;
        other.buffer_ = nullptr;
        other.memoryDelta_ = kDefaultMemoryDelta;
        other.size_ = 0;
        other.position_ = 0;
    }
    return *this;
}

TRyxMemoryStream::~TRyxMemoryStream()
{
    freeBuffer();
}

void TRyxMemoryStream::freeBuffer() noexcept
{
    delete[] buffer_;
    buffer_ = nullptr;
    capacity_ = 0;
}

void TRyxMemoryStream::grow(uint64_t needed, bool keep)
{
    // The smallest multiple of the step that holds the needed size.
    const uint64_t step = memoryDelta_;
    if (needed > UINT64_MAX - (step - 1)) {
        throw std::bad_alloc();
    }
    const uint64_t newCapacity = (needed + step - 1) / step * step;
    if (newCapacity > static_cast<uint64_t>(PTRDIFF_MAX)) {
        throw std::bad_alloc();
    }
    if (keep) {
        settle();
        // Allocated before the old array goes, so a failure leaves the stream as it was.
        char* fresh = new char[newCapacity];
        if (size_ > 0) {
            std::memcpy(fresh, buffer_, size_);
        }
        delete[] buffer_;
        buffer_ = fresh;
    } else {
        freeBuffer();
        size_ = 0;
        position_ = 0;
        buffer_ = new char[newCapacity];
    }
    capacity_ = newCapacity;
}

int TRyxMemoryStream::read(void* destination, int count)
{
    settle();
    if (count <= 0) {
        return 0;
    }
    const uint64_t remaining = size_ - position_;
    const int cut = remaining < static_cast<uint64_t>(count) ? static_cast<int>(remaining) : count;
    if (destination && cut > 0) {
        std::memcpy(destination, buffer_ + position_, static_cast<size_t>(cut));
        position_ += static_cast<uint64_t>(cut);
    }
    return cut;
}

int TRyxMemoryStream::write(const void* source, int count)
{
    settle();
    if (count <= 0 || !source) {
        return 0;
    }
    const uint64_t end = position_ + static_cast<uint64_t>(count);
    // The source may lie in this stream's own buffer (a stream written into itself).
    const auto from = reinterpret_cast<uintptr_t>(source);
    const auto base = reinterpret_cast<uintptr_t>(buffer_);
    const bool inside = buffer_ && from >= base && from < base + capacity_;
    if (end > size_) {
        // This class's own growth (setSize keeping the content): positions here are this class's,
        // whatever a subclass makes of sizes.
        if (end > capacity_) {
            // Appending at least doubles a buffer that has grown before, so a stream filled piece by piece
            // copies each byte a bounded number of times instead of once per step; the first growth and
            // setSize take exactly the next multiple of the step.
            const uint64_t doubled = capacity_ <= static_cast<uint64_t>(PTRDIFF_MAX) / 2 ? capacity_ * 2 : 0;
            grow(std::max(end, doubled), true);
            if (inside) {
                source = buffer_ + (from - base);  // growing moved the buffer
            }
        }
        size_ = end;
    }
    if (inside) {
        std::memmove(buffer_ + position_, source, static_cast<size_t>(count));
    } else {
        std::memcpy(buffer_ + position_, source, static_cast<size_t>(count));
    }
    position_ = end;
    return count;
}

void TRyxMemoryStream::loadFromStream(TRyxMemoryStream& other)
{
    if (&other == this) {
        return;
    }
    other.seek(0);
    const uint64_t total = other.size();
    TRyxMemoryStream::setSize(total, true);
    uint64_t done = 0;
    while (done < total) {
        int chunk = static_cast<int>(std::min<uint64_t>(total - done, kMaxChunk));
        int got = other.read(buffer_ + done, chunk);
        if (got <= 0) {
            break;
        }
        done += static_cast<uint64_t>(got);
    }
}

bool TRyxMemoryStream::saveToFile(const std::string& fileName)
{
    const char* data = memory();
    return vexor::platform::saveFileAtomically(fileName, std::string_view(data ? data : "", size())) == 0;
}

bool TRyxMemoryStream::loadFromFile(const std::string& fileName)
{
    ScopedFd fd(vexor::platform::openFile(fileName, O_RDONLY));
    if (fd.get() < 0) {
        return false;
    }
    clear();
    bool failed = false;
    readFileAt(fd.get(), 0, &failed);
    if (failed) {
        clear();
        return false;
    }
    seek(0);
    return true;
}

uint64_t TRyxMemoryStream::readFileAt(int fd, uint64_t start, bool* failed)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *failed = true;
        return 0;
    }
    const uint64_t oldSize = size();
    // The size the file system reports is only a first guess: the file may change while it is read, and
    // some files (pipes, /proc) report 0. Whatever follows is read to the end of the file.
    const uint64_t expected = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (start + expected > oldSize) {
        setSize(start + expected, true);
    }
    uint64_t total = readFully(fd, memory() + start, expected, failed);
    if (!*failed && total == expected) {
        char chunk[16384];
        for (;;) {
            const uint64_t got = readFully(fd, chunk, sizeof chunk, failed);
            if (got == 0) {
                break;
            }
            seek(start + total);
            write(chunk, static_cast<int>(got));
            total += got;
        }
    }
    // Only the bytes the file delivered become data.
    setSize(std::max(oldSize, start + total), true);
    seek(start + total);
    return total;
}

int TRyxMemoryStream::copyFrom(TRyxMemoryStream& other, int count)
{
    if (count == 0) {
        other.seek(0);
        const uint64_t total = other.size();
        int written = 0;
        for (uint64_t done = 0; done < total;) {
            // memory() is read again each time: writing a stream into itself may move its buffer.
            int chunk = static_cast<int>(std::min<uint64_t>(total - done, kMaxChunk));
            written = write(other.memory() + done, chunk);
            done += static_cast<uint64_t>(chunk);
        }
        return written;
    }
    if (count < 0) {
        return 0;
    }
    const uint64_t remaining = other.size() - other.position();
    const int cut = remaining < static_cast<uint64_t>(count) ? static_cast<int>(remaining) : count;
    return write(other.memory() + other.position(), cut);
}

char* TRyxMemoryStream::memory() const
{
    return buffer_;
}

uint64_t TRyxMemoryStream::size() const
{
    return extent();
}

void TRyxMemoryStream::setSize(uint64_t size, bool keep)
{
    settle();
    if (capacity_ < size) {
        grow(size, keep);
    }
    size_ = size;
    if (position_ > size_) {
        position_ = size_;
    }
}

void TRyxMemoryStream::resize(uint64_t size)
{
    setSize(size, true);
}

uint64_t TRyxMemoryStream::position() const
{
    return position_;
}

uint64_t TRyxMemoryStream::seek(uint64_t offset)
{
    settle();
    position_ = offset < size_ ? offset : size_;
    return position_;
}

void TRyxMemoryStream::clear()
{
    setSize(0, true);
}

void TRyxMemoryStream::setMemoryDelta(int delta)
{
    if (delta > 0) {
        memoryDelta_ = static_cast<uint64_t>(delta);
    }
}

void TRyxMemoryStream::writeStream(const TRyxMemoryStream& other)
{
    const uint64_t total = other.size();
    for (uint64_t done = 0; done < total;) {
        // memory() is read again each time: writing a stream into itself may move its buffer.
        int chunk = static_cast<int>(std::min<uint64_t>(total - done, kMaxChunk));
        write(other.memory() + done, chunk);
        done += static_cast<uint64_t>(chunk);
    }
}

void TRyxMemoryStream::setText(const std::string& text)
{
    if (text.size() <= static_cast<size_t>(INT_MAX)) {
        write(text.data(), static_cast<int>(text.size()));
    }
    seek(0);
}

void TRyxMemoryStream::writeString(const std::string& text)
{
    if (text.size() > static_cast<size_t>(INT_MAX) - 1) {
        return;
    }
    write(text.c_str(), static_cast<int>(text.size()) + 1);
}

void TRyxMemoryStream::writeString(const char* text)
{
    writeString(std::string(text ? text : ""));
}

bool TRyxMemoryStream::readString(std::string& text)
{
    const uint64_t start = position();
    const uint64_t end = size();
    if (start >= end) {
        text.clear();
        return false;
    }
    const char* begin = memory() + start;
    const void* zero = std::memchr(begin, 0, static_cast<size_t>(end - start));
    const size_t length =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : static_cast<size_t>(end - start);
    text.assign(begin, length);
    seek(start + length + 1);
    return true;
}

int64_t TRyxMemoryStream::writeFromFile(const std::string& fileName)
{
    ScopedFd fd(vexor::platform::openFile(fileName, O_RDONLY));
    if (fd.get() < 0) {
        return 0;
    }
    bool failed = false;
    return static_cast<int64_t>(readFileAt(fd.get(), position(), &failed));
}

int64_t TRyxMemoryStream::writeFromHandle(kova::FileHandle handle, int count)
{
    if (!handle || count <= 0) {
        return 0;
    }
    const uint64_t start = position();
    const uint64_t oldSize = size();
    if (start + static_cast<uint64_t>(count) > oldSize) {
        setSize(start + static_cast<uint64_t>(count), true);
    }
    const size_t got = kova::fileRead(memory() + start, 1, static_cast<size_t>(count), handle);
    // Only the bytes the file delivered become data.
    setSize(std::max<uint64_t>(oldSize, start + got), true);
    seek(start + got);
    return static_cast<int64_t>(got);
}

int TRyxMemoryStream::readInt32(int32_t& value)
{
    return read(&value, sizeof value);
}

int TRyxMemoryStream::readUInt64(uint64_t& value)
{
    return read(&value, sizeof value);
}

int TRyxMemoryStream::readUInt32(uint32_t& value)
{
    return read(&value, sizeof value);
}

int TRyxMemoryStream::readDouble(double& value)
{
    return read(&value, sizeof value);
}

int TRyxMemoryStream::readUInt8(uint8_t& value)
{
    return read(&value, sizeof value);
}

namespace {

// The scan shared by the start-code helpers: calls record(position) for each start code found from
// offset from, at most maximum times, and returns how many it found.
template <typename Record>
int scanStartCodes(int from, const void* data, int length, int maximum, Record record)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes) {
        return 0;
    }
    int found = 0;
    int64_t i = from < 0 ? 0 : from;
    const int64_t n = length;
    // A start code at i needs bytes[i + 2] to be 0 or 1, and codes at i + 1 and i + 2 need it to be 0,
    // so the byte two ahead decides how far the scan may jump.
    while (i < n - 2 && found < maximum) {
        const unsigned char ahead = bytes[i + 2];
        if (ahead > 1) {
            i += 3;
        } else if (ahead == 1) {
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                record(static_cast<int>(i));
                ++found;
            }
            i += 3;
        } else if (bytes[i] == 0 && bytes[i + 1] == 0 && i < n - 3 && bytes[i + 3] == 1) {
            record(static_cast<int>(i));
            ++found;
            i += 4;
        } else {
            ++i;
        }
    }
    return found;
}

// Up to N start codes into a fixed array.
template <int N>
struct StartCodes {
    int at[N];
    int count;
    StartCodes(int from, const void* data, int length)
    {
        int* out = at;
        count = scanStartCodes(from, data, length, N, [&out](int position) { *out++ = position; });
    }
};

}  // namespace

int TRyxMemoryStream::findStartCodes(int from, const void* data, int length, std::vector<int>& positions, int maximum)
{
    return scanStartCodes(from, data, length, maximum, [&positions](int position) { positions.push_back(position); });
}

int TRyxMemoryStream::secondStartCode(const void* data, int length)
{
    StartCodes<2> codes(0, data, length);
    return codes.count == 2 ? codes.at[1] : 0;
}

int TRyxMemoryStream::nextStartCode(const void* data, int length, int from)
{
    StartCodes<2> codes(from, data, length);
    return codes.count == 2 ? codes.at[1] : from;
}

namespace {

// Empties both streams; when N start codes follow `from`, `first` receives the bytes from the first
// code up to the second and `second` those from the second up to the third (N = 3) or to the end of
// the data (N = 2).
template <int N>
StartCodes<N> splitUnits(TRyxMemoryStream& first, TRyxMemoryStream& second, const void* data, int length, int from)
{
    first.clear();
    second.clear();
    StartCodes<N> codes(from, data, length);
    if (codes.count == N) {
        const char* bytes = static_cast<const char*>(data);
        int end = length;
        if constexpr (N == 3) {
            end = codes.at[2];
        }
        first.write(bytes + codes.at[0], codes.at[1] - codes.at[0]);
        second.write(bytes + codes.at[1], end - codes.at[1]);
    }
    return codes;
}

}  // namespace

void TRyxMemoryStream::splitStartCodes(TRyxMemoryStream& other, const void* data, int length)
{
    splitUnits<2>(*this, other, data, length, 0);
}

int TRyxMemoryStream::splitThreeStartCodes(TRyxMemoryStream& other, const void* data, int length, int from)
{
    const StartCodes<3> codes = splitUnits<3>(*this, other, data, length, from);
    return codes.count == 3 ? codes.at[2] : from;
}
