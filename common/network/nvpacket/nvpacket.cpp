#include "common/network/nvpacket/nvpacket.h"

#include <cstring>
#include <utility>

namespace vms_common::network {

namespace {

constexpr uint32_t kIdCountedText = 0x40110014;
constexpr uint32_t kIdCountedTextOld = 0x4011000E;

uint32_t loadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void storeWord(uint8_t* p, uint32_t word)
{
    p[0] = static_cast<uint8_t>(word);
    p[1] = static_cast<uint8_t>(word >> 8);
    p[2] = static_cast<uint8_t>(word >> 16);
    p[3] = static_cast<uint8_t>(word >> 24);
}

uint32_t paddingFor(int64_t length)
{
    return static_cast<uint32_t>((4 - length % 4) % 4);
}

const std::vector<NVItem>& emptyItems()
{
    static const std::vector<NVItem> empty;
    return empty;
}

}  // namespace

NVStreamHandle makeOwnedNVStream()
{
    return NVStreamHandle(new TRyxMemoryStream, [](TRyxMemoryStream* stream) { delete stream; });
}

// ---------------------------------------------------------------------------------------------------------
// NVItem

NVItem::NVItem(NVItem&& other) noexcept
    : kind(other.kind), id(other.id), size(other.size), data(other.data), children(std::move(other.children))
{
    other.kind = 0;
    other.id = 0;
    other.size = 0;
    other.data = nullptr;
    other.children.clear();
}

NVItem& NVItem::operator=(NVItem&& other) noexcept
{
    if (this != &other) {
        kind = std::exchange(other.kind, 0);
        id = std::exchange(other.id, 0u);
        size = std::exchange(other.size, 0);
        data = std::exchange(other.data, nullptr);
        children = std::move(other.children);
        other.children.clear();
    }
    return *this;
}

void NVItem::clear()
{
    kind = 0;
    id = 0;
    size = 0;
    data = nullptr;
    children.clear();
}

uint32_t nvItemUInt(const NVItem& item)
{
    if (item.data == nullptr || item.size < 4) {
        return 0;
    }
    uint32_t word = loadWord(item.data);
    return item.kind == NVKind::Inline ? (word & 0x0FFFFFFFu) : word;
}

std::string nvItemText(const NVItem& item)
{
    if (item.data == nullptr || item.size <= 0) {
        return std::string();
    }
    const char* data = reinterpret_cast<const char*>(item.data);
    if (item.id == kNVTextFieldId) {
        return std::string(data, static_cast<size_t>(item.size));
    }
    if (item.id == kIdCountedText || item.id == kIdCountedTextOld) {
        if (item.size < 4) {
            return std::string();
        }
        uint32_t count = loadWord(item.data);
        if (count > static_cast<uint32_t>(item.size) - 4) {
            return std::string();
        }
        return std::string(data + 4, count);
    }
    return std::string();
}

// ---------------------------------------------------------------------------------------------------------
// TNVPacket: construction

TNVPacket::TNVPacket(uint32_t command) : stream_(makeOwnedNVStream())
{
    setCommand(command);
}

TNVPacket::TNVPacket(NVStreamHandle stream) : stream_(std::move(stream))
{
}

TNVPacket::TNVPacket(const TNVPacket& other) : command_(other.command_), stream_(makeOwnedNVStream())
{
    std::memcpy(header_, other.header_, sizeof(header_));
    if (other.stream_ && other.stream_->size() > 0) {
        stream_->write(other.stream_->memory(), static_cast<int>(other.stream_->size()));
    }
    parse();
}

TNVPacket::TNVPacket(TNVPacket&& other) noexcept
    : command_(std::exchange(other.command_, 0u)), items_(std::move(other.items_)),
      spareChildren_(std::move(other.spareChildren_)), stream_(std::move(other.stream_)),
      parseError_(std::exchange(other.parseError_, ""))
{
    std::memcpy(header_, other.header_, sizeof(header_));
    std::memset(other.header_, 0, sizeof(other.header_));
    other.items_.clear();
    other.spareChildren_.clear();
}

TNVPacket& TNVPacket::operator=(TNVPacket&& other) noexcept
{
    if (this != &other) {
        command_ = std::exchange(other.command_, 0u);
        items_ = std::move(other.items_);
        spareChildren_ = std::move(other.spareChildren_);
        stream_ = std::move(other.stream_);
        parseError_ = std::exchange(other.parseError_, "");
        std::memcpy(header_, other.header_, sizeof(header_));
        std::memset(other.header_, 0, sizeof(other.header_));
        other.items_.clear();
        other.spareChildren_.clear();
    }
    return *this;
}

TNVPacket::~TNVPacket() = default;

// ---------------------------------------------------------------------------------------------------------
// TNVPacket: building

void TNVPacket::writeWord(uint32_t word)
{
    uint8_t bytes[4];
    storeWord(bytes, word);
    stream_->write(bytes, 4);
}

void TNVPacket::writeWordAt(uint64_t offset, uint32_t word)
{
    stream_->seek(offset);
    writeWord(word);
}

void TNVPacket::writeHeaderIfNeeded()
{
    if (stream_->size() < static_cast<uint64_t>(kNVHeaderSize)) {
        stream_->write(header_, kNVHeaderSize);
    }
}

void TNVPacket::setCommand(uint32_t command)
{
    if (!stream_) {
        return;
    }
    writeHeaderIfNeeded();
    command_ = command;
    if (command != 0) {
        stream_->seek(kNVHeaderSize);
        writeWord(makeNVDescriptor(NVKind::Field, 1));
        writeWord(command);
    }
}

void TNVPacket::addField(uint32_t id, const void* data, int32_t length, int32_t kind)
{
    if (!stream_ || (kind == NVKind::Field && id == 0)) {
        return;
    }
    if (length < 0 || data == nullptr) {
        length = 0;
    }
    const uint32_t padding = paddingFor(length);
    uint32_t count = 0;
    if (kind == NVKind::Field) {
        count = (static_cast<uint32_t>(length) + padding) / 4 + 1;
    } else if (kind == NVKind::Raw) {
        count = (static_cast<uint32_t>(length) + padding) / 4;
    } else if (kind == NVKind::Inline && data != nullptr) {
        uint32_t value = 0;
        std::memcpy(&value, data, sizeof(value));
        count = value;
    }
    writeHeaderIfNeeded();
    writeWord(makeNVDescriptor(kind, count));
    if (kind == NVKind::Field || kind == NVKind::Raw) {
        if (kind == NVKind::Field) {
            writeWord(id);
        }
        stream_->write(data, length);
        static const uint8_t zeros[4] = {};
        stream_->write(zeros, static_cast<int>(padding));
    }
}

int64_t TNVPacket::addFileField(uint32_t id, const std::string& path)
{
    if (!stream_ || id == 0) {
        return 0;
    }
    writeHeaderIfNeeded();
    const uint64_t start = stream_->position();
    writeWord(0);
    writeWord(id);
    const int64_t bytes = stream_->writeFromFile(path);
    const uint32_t padding = paddingFor(bytes);
    static const uint8_t zeros[4] = {};
    stream_->write(zeros, static_cast<int>(padding));
    const uint64_t end = stream_->position();
    const uint64_t padded = static_cast<uint64_t>(bytes) + padding;
    writeWordAt(start, makeNVDescriptor(NVKind::Field, static_cast<uint32_t>(padded / 4 + 1)));
    stream_->seek(end);
    return bytes;
}

void TNVPacket::finish()
{
    if (!stream_) {
        return;
    }
    const uint32_t size = static_cast<uint32_t>(stream_->size());
    const uint32_t lengthWord = size - 4;
    storeWord(header_, lengthWord);
    writeWordAt(0, lengthWord);
    if (command_ != 0) {
        const uint32_t count = (4u * size - 96u) >> 4;
        writeWordAt(kNVHeaderSize, makeNVDescriptor(NVKind::Field, count));
    }
    stream_->seek(stream_->size());
}

void NVPacketTextWriter::write(const std::string& text)
{
    const uint32_t count = static_cast<uint32_t>(text.size());
    std::string buffer(4 + text.size(), '\0');
    storeWord(reinterpret_cast<uint8_t*>(&buffer[0]), count);
    std::memcpy(&buffer[4], text.data(), text.size());
    packet_.addField(kIdCountedText, buffer.data(), static_cast<int32_t>(buffer.size()), NVKind::Field);
}

// ---------------------------------------------------------------------------------------------------------
// TNVPacket: reading

bool TNVPacket::setStream(NVStreamHandle stream)
{
    clear();
    stream_ = std::move(stream);
    return parse();
}

bool TNVPacket::reject(const char* reason)
{
    parseError_ = reason;
    releaseItems();
    return false;
}

bool TNVPacket::parse()
{
    releaseItems();
    parseError_ = "";
    if (!stream_) {
        return reject("no bytes");
    }
    const uint64_t size = stream_->size();
    if (size < static_cast<uint64_t>(kNVMinPacketSize) || size > 0x7FFFFFFFu) {
        return reject("packet size out of range");
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(stream_->memory());
    std::memcpy(header_, base, kNVHeaderSize);
    if (loadWord(base) != size - 4) {
        return reject("length word does not match the packet size");
    }
    uint64_t position = kNVHeaderSize;
    while (size - position > 3) {
        if (!parseItem(position, size, 0, items_)) {
            return false;
        }
    }
    if (!items_.empty()) {
        command_ = items_.front().id;
    }
    return true;
}

// Parses the item at position, which must lie wholly before end; moves position past it.
bool TNVPacket::parseItem(uint64_t& position, uint64_t end, int depth, std::vector<NVItem>& list)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(stream_->memory());
    if (end - position < 4) {
        return reject("item descriptor runs past its container");
    }
    const NVDescriptor descriptor = splitNVDescriptor(loadWord(base + position));
    const uint8_t* descriptorPointer = base + position;
    position += 4;
    const uint64_t available = end - position;
    switch (descriptor.kind) {
    case NVKind::Empty:
        list.emplace_back(NVKind::Empty, 0u, 0, nullptr);
        return true;
    case NVKind::Inline:
        list.emplace_back(NVKind::Inline, 0u, 4, descriptorPointer);
        return true;
    case NVKind::Raw: {
        const uint64_t bytes = 4ull * descriptor.count;
        if (bytes > kNVMaxRawBytes) {
            return reject("raw item too large");
        }
        if (bytes > available) {
            return reject("raw item runs past its container");
        }
        list.emplace_back(NVKind::Raw, 0u, static_cast<int32_t>(bytes), base + position);
        position += bytes;
        return true;
    }
    case NVKind::Field:
        break;
    default:
        return reject("invalid item kind");
    }

    if (descriptor.count == 0) {
        return reject("field without an id word");
    }
    const uint64_t bytes = 4ull * descriptor.count;
    if (bytes > available) {
        return reject("field runs past its container");
    }
    const uint32_t id = loadWord(base + position);
    const int32_t dataSize = static_cast<int32_t>(bytes - 4);
    const uint64_t dataStart = position + 4;
    const uint64_t dataEnd = position + bytes;
    list.emplace_back(NVKind::Field, id, dataSize, base + dataStart);
    position = dataEnd;

    const int32_t type = static_cast<int32_t>(id >> 28);
    const bool container = type != 0 && (depth == 0 || type == 1 || type == 3);
    if (!container) {
        return true;
    }
    if (depth + 1 > kMaxNVNestingDepth) {
        return reject("items nested too deeply");
    }
    NVItem& item = list.back();
    if (depth == 0) {
        item.children = std::move(spareChildren_);
        item.children.clear();
    }
    uint64_t childPosition = dataStart;
    while (dataEnd - childPosition > 3) {
        // The item stays in place while its children are appended: only its own list grows.
        if (!parseItem(childPosition, dataEnd, depth + 1, item.children)) {
            return false;
        }
    }
    return true;
}

const std::vector<NVItem>& TNVPacket::items() const
{
    if (items_.empty()) {
        return emptyItems();
    }
    return items_.front().children;
}

namespace {

int32_t findFrom(const std::vector<NVItem>& list, uint32_t id, int32_t start)
{
    const int32_t count = static_cast<int32_t>(list.size());
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
        if (list[static_cast<size_t>(i)].id == id) {
            return i;
        }
    }
    return -1;
}

std::string textUpToZero(const NVItem& item)
{
    if (item.data == nullptr || item.size <= 0) {
        return std::string();
    }
    const char* data = reinterpret_cast<const char*>(item.data);
    const void* zero = std::memchr(data, 0, static_cast<size_t>(item.size));
    const size_t length =
        zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : static_cast<size_t>(item.size);
    return std::string(data, length);
}

}  // namespace

int32_t TNVPacket::getString(uint32_t id, std::string& text, int32_t start) const
{
    const auto& list = items();
    const int32_t index = findFrom(list, id, start);
    if (index >= 0) {
        text = textUpToZero(list[static_cast<size_t>(index)]);
    }
    return index;
}

bool TNVPacket::hasString(uint32_t id, std::string& text) const
{
    return getString(id, text, 0) >= 0;
}

int32_t TNVPacket::getData(uint32_t id, TRyxMemoryStream& out, int32_t start, int32_t length) const
{
    const auto& list = items();
    const int32_t index = findFrom(list, id, start);
    if (index < 0) {
        return -1;
    }
    const NVItem& item = list[static_cast<size_t>(index)];
    if (item.data != nullptr && item.size > 0) {
        out.write(item.data, item.size);
    }
    if (length > 0 && static_cast<uint64_t>(length) <= out.size()) {
        out.setSize(static_cast<uint64_t>(length), true);
    }
    return index;
}

int32_t TNVPacket::getValue(uint32_t id, int32_t& value, int32_t start) const
{
    uint32_t word = 0;
    const int32_t index = getValue(id, word, start);
    if (index >= 0) {
        value = static_cast<int32_t>(word);
    }
    return index;
}

int32_t TNVPacket::getValue(uint32_t id, uint32_t& value, int32_t start) const
{
    const auto& list = items();
    const int32_t index = findFrom(list, id, start);
    if (index < 0) {
        return -1;
    }
    const NVItem& item = list[static_cast<size_t>(index)];
    if (item.data == nullptr || item.size < 4) {
        return -1;
    }
    value = loadWord(item.data);
    return index;
}

const NVItem* TNVPacket::findItem(uint32_t id) const
{
    int32_t index = 0;
    return findNextItem(id, index);
}

const NVItem* TNVPacket::findNextItem(uint32_t id, int32_t& index) const
{
    const auto& list = items();
    const int32_t found = findFrom(list, id, index);
    if (found < 0) {
        return nullptr;
    }
    index = found;
    return &list[static_cast<size_t>(found)];
}

const NVItem* TNVPacket::itemAt(uint32_t id, int32_t index) const
{
    const auto& list = items();
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        return nullptr;
    }
    const NVItem& item = list[static_cast<size_t>(index)];
    return item.id == id ? &item : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// TNVPacket: lifecycle

void TNVPacket::releaseItems()
{
    // The command item's child list keeps the larger storage for the next parse.
    if (!items_.empty() && items_.front().children.capacity() >= spareChildren_.capacity()) {
        spareChildren_ = std::move(items_.front().children);
        spareChildren_.clear();
    }
    items_.clear();
}

void TNVPacket::clear()
{
    command_ = 0;
    releaseItems();
    if (stream_) {
        stream_->setSize(0, true);
    }
    std::memset(header_, 0, sizeof(header_));
}

NVStreamHandle TNVPacket::takeStream()
{
    NVStreamHandle stream = std::move(stream_);
    stream_ = nullptr;
    clear();
    return stream;
}

}  // namespace vms_common::network
