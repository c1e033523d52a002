// NVPacket: the binary message of every connection between the client and its servers.
//
// A packet is a run of 32-bit little-endian words: a length word (total size - 4), four reserved words,
// the command item (descriptor 0x2000000n and the command id) and the packet's fields, each an item with
// a descriptor word (kind << 28 | count of following words).
//
//   TNVPacket packet(0x4003011E);
//   packet.addField(kNVTextFieldId, "cam1", 5, NVKind::Field);  // text with its zero byte
//   int32_t seven = 7;
//   packet.addField(0x40110005, &seven, 4, NVKind::Field);
//   packet.finish();                                        // 56 bytes in packet.stream()
//
//   TNVPacket received(0);
//   if (received.setStream(std::move(bytes))) {             // parses; items point into the bytes
//       std::string camera;
//       received.hasString(kNVTextFieldId, camera);
//   }
//
// Reading never leaves the packet or the item it reads: a packet whose items do not fit their container,
// that holds an item kind above 3 anywhere, a kind-2 item without an id word, or nesting deeper than
// kMaxNVNestingDepth is rejected as a whole (setStream returns false, no items are left).
//
// A packet has no lock: one thread at a time builds, reads or clears it. Parsed items are valid until
// the packet is cleared, written to, moved or destroyed.
#pragma once

#include "common/base/streams/memory_stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::network {

// A memory stream with the function that gives it back: delete for a packet's own stream, the return to
// its pool for a pooled one.
using NVStreamReleaseFunction = std::function<void(TRyxMemoryStream*)>;
using NVStreamHandle = std::unique_ptr<TRyxMemoryStream, NVStreamReleaseFunction>;

// Makes a stream owned by nobody but the handle: released by delete.
NVStreamHandle makeOwnedNVStream();

// Item kinds of the descriptor word. Kinds 4 to 15 are invalid.
enum NVKind : int32_t { Empty = 0, Inline = 1, Field = 2, Raw = 3 };

// Bytes of the length word and the four reserved words in front of every packet.
constexpr int kNVHeaderSize = 20;
// The smallest packet that parses: the header and one descriptor.
constexpr int kNVMinPacketSize = 24;
// Data bytes a kind-3 item may carry.
constexpr uint32_t kNVMaxRawBytes = 9999999;
// Containers nested deeper than this are refused (a hostile packet must not exhaust the stack).
constexpr int kMaxNVNestingDepth = 64;
// The field of a zero-terminated text: a settings text, a record's text, a login's user name and hash.
constexpr uint32_t kNVTextFieldId = 0x00110006;

constexpr uint32_t makeNVDescriptor(int32_t kind, uint32_t count)
{
    return static_cast<uint32_t>(kind) << 28 | (count & 0x0FFFFFFFu);
}

struct NVDescriptor {
    int32_t kind;
    uint32_t count;
};
constexpr NVDescriptor splitNVDescriptor(uint32_t word)
{
    return NVDescriptor{static_cast<int32_t>(word >> 28), word & 0x0FFFFFFFu};
}

struct NVId {
    int32_t type;
    int32_t group;
    int32_t number;
};
constexpr NVId splitNVId(uint32_t id)
{
    return NVId{static_cast<int32_t>(id >> 28), static_cast<int32_t>((id >> 16) & 0xFFF),
                static_cast<int32_t>(id & 0xFFFF)};
}

// One parsed item. data points into the packet's bytes and is not owned.
struct NVItem {
    int32_t kind = 0;
    uint32_t id = 0;
    // Data bytes: 0 for kind 0, 4 for kind 1 (the descriptor itself), 4 * count - 4 for kind 2 (padding
    // included), 4 * count for kind 3.
    int32_t size = 0;
    const uint8_t* data = nullptr;
    std::vector<NVItem> children;

    NVItem() = default;
    NVItem(int32_t kind, uint32_t id, int32_t size, const uint8_t* data) : kind(kind), id(id), size(size), data(data) {}
    NVItem(const NVItem&) = delete;
    NVItem& operator=(const NVItem&) = delete;
    // Moves leave the source empty.
    NVItem(NVItem&& other) noexcept;
    NVItem& operator=(NVItem&& other) noexcept;
    ~NVItem() = default;

    // Kind, id and size 0, no data; the children are destroyed, their storage kept.
    void clear();
};

// Kind 1: the inline value; other kinds: the first data word. 0 when the item has fewer than 4 data bytes.
uint32_t nvItemUInt(const NVItem& item);

// By the item's id: kNVTextFieldId gives all data bytes (zero and padding included); 0x4011000E and
// 0x40110014 a length-prefixed text (a 32-bit count, then that many bytes; empty when the count runs past
// the item); any other id an empty text.
std::string nvItemText(const NVItem& item);

class TNVPacket {
public:
    // Own empty stream, zero header, then setCommand(command).
    explicit TNVPacket(uint32_t command);
    // Takes over the stream (which may be empty); writes nothing; command id 0.
    explicit TNVPacket(NVStreamHandle stream);
    // Own stream holding a copy of the other's bytes, parsed again; command id and header copied.
    TNVPacket(const TNVPacket& other);
    // Takes over everything; the source is left cleared and without a stream.
    TNVPacket(TNVPacket&& other) noexcept;
    TNVPacket& operator=(TNVPacket&& other) noexcept;
    TNVPacket& operator=(const TNVPacket&) = delete;
    virtual ~TNVPacket();

    // ---- building (writes go to the stream at its position; the header is written first when the
    // stream holds fewer than 20 bytes)

    // Stores the command id; a non-zero id is written as the command item at offset 20 (position 28
    // afterwards). Does nothing without a stream.
    void setCommand(uint32_t command);
    // Appends one item: kind 2 writes the id and length bytes of data padded to 4; kind 3 the bytes
    // padded; kind 1 the low 28 bits of the 32-bit value at data as the count; kind 0 the bare
    // descriptor. Nothing without a stream, or for kind 2 with id 0. A negative length counts as 0.
    void addField(uint32_t id, const void* data, int32_t length, int32_t kind);
    // Appends a kind-2 field holding the whole file. Returns the file's byte count; a file that cannot be
    // opened gives an empty field and 0. Nothing, and 0, without a stream or with id 0.
    int64_t addFileField(uint32_t id, const std::string& path);
    // Writes the length word and the command item's count; the position goes to the end. Calling it again
    // after more fields brings both up to date.
    void finish();

    // ---- reading (the children of the first top-level item: the packet's fields)

    // clear(), takes over the stream (the old one goes through its release function) and parses it.
    // False when the bytes are not a well-formed packet; then no items are left and the command id is 0.
    bool setStream(NVStreamHandle stream);
    const std::vector<NVItem>& items() const;
    // First field at index >= start with the id: text is its data up to the first zero byte (or the whole
    // data when it holds none). Returns the index, or -1 leaving text unchanged.
    int32_t getString(uint32_t id, std::string& text, int32_t start = 0) const;
    bool hasString(uint32_t id, std::string& text) const;
    // First field at index >= start with the id: writes its data into out at out's position; a length
    // other than 0 then cuts out's size to it (dropping padding) when out holds at least that much.
    // Returns the index or -1.
    int32_t getData(uint32_t id, TRyxMemoryStream& out, int32_t start = 0, int32_t length = 0) const;
    // First field at index >= start with the id and at least 4 data bytes: copies those 4 bytes. Returns
    // the index or -1 leaving value unchanged.
    int32_t getValue(uint32_t id, int32_t& value, int32_t start = 0) const;
    int32_t getValue(uint32_t id, uint32_t& value, int32_t start = 0) const;
    const NVItem* findItem(uint32_t id) const;
    // First field at index >= index with the id; index becomes its position. Null when there is none.
    const NVItem* findNextItem(uint32_t id, int32_t& index) const;
    // The field at index when its id equals id; null otherwise.
    const NVItem* itemAt(uint32_t id, int32_t index) const;

    uint32_t commandId() const { return command_; }
    int32_t commandType() const { return static_cast<int32_t>(command_ >> 28); }
    int32_t commandGroup() const { return static_cast<int32_t>((command_ >> 16) & 0xFFF); }
    int32_t commandNumber() const { return static_cast<int32_t>(command_ & 0xFFFF); }

    // The top-level items of the last parse (normally the command item alone).
    const std::vector<NVItem>& topLevelItems() const { return items_; }
    // The length word and the four reserved words as last written or parsed.
    const uint8_t* header() const { return header_; }
    // The packet's bytes; null when it holds no stream.
    TRyxMemoryStream* stream() const { return stream_.get(); }
    // Why the last parse failed; empty after a successful one.
    const char* parseError() const { return parseError_; }

    // ---- lifecycle

    // Command id 0, no items (their storage kept for the next parse), stream emptied keeping its
    // capacity, header zeroed.
    void clear();
    // Moves the stream with its release function out, then clear(); the packet has no stream afterwards.
    NVStreamHandle takeStream();

private:
    void writeHeaderIfNeeded();
    void writeWord(uint32_t word);
    void writeWordAt(uint64_t offset, uint32_t word);
    void releaseItems();
    bool parse();
    bool parseItem(uint64_t& position, uint64_t end, int depth, std::vector<NVItem>& list);
    bool reject(const char* reason);

    uint32_t command_ = 0;
    std::vector<NVItem> items_;
    // Storage of the command item's child list, kept between parses so a reused packet parses without
    // allocating.
    std::vector<NVItem> spareChildren_;
    NVStreamHandle stream_;
    uint8_t header_[kNVHeaderSize] = {};
    const char* parseError_ = "";
};

// Writes counted texts into one packet: field 0x40110014 holding the byte count as a 32-bit word and the
// bytes without a terminating zero.
class NVPacketTextWriter {
public:
    explicit NVPacketTextWriter(TNVPacket& packet) : packet_(packet) {}
    void write(const std::string& text);

private:
    TNVPacket& packet_;  // Not owned.
};

}  // namespace vms_common::network
