// A byte buffer for request and response bodies that may hold credentials: a growable vector of bytes
// that overwrites its storage with zeros before the memory is released (on destruction and whenever it
// grows into new storage). Copyable and movable like std::vector<unsigned char>; a moved-from buffer is
// empty.
//
//   SecureBuffer body;
//   body.assign(text.begin(), text.end());
#pragma once

#include <cstddef>
#include <new>
#include <string.h>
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
};

}  // namespace vms_common::http::client
