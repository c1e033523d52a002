#include "common/model/param/param_settings.h"

#include "common/base/memory/slab_block_pool.h"
#include "common/base/text/text_conversions.h"
#include "common/system/logger/logger.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <mutex>
#include <new>
#include <vector>

namespace vms_common::param {

namespace {

// The "not found" answer of a set: a copy of one whose name is shared, so that a set's own costs no text.
std::unique_ptr<TKVParamNull> makeNullParam()
{
    // Never destroyed: sets made while the process ends still copy it.
    static const TKVParamNull* const named = [] {
        auto* param = new TKVParamNull("NULL");
        param->shareNames();
        return param;
    }();
    return std::make_unique<TKVParamNull>(*named);
}

}  // namespace

// The members of a set that makes them on first use: a byte per position of the prototype naming the made
// copy (0: not made), the first copies made, and the memory they live in (a record usually makes the few
// members its text named, which fit the first block; more blocks are added as needed and never move, so
// a made member keeps its address). A set that reaches more members than the table holds makes them all.
struct TKVSettings::LazyMembers {
    static constexpr int32_t madeCapacity = madeOnFirstUseCapacity;

    static constexpr std::size_t firstBytes = 1024;
    static constexpr std::size_t pooledBlockBytes = 2 * firstBytes;

    // The tables and the blocks after the first, of which a device list makes thousands, come from pools of
    // their own (see slab_block_pool.h). Never destroyed: sets may end while the process ends.
    static ryx::SlabBlockPool& tablePool()
    {
        static ryx::SlabBlockPool* const pool = new ryx::SlabBlockPool(sizeof(LazyMembers), alignof(LazyMembers));
        return *pool;
    }
    static ryx::SlabBlockPool& blockPool()
    {
        static ryx::SlabBlockPool* const pool = new ryx::SlabBlockPool(pooledBlockBytes, alignof(std::max_align_t));
        return *pool;
    }
    static void* operator new(std::size_t size)
    {
        return size == sizeof(LazyMembers) ? tablePool().allocate() : ::operator new(size);
    }
    static void operator delete(void* table, std::size_t size) noexcept
    {
        if (size == sizeof(LazyMembers)) {
            tablePool().release(table);
        } else {
            ::operator delete(table);
        }
    }
    static_assert(madeCapacity < 256, "a slot names a made member in one byte");

    // The prototype has made all its members (addLazyCopiesOf sees to it).
    explicit LazyMembers(const TKVSettings& source)
        : prototype(&source), prototypeMembers(source.params_.data()), count(source.memberCount()),
          moreSlots(count > inlineSlotCount ? new std::atomic<uint8_t>[static_cast<std::size_t>(count)]() : nullptr),
          slots(moreSlots != nullptr ? moreSlots.get() : inlineSlots)
    {
    }

    // Where a copy of the parameter goes: objectSize() bytes at the alignment of every kind.
    void* reserve(std::size_t size)
    {
        constexpr std::size_t alignment = kvParamAlignment;
        const std::size_t aligned = (size + alignment - 1) / alignment * alignment;
        if (firstUsed + aligned <= sizeof(first)) {
            void* place = first + firstUsed;
            firstUsed += aligned;
            return place;
        }
        if (blocks.empty() || lastUsed + aligned > blocks.back().size) {
            blocks.push_back(makeBlock(std::max(aligned, pooledBlockBytes)));
            lastUsed = 0;
        }
        void* place = blocks.back().bytes.get() + lastUsed;
        lastUsed += aligned;
        return place;
    }

    bool holds(const TKVParam* param) const
    {
        auto within = [param](const std::byte* start, std::size_t size) {
            const auto* bytes = reinterpret_cast<const std::byte*>(param);
            return std::less_equal<const std::byte*>()(start, bytes) &&
                   std::less<const std::byte*>()(bytes, start + size);
        };
        if (within(first, sizeof(first))) {
            return true;
        }
        return std::any_of(blocks.begin(), blocks.end(),
                           [&](const Block& block) { return within(block.bytes.get(), block.size); });
    }

    // Ends a copy this set made.
    void end(TKVParam* param) const
    {
        if (holds(param)) {
            param->~TKVParam();
        } else {
            delete param;
        }
    }

    // A copy of the prototype's member at the index, with the set's change flag; called under the mutex.
    TKVParam* copy(int32_t index)
    {
        const TKVParam& source = *prototypeMembers[index];
        const std::size_t size = source.objectSize();
        TKVParam* param = size > 0 ? source.copyAt(reserve(size)) : source.clone();
        if (unmadeModified >= 0) {
            param->setModified(unmadeModified != 0);
        }
        return param;
    }

    // The same, entered in the table; called under the mutex while the table has room.
    TKVParam* make(int32_t index)
    {
        TKVParam* param = copy(index);
        made[madeCount] = param;
        madeAtPosition[madeCount] = index;
        ++madeCount;
        slots[static_cast<std::size_t>(index)].store(static_cast<uint8_t>(madeCount), std::memory_order_release);
        return param;
    }

    // The copy made for the index before every member was made, else null.
    TKVParam* madeAt(int32_t index, std::memory_order order) const
    {
        const uint8_t entry = slots[static_cast<std::size_t>(index)].load(order);
        return entry != 0 ? made[entry - 1] : nullptr;
    }

    struct BlockRelease {
        void operator()(std::byte* bytes) const noexcept
        {
            if (pooled) {
                blockPool().release(bytes);
            } else {
                delete[] bytes;
            }
        }
        bool pooled = false;
    };
    struct Block {
        std::unique_ptr<std::byte[], BlockRelease> bytes;
        std::size_t size;
    };
    static Block makeBlock(std::size_t size)
    {
        if (size == pooledBlockBytes) {
            return Block{{static_cast<std::byte*>(blockPool().allocate()), BlockRelease{true}}, size};
        }
        return Block{{new std::byte[size], BlockRelease{false}}, size};
    }

    std::mutex mutex;
    // Set once every member was made and params_ lists them all; params_ is not written after that.
    std::atomic<bool> allMade{false};
    const TKVSettings* prototype;
    const TKVParam* const* prototypeMembers;
    int32_t count;
    // The change flag of the members not yet made: -1 as the prototype's, else the last one
    // setAllMembersModified gave.
    int8_t unmadeModified = -1;
    // The members made before every one was, in the order they were made; an entry is written before its
    // slot names it and does not change after.
    int32_t madeCount = 0;
    TKVParam* made[madeCapacity];
    // The position of each of `made`.
    MadePositions madeAtPosition;
    // A slot per position of the prototype: in place for a prototype of up to inlineSlotCount members, so
    // that a record of a device list takes one allocation for its table rather than two.
    static constexpr int32_t inlineSlotCount = 256;
    std::atomic<uint8_t> inlineSlots[inlineSlotCount]{};
    std::unique_ptr<std::atomic<uint8_t>[]> moreSlots;
    std::atomic<uint8_t>* slots;
    alignas(kvParamAlignment) std::byte first[firstBytes];
    std::size_t firstUsed = 0;
    std::vector<Block> blocks;
    std::size_t lastUsed = 0;
};

TKVSettings::TKVSettings() : TKVParam(kvpSettings), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const std::string& name)
    : TKVParam(kvpSettings, name), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const std::string& name, const std::string& alias)
    : TKVParam(kvpSettings, name, alias), nullParam_(makeNullParam()), params_(true)
{
}

TKVSettings::TKVSettings(const TKVSettings& other) : TKVParam(kvpSettings), nullParam_(makeNullParam()), params_(true)
{
    assign(other);
}

TKVSettings& TKVSettings::operator=(const TKVSettings& other)
{
    assign(other);
    return *this;
}

TKVSettings::~TKVSettings()
{
    if (lazy_ != nullptr) {
        if (lazy_->allMade.load(std::memory_order_relaxed)) {
            for (std::size_t i = 0; i < params_.size(); ++i) {
                // Members added after every one was made are the set's own.
                if (i < static_cast<std::size_t>(lazy_->count)) {
                    lazy_->end(params_[i]);
                } else {
                    delete params_[i];
                }
            }
        } else {
            for (int32_t i = 0; i < lazy_->madeCount; ++i) {
                lazy_->end(lazy_->made[i]);
            }
        }
        params_.std::vector<TKVParam*>::clear();
        return;
    }
    if (memberBlock_ == nullptr) {
        return;
    }
    for (TKVParam*& param : params_) {
        if (inMemberBlock(param)) {
            param->~TKVParam();
        } else {
            delete param;
        }
        param = nullptr;
    }
    params_.std::vector<TKVParam*>::clear();
}

bool TKVSettings::inMemberBlock(const TKVParam* param) const
{
    const auto* bytes = reinterpret_cast<const std::byte*>(param);
    const std::byte* block = memberBlock_.get();
    return block != nullptr && std::less_equal<const std::byte*>()(block, bytes) &&
           std::less<const std::byte*>()(bytes, block + memberBlockSize_);
}

void TKVSettings::addCopiesOf(const TKVSettings& prototype)
{
    prototype.makeAllMembers();
    if (!params_.empty() || memberBlock_ != nullptr || lazy_ != nullptr) {
        vms_common::logger::Logger::instance().errorf(
            "TKVSettings::addCopiesOf: \"%s\" has members already; they are cloned one by one", getName().c_str());
        for (const TKVParam* param : prototype.params_) {
            add(param->clone());
        }
        return;
    }
    params_.reserve(prototype.params_.size());
    if (prototype.memberBlock_ != nullptr) {
        // A prototype that is itself a block of copies gives its layout: a copy of each of its members
        // has the member's size, so it goes at the member's offset, and the block needs no member's size
        // asked (two virtual calls a member, on every member of a record copied a thousand times).
        memberBlock_.reset(new std::byte[prototype.memberBlockSize_]);
        memberBlockSize_ = prototype.memberBlockSize_;
        const std::byte* source = prototype.memberBlock_.get();
        for (const TKVParam* param : prototype.params_) {
            params_.emplace_back(nullptr);
            params_.back() =
                prototype.inMemberBlock(param)
                    ? param->copyAt(memberBlock_.get() + (reinterpret_cast<const std::byte*>(param) - source))
                    : param->clone();
        }
        membersInPlace_ = true;
        return;
    }
    constexpr std::size_t alignment = kvParamAlignment;
    auto aligned = [](std::size_t size) { return (size + alignment - 1) / alignment * alignment; };
    std::size_t total = 0;
    for (const TKVParam* param : prototype.params_) {
        total += aligned(param->objectSize());
    }
    if (total > 0) {
        // Left uninitialised: every byte of it is the object a copy makes there.
        memberBlock_.reset(new std::byte[total]);
        memberBlockSize_ = total;
    }
    std::size_t offset = 0;
    for (const TKVParam* param : prototype.params_) {
        const std::size_t size = param->objectSize();
        // A member that is made counts as the set's at once, so that a failure half way leaves nothing behind.
        params_.emplace_back(nullptr);
        params_.back() = size > 0 ? param->copyAt(memberBlock_.get() + offset) : param->clone();
        offset += aligned(size);
    }
    // The block's members can only end with the set: a clear would delete them one by one.
    membersInPlace_ = memberBlock_ != nullptr;
}

void TKVSettings::addLazyCopiesOf(const TKVSettings& prototype)
{
    if (!params_.empty() || memberBlock_ != nullptr || lazy_ != nullptr) {
        addCopiesOf(prototype);
        return;
    }
    prototype.makeAllMembers();
    lazy_ = std::make_unique<LazyMembers>(prototype);
    membersInPlace_ = true;
}

void TKVSettings::makeLazyMembers() const
{
    if (lazy_->allMade.load(std::memory_order_acquire)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    makeAllMembersLocked();
}

void TKVSettings::makeAllMembersLocked() const
{
    if (lazy_->allMade.load(std::memory_order_relaxed)) {
        return;
    }
    params_.reserve(static_cast<std::size_t>(lazy_->count));
    for (int32_t i = 0; i < lazy_->count; ++i) {
        TKVParam* param = lazy_->madeAt(i, std::memory_order_relaxed);
        params_.push_back(param != nullptr ? param : lazy_->copy(i));
    }
    lazy_->allMade.store(true, std::memory_order_release);
}

TKVParam* TKVSettings::makeMember(int32_t index) const
{
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    if (!lazy_->allMade.load(std::memory_order_relaxed)) {
        if (TKVParam* made = lazy_->madeAt(index, std::memory_order_relaxed)) {
            return made;
        }
        if (lazy_->madeCount < LazyMembers::madeCapacity) {
            return lazy_->make(index);
        }
        makeAllMembersLocked();
    }
    return params_[static_cast<std::size_t>(index)];
}

// The lookups by position ask the set's own count, not the virtual size(): they run for each member a
// record's readers reach.
int32_t TKVSettings::memberCount() const
{
    if (lazy_ != nullptr && !lazy_->allMade.load(std::memory_order_acquire)) {
        return lazy_->count;
    }
    return static_cast<int32_t>(params_.size());
}

TKVParam* TKVSettings::member(int32_t index) const
{
    if (lazy_ != nullptr && index >= 0 && index < lazy_->count && !lazy_->allMade.load(std::memory_order_acquire)) {
        TKVParam* made = lazy_->madeAt(index, std::memory_order_acquire);
        return made != nullptr ? made : makeMember(index);
    }
    if (index < 0 || index >= memberCount()) {
        return nullParam_.get();
    }
    return params_[static_cast<std::size_t>(index)];
}

const TKVParam& TKVSettings::memberToRead(int32_t index) const
{
    if (lazy_ != nullptr && index >= 0 && index < lazy_->count && !lazy_->allMade.load(std::memory_order_acquire)) {
        const TKVParam* made = lazy_->madeAt(index, std::memory_order_acquire);
        return made != nullptr ? *made : *lazy_->prototypeMembers[index];
    }
    if (index < 0 || index >= memberCount()) {
        return *nullParam_;
    }
    return *params_[static_cast<std::size_t>(index)];
}

TKVParam* TKVSettings::memberIfMade(int32_t index) const
{
    if (lazy_ != nullptr && index >= 0 && index < lazy_->count && !lazy_->allMade.load(std::memory_order_acquire)) {
        return lazy_->madeAt(index, std::memory_order_acquire);
    }
    if (index < 0 || index >= memberCount()) {
        return nullptr;
    }
    return params_[static_cast<std::size_t>(index)];
}

int32_t TKVSettings::madeMemberCount() const
{
    if (lazy_ == nullptr) {
        return memberCount();
    }
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    return lazy_->allMade.load(std::memory_order_relaxed) ? memberCount() : lazy_->madeCount;
}

void TKVSettings::makeMembers(const int32_t* positions, int32_t count) const
{
    if (lazy_ == nullptr || lazy_->allMade.load(std::memory_order_acquire)) {
        return;
    }
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    for (int32_t k = 0; k < count && !lazy_->allMade.load(std::memory_order_relaxed); ++k) {
        const int32_t index = positions[k];
        if (index < 0 || index >= lazy_->count || lazy_->madeAt(index, std::memory_order_relaxed) != nullptr) {
            continue;
        }
        if (lazy_->madeCount < LazyMembers::madeCapacity) {
            lazy_->make(index);
        } else {
            makeAllMembersLocked();
        }
    }
}

int32_t TKVSettings::madePositions(MadePositions& positions) const
{
    if (lazy_ == nullptr) {
        return -1;
    }
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    if (lazy_->allMade.load(std::memory_order_relaxed)) {
        return -1;
    }
    std::copy_n(lazy_->madeAtPosition.begin(), lazy_->madeCount, positions.begin());
    return lazy_->madeCount;
}

const TKVSettings* TKVSettings::lazyPrototype() const
{
    return lazy_ != nullptr ? lazy_->prototype : nullptr;
}

void TKVSettings::setAllMembersModified(bool modified)
{
    if (lazy_ == nullptr) {
        for (TKVParam* param : params_) {
            param->setModified(modified);
        }
        return;
    }
    const std::lock_guard<std::mutex> lock(lazy_->mutex);
    if (lazy_->allMade.load(std::memory_order_relaxed)) {
        for (TKVParam* param : params_) {
            param->setModified(modified);
        }
    } else {
        for (int32_t i = 0; i < lazy_->madeCount; ++i) {
            lazy_->made[i]->setModified(modified);
        }
    }
    lazy_->unmadeModified = modified ? 1 : 0;
}

TKVParam* TKVSettings::clone() const
{
    return new TKVSettings(*this);
}

void TKVSettings::reset()
{
    makeAllMembers();
    for (TKVParam* param : params_) {
        param->reset();
    }
}

void TKVSettings::fromText(const std::string& text)
{
    const kova::StringList lines(text, "");
    for (const std::string& line : lines.lines) {
        parseLine(line);
    }
}

std::string TKVSettings::toText(const std::string& prefix, bool onlyModified) const
{
    std::string memberPrefix;
    if (prefix.empty()) {
        memberPrefix = getName();
    } else if (getName().empty()) {
        memberPrefix = prefix;
    } else {
        memberPrefix = prefix + "." + getName();
    }
    makeAllMembers();
    std::string text;
    for (const TKVParam* param : params_) {
        text += param->toText(memberPrefix, onlyModified);
    }
    return text;
}

void TKVSettings::assign(const TKVSettings& other)
{
    if (&other == this) {
        return;
    }
    copyBase(other);
    makeAllMembers();
    other.makeAllMembers();
    if (membersInPlace_) {
        const int32_t count = std::min(size(), other.size());
        for (int32_t i = 0; i < count; ++i) {
            TKVParam& target = *params_[static_cast<std::size_t>(i)];
            const TKVParam& source = *other.params_[static_cast<std::size_t>(i)];
            if (target.getType() != source.getType()) {
                continue;
            }
            TKVSettings* nested = target.asSettings();
            if (const auto* sourceSet = dynamic_cast<const TKVSettings*>(&source); nested && sourceSet) {
                nested->assign(*sourceSet);
            } else if (nested == nullptr) {
                copyParamValue(target, source);
            }
        }
        return;
    }
    params_.Clear();
    params_.reserve(other.params_.size());
    for (const TKVParam* param : other.params_) {
        params_.Add(param->clone());
    }
}

TKVParam* TKVSettings::findMember(const std::string& trimmedName)
{
    if (kova::sameText(getName(), trimmedName)) {
        return this;
    }
    makeAllMembers();
    for (TKVParam* param : params_) {
        TKVParam* found = param->findByName(trimmedName);
        if (found == nullptr) {
            continue;
        }
        TKVSettings* nested = param->asSettings();
        if (nested != nullptr && found == nested->nullParam()) {
            continue;
        }
        return found;
    }
    return nullptr;
}

TKVParam* TKVSettings::findByName(const std::string& name)
{
    TKVParam* found = findMember(kova::trim(name));
    return found != nullptr ? found : nullParam_.get();
}

TKVParam* TKVSettings::findById(uint32_t id)
{
    if (getId() == id) {
        return this;
    }
    makeAllMembers();
    for (TKVParam* param : params_) {
        if (TKVParam* found = param->findById(id)) {
            return found;
        }
    }
    return nullptr;
}

TKVParam* TKVSettings::item(int32_t index) const
{
    return member(index);
}

int32_t TKVSettings::size() const
{
    return memberCount();
}

TKVParam* TKVSettings::add(TKVParam* param)
{
    makeAllMembers();
    params_.Add(param);
    return param;
}

bool TKVSettings::membersMayGo(const char* operation) const
{
    if (!membersInPlace_) {
        return true;
    }
    vms_common::logger::Logger::instance().errorf(
        "TKVSettings::%s: the members of \"%s\" stay, the record refers to them", operation, getName().c_str());
    return false;
}

void TKVSettings::removeAt(int32_t index)
{
    if (index >= 0 && index < size() && membersMayGo("removeAt")) {
        params_.Delete(index);
    }
}

void TKVSettings::clear()
{
    if (membersMayGo("clear")) {
        params_.Clear();
    }
}

void TKVSettings::parseLine(const std::string& line)
{
    const kova::StringList fields = splitLine(line);
    const std::string fullName = fieldValue(fields, "name");

    std::string rest = line;
    int32_t index = 0;
    const std::string component = takeFirstComponent(rest, index);
    if (component.empty()) {
        return;
    }

    int32_t count = 0;
    makeAllMembers();
    for (TKVParam* param : params_) {
        if (kova::sameText(param->getName(), component)) {
            if (count == index) {
                param->fromText(rest);
                return;
            }
            ++count;
        }
    }

    TKVParam* created = nullptr;
    if (fullName != component) {
        created = new TKVSettings(component);
    } else {
        const auto type = static_cast<int32_t>(kova::strToUIntDef(fieldValue(fields, "type"), 0xFFFFFFFFu));
        created = createParam(type);
        if (created == nullptr) {
            return;
        }
    }
    if (fullName == component && created->asSettings() != nullptr) {
        // A line that names a set itself only names it: handing it the same line again would make the new
        // set create a set of that name once more, without end.
        created->setName(component);
    } else {
        created->fromText(rest);
    }
    add(created);
}

std::string TKVSettings::takeFirstComponent(std::string& line, int32_t& index)
{
    index = 0;
    const std::size_t key = line.find("name=");
    if (key == std::string::npos) {
        return std::string();
    }
    const std::size_t start = key + 5;
    const std::size_t end = line.find(';', start);
    const std::string nameText = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t dot = nameText.find('.');
    if (dot == std::string::npos) {
        return kova::trim(nameText);
    }

    std::string component = nameText.substr(0, dot);
    line.erase(start, dot + 1);

    const std::size_t open = component.find('[');
    if (open != std::string::npos) {
        const std::size_t close = component.find(']', open + 1);
        const std::size_t digitsEnd = close == std::string::npos ? component.size() : close;
        if (digitsEnd > open + 1) {
            index = static_cast<int32_t>(kova::strToUIntDef(component.substr(open + 1, digitsEnd - open - 1), 0));
            component.erase(open);
        }
    }
    return kova::trim(component);
}

TKVParam* TKVSettings::createParam(int32_t type)
{
    switch (type) {
    case kvpBoolean:
        return new TKVParamBoolean();
    case kvpMask:
        return new TKVParamMask();
    case kvpInteger:
        return new TKVParamInteger();
    case kvpDateTime:
        return new TKVParamDateTime();
    case kvpNull:
    case -1:
        return new TKVParamNull();
    case kvpText:
        return new TKVParamText();
    case kvpArray:
        return new TKVParamArray();
    case kvpColor:
        return new TKVParamColor();
    case kvpFloat:
        return new TKVParamFloat();
    case kvpSettings:
        return new TKVSettings();
    case kvpDouble:
        return new TKVParamDouble();
    default:
        return nullptr;
    }
}

}  // namespace vms_common::param
