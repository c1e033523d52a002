// A growable byte buffer with one read/write position: packets, encoded frames, images, HTTP bodies and
// file records all travel in it.
//
//   TRyxMemoryStream stream;
//   stream.writeInt32(7);
//   stream.writeString("camera");
//   stream.seek(0);
//   int32_t id = 0;
//   std::string name;
//   if (stream.readInt32(id) == 4 && stream.readString(name)) { ... }
//
// Invariants: position <= size <= capacity. The capacity is a multiple of the growth step (default 1024
// bytes): the first growth and setSize take the next multiple that holds the size, a write past the end
// of a buffer that has grown before at least doubles it. It never shrinks while the stream lives, so a
// stream that is emptied with clear() (or by its pool's reset) reuses its buffer without allocating. Reads never go past the size:
// they deliver fewer bytes and say how many. Multi-byte values are stored in the machine's byte order,
// which is little-endian on every target.
//
// A stream has no lock: it belongs to one user at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kova {
struct FileHandleData;
using FileHandle = FileHandleData*;
}  // namespace kova

class TRyxMemoryStream {
public:
    static constexpr int kDefaultMemoryDelta = 1024;

    TRyxMemoryStream() noexcept = default;
    // Same bytes and growth step; the position is at the end.
    TRyxMemoryStream(const TRyxMemoryStream& other);
    // Takes the other's growth step and whole content; the position is at the end; the capacity is kept.
    TRyxMemoryStream& operator=(const TRyxMemoryStream& other);
    // Takes over buffer, capacity, step, size and position; the source is left as a fresh stream.
    TRyxMemoryStream(TRyxMemoryStream&& other) noexcept;
    TRyxMemoryStream& operator=(TRyxMemoryStream&& other) noexcept;
    virtual ~TRyxMemoryStream();

    // Copies up to count bytes from the position and moves past them. Returns the number of bytes that
    // remain up to count (0 at the end, and 0 for a negative count). With a null destination nothing is
    // copied, the position stays and the result is the count that would have been read.
    virtual int read(void* destination, int count);
    // Writes count bytes at the position (overwriting, or growing the size at the end) and moves past
    // them. Returns count; 0 for a count <= 0 or a null source.
    virtual int write(const void* source, int count);
    // Replaces the content from offset 0 by the other stream's whole content (read through the other's
    // read, so the other's position ends at its end). This stream's position is kept unless the new size
    // cuts it.
    virtual void loadFromStream(TRyxMemoryStream& other);
    // Writes size() bytes from memory() to the file, replacing it. The file is written beside the target
    // and renamed over it, so a failure never leaves a truncated file. False when anything fails.
    virtual bool saveToFile(const std::string& fileName);
    // Replaces the content by the whole file; the position is 0 afterwards. False when the file cannot
    // be opened (the old content stays) or cannot be read completely (the stream is then empty).
    virtual bool loadFromFile(const std::string& fileName);
    // count 0: seeks the other to 0 and writes its whole content at this position. Otherwise writes up to
    // count bytes from the other's position; the other's position does not move. Returns what write
    // returns.
    virtual int copyFrom(TRyxMemoryStream& other, int count);
    // First byte of the buffer; null before the first growth.
    virtual char* memory() const;
    virtual uint64_t size() const;
    // Grows the buffer when the capacity is below size (keeping the old bytes when keep is true), sets
    // the size and pulls a position beyond it back to it.
    virtual void setSize(uint64_t size, bool keep);
    virtual void resize(uint64_t size);
    virtual uint64_t position() const;
    // The position becomes the smaller of offset and size; returns it.
    virtual uint64_t seek(uint64_t offset);

    uint64_t capacity() const { return capacity_; }
    // Size and position 0; buffer and capacity stay.
    void clear();
    int getMemoryDelta() const { return static_cast<int>(memoryDelta_); }
    // A step <= 0 is refused and the old step stays.
    void setMemoryDelta(int delta);

    // Writes the other's whole content at the position; the other's position does not move.
    void writeStream(const TRyxMemoryStream& other);
    // Writes the text's bytes (no terminator) at the position, then seeks to 0 for reading.
    void setText(const std::string& text);
    // Writes the text and one zero byte. A text longer than 2147483646 bytes writes nothing.
    void writeString(const std::string& text);
    void writeString(const char* text);
    // Reads up to the next zero byte, or to the end of the data when none follows, and moves past the
    // zero byte. Returns false (text empty) when the position is already at the end.
    bool readString(std::string& text);
    // Writes the whole file at the position and moves past it. Returns the number of bytes written
    // (0 when the file cannot be opened); a read that fails part-way keeps only the bytes delivered.
    int64_t writeFromFile(const std::string& fileName);
    // Reads up to count bytes from the handle's current offset into the stream at the position and
    // moves past the bytes that came. Returns their number (0 for a null handle).
    int64_t writeFromHandle(kova::FileHandle handle, int count);

    // Fixed-width values in the machine's byte order. Each reader returns the bytes it read; fewer than
    // the width means the data ended, and the bytes of the value not read stay unchanged.
    int readInt32(int32_t& value);
    int readUInt64(uint64_t& value);
    int readUInt32(uint32_t& value);
    int readDouble(double& value);
    int readUInt8(uint8_t& value);
    // Each writes as write() does; a value that fits in the buffer is stored here, without the call.
    void writeInt8(int8_t value) { writeFixed(value); }
    void writeInt16(int16_t value) { writeFixed(value); }
    void writeUInt16(uint16_t value) { writeFixed(value); }
    void writeInt32(int32_t value) { writeFixed(value); }
    void writeInt64(int64_t value) { writeFixed(value); }
    void writeFloat(float value) { writeFixed(value); }
    void writeDouble(double value) { writeFixed(value); }

    // H.264/H.265 Annex B start codes (00 00 01, or 00 00 00 01). Positions are offsets of a start
    // code's first zero byte.
    //
    // Appends to positions the start codes found from offset from, at most maximum of them, and returns
    // how many it appended. After a code the scan goes on behind it.
    static int findStartCodes(int from, const void* data, int length, std::vector<int>& positions, int maximum);
    // Position of the second start code from offset 0, or 0 when there are fewer than two.
    static int secondStartCode(const void* data, int length);
    // Position of the second start code found from offset from (the first may be at from), or from.
    static int nextStartCode(const void* data, int length, int from);
    // Empties this stream and other. With two or more start codes in the data, this stream receives the
    // bytes from the first code up to the second and other those from the second to the end.
    void splitStartCodes(TRyxMemoryStream& other, const void* data, int length);
    // Empties this stream and other. With three or more start codes from offset from, this stream
    // receives the bytes from the first code up to the second, other those from the second up to the
    // third, and the result is the third's position; otherwise the result is from.
    int splitThreeStartCodes(TRyxMemoryStream& other, const void* data, int length, int from);

protected:
    // A subclass whose write() first moves a position below offset (past a header of its own) sets the
    // offset here, so that the fixed-width writes leave such positions to its write().
    void setDirectWriteStart(uint64_t offset) { directWriteStart_ = offset; }

private:
    // Packets are built from thousands of small values: one that fits in the buffer is copied in place.
    // A value is a local, never a part of this buffer, so it cannot overlap its target.
    template <typename T>
    void writeFixed(T value)
    {
        // The members are read once and the bytes stored last: a byte store may alias any member, and
        // reading one back after it waits for the store.
        const uint64_t at = position_;
        if (at >= directWriteStart_ && capacity_ - at >= sizeof(T)) {
            char* const target = buffer_ + at;
            const uint64_t end = at + sizeof(T);
            // The size is settled later (see extent()): one member stored, as a vector stores its end.
            position_ = end;
            std::memcpy(target, &value, sizeof(T));
        } else {
            writeFixedThroughWrite(value);
        }
    }
    // Out of line, so that the value is not put in memory on the direct path for the sake of this one.
    template <typename T>
    [[gnu::noinline]] void writeFixedThroughWrite(T value)
    {
        write(&value, sizeof(T));
    }
    // The size: a fixed-width write past the end moves only the position, so the size is the larger of
    // the two until settle() stores it.
    uint64_t extent() const { return position_ > size_ ? position_ : size_; }
    void settle() { size_ = extent(); }
    void grow(uint64_t needed, bool keep);
    // Reads the rest of an open file into the stream at start; returns the bytes delivered.
    uint64_t readFileAt(int fd, uint64_t start, bool* failed);
    void freeBuffer() noexcept;

    uint64_t capacity_ = 0;
    char* buffer_ = nullptr;  // Owned; allocated as an array.
    uint64_t memoryDelta_ = kDefaultMemoryDelta;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    // Copied with the stream and kept by assignment: it belongs to the class of the object.
    uint64_t directWriteStart_ = 0;
};

// Reset step of stream pools: the returning stream comes back empty with its buffer kept.
struct RyxMemoryStreamResetPolicy {
    void reset(TRyxMemoryStream* stream) const
    {
        if (stream) {
            stream->setSize(0, true);
        }
    }
};
