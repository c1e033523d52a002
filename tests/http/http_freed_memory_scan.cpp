#include "tests/http/http_freed_memory_scan.h"

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<const std::string*> scanPattern{nullptr};
std::atomic<int> scanHits{0};

void scanBlock(void* block) noexcept
{
    const std::string* pattern = scanPattern.load(std::memory_order_acquire);
    if (block == nullptr || pattern == nullptr || pattern->empty()) {
        return;
    }
    const std::size_t size = ::malloc_usable_size(block);
    if (::memmem(block, size, pattern->data(), pattern->size()) != nullptr) {
        scanHits.fetch_add(1);
    }
}

void* scanAllocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* scanAllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void scanRelease(void* block) noexcept
{
    scanBlock(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size)
{
    return scanAllocate(size);
}
void* operator new[](std::size_t size)
{
    return scanAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return scanAllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return scanAllocateAligned(size, alignment);
}
void operator delete(void* block) noexcept
{
    scanRelease(block);
}
void operator delete[](void* block) noexcept
{
    scanRelease(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    scanRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    scanRelease(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    scanRelease(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    scanRelease(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    scanRelease(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    scanRelease(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    scanRelease(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    scanRelease(block);
}

namespace vexor::test {

FreedMemoryScan::FreedMemoryScan(std::string pattern) : pattern_(std::move(pattern))
{
    scanHits.store(0);
    scanPattern.store(&pattern_, std::memory_order_release);
}

FreedMemoryScan::~FreedMemoryScan()
{
    scanPattern.store(nullptr, std::memory_order_release);
}

int FreedMemoryScan::hits() const
{
    return scanHits.load();
}

}  // namespace vexor::test
