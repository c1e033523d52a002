// A byte buffer for request and response bodies that may hold credentials: a growable vector of bytes
// that overwrites its storage with zeros before the memory is released (on destruction and whenever it
// grows into new storage). Copyable and movable like std::vector<unsigned char>; a moved-from buffer is
// empty. Two cursors read and write it by offset, and streams take and give its bytes:
//
//   SecureBuffer body;
//   BufferWriter(body).write(text);       // grows as needed
//   std::string copy;
//   BufferReader(body).readAll(copy);
//   std::cout << body;                    // every byte, as it stands
#pragma once

#include <algorithm>
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <new>
#include <string.h>
#include <string>
#include <vector>

namespace vms_common::http::client {

namespace details {

template <typename T>
struct ZeroingAllocator {
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
    void deallocate(T* pointer, std::size_t count) noexcept
    {
        // explicit_bzero is not optimised away, unlike a memset before a free.
        explicit_bzero(pointer, count * sizeof(T));
        ::operator delete(pointer);
    }

    template <typename U>
    bool operator==(const ZeroingAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ZeroingAllocator<U>&) const noexcept
    {
        return false;
    }
};

}  // namespace details

class SecureBuffer : public std::vector<unsigned char, details::ZeroingAllocator<unsigned char>> {
public:
    using Base = std::vector<unsigned char, details::ZeroingAllocator<unsigned char>>;
    using Base::Base;

    SecureBuffer() = default;
    SecureBuffer(const SecureBuffer&) = default;
    SecureBuffer& operator=(const SecureBuffer&) = default;
    SecureBuffer(SecureBuffer&& other) noexcept : Base(std::move(static_cast<Base&>(other))) { other.clear(); }
    SecureBuffer& operator=(SecureBuffer&& other) noexcept
    {
        // The old content is released through the allocator, so it is zeroed first.
        Base::operator=(std::move(static_cast<Base&>(other)));
        other.clear();
        return *this;
    }
    ~SecureBuffer() = default;

    // Copies up to count bytes from the offset (none when the offset is at or past the end); returns the
    // offset plus the number copied.
    std::size_t readAt(void* destination, std::size_t count, std::size_t offset) const
    {
        const std::size_t available = offset < size() ? size() - offset : 0;
        const std::size_t n = std::min(count, available);
        if (n > 0) {
            memcpy(destination, data() + offset, n);
        }
        return offset + n;
    }

    // Grows the buffer to offset + count when shorter (new bytes zero), copies the bytes to the offset and
    // returns offset + count. Never shrinks.
    std::size_t writeAt(const void* source, std::size_t count, std::size_t offset)
    {
        if (size() < offset + count) {
            resize(offset + count);
        }
        if (count > 0) {
            memcpy(data() + offset, source, count);
        }
        return offset + count;
    }
};

// Writes every byte of the buffer.
template <typename Traits>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& stream, const SecureBuffer& buffer)
{
    stream.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return stream;
}

// Appends every byte up to the end of the stream.
template <typename Traits>
std::basic_istream<char, Traits>& operator>>(std::basic_istream<char, Traits>& stream, SecureBuffer& buffer)
{
    buffer.insert(buffer.end(), std::istreambuf_iterator<char, Traits>(stream),
                  std::istreambuf_iterator<char, Traits>());
    return stream;
}

// A write cursor over one buffer.
struct BufferWriter {
    explicit BufferWriter(SecureBuffer& target) : buffer(&target) {}

    // Copies the text to the offset (growing the buffer when shorter) and moves the offset past it.
    void write(const std::string& text) { offset = buffer->writeAt(text.data(), text.size(), offset); }

    SecureBuffer* buffer;  // Not owned.
    std::size_t offset = 0;
};

// A read cursor over one buffer.
struct BufferReader {
    explicit BufferReader(const SecureBuffer& source) : buffer(&source) {}

    // The bytes from the offset to the end, and the offset moved past them.
    void readAll(std::string& text)
    {
        const std::size_t available = offset < buffer->size() ? buffer->size() - offset : 0;
        text.assign(reinterpret_cast<const char*>(buffer->data()) + offset, available);
        offset += available;
    }

    const SecureBuffer* buffer;  // Not owned.
    std::size_t offset = 0;
};

}  // namespace vms_common::http::client
