// A table of rows whose every row starts on a 64-byte boundary and holds a multiple of 8 entries (at
// least the width asked for), so that eight entries are worked at once without a remainder loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vms_common::fish_eye::details {

template <typename T>
class DewarpAlignedTable {
public:
    DewarpAlignedTable() = default;
    ~DewarpAlignedTable() { std::free(data_); }
    DewarpAlignedTable(const DewarpAlignedTable&) = delete;
    DewarpAlignedTable& operator=(const DewarpAlignedTable&) = delete;

    // Content not kept. Throws std::bad_alloc when the memory cannot be had.
    void resize(int width, int rows)
    {
        const size_t padded = (size_t(width) + 7) / 8 * 8;
        const size_t pitchBytes = (padded * sizeof(T) + 63) / 64 * 64;
        const size_t bytes = pitchBytes * size_t(rows);
        if (bytes != capacity_) {
            std::free(data_);
            data_ = nullptr;
            capacity_ = 0;
            if (bytes > 0) {
                data_ = static_cast<T*>(std::aligned_alloc(64, bytes));
                if (!data_) {
                    throw std::bad_alloc();
                }
                capacity_ = bytes;
            }
        }
        pitch_ = pitchBytes / sizeof(T);
        rows_ = rows;
        width_ = width;
    }

    T* row(int index) { return data_ + size_t(index) * pitch_; }
    const T* row(int index) const { return data_ + size_t(index) * pitch_; }
    // Entries from one row start to the next (at least padded()).
    size_t pitch() const { return pitch_; }
    // The width rounded up to a multiple of 8: the entries every row holds for eight-wide work, the same
    // for tables of any entry size.
    size_t padded() const { return (size_t(width_) + 7) / 8 * 8; }
    int rows() const { return rows_; }
    int width() const { return width_; }

private:
    T* data_ = nullptr;
    size_t capacity_ = 0;
    size_t pitch_ = 0;
    int rows_ = 0;
    int width_ = 0;
};

}  // namespace vms_common::fish_eye::details
