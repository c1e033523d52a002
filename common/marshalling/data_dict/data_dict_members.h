// Reflection members of data-dictionary resources: a member points into one field of a resource and
// lets generic code (JSON writer and reader, table models) read and write it without knowing the
// resource's type. A resource fills a MemberMap with them (resources::Object::members); the map is
// valid only while that resource lives and is not moved.
//
//   MemberMap map;
//   server.members(map);                                  // "bandwidth", "host", ... in name order
//   auto* port = dynamic_cast<ITypeMember*>(map.find("port"));
//   port->fromString("8443");
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::data_dict::resources {
class Object;
}

namespace vms_common::data_dict::reflect {

// Member flags.
constexpr uint32_t kFlagReadOnly = 0x1;  // left out of request bodies; not editable in tables
constexpr uint32_t kFlagSelected = 0x2;  // written alone under the writer's filter bit 2
constexpr uint32_t kFlagSecret = 0x10;  // a credential: left out of drag data and logs

class ITypeMember;
class IObjectMember;
class IArrayMember;

class IMember {
public:
    virtual ~IMember() = default;
    virtual uint32_t flags() const = 0;
    // The member's kind, null when it is another: the readers and writers ask this for every member of
    // every record, where a dynamic_cast cost a quarter of writing a collection.
    virtual ITypeMember* asType() { return nullptr; }
    virtual IObjectMember* asObject() { return nullptr; }
    virtual IArrayMember* asArray() { return nullptr; }
};

class ITypeMember : public IMember {
public:
    ITypeMember* asType() final { return this; }
    virtual void fromString(const std::string& text) = 0;
    virtual bool isTextual() const = 0;
    virtual bool isString() const = 0;
    virtual bool isInt() const = 0;
    virtual bool isUnsigned() const = 0;
    virtual bool isDouble() const = 0;
    virtual bool isBool() const = 0;
    virtual std::string toString() const = 0;
    virtual int intValue() const = 0;
    virtual uint64_t uint64Value() const = 0;
    virtual double doubleValue() const = 0;
    virtual bool boolValue() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool isInRange() const = 0;
    virtual std::string minimumText() const = 0;
    virtual std::string maximumText() const = 0;
};

// Ordered by name, byte-wise ("Z" before "a", "cloudDevice" before "cloudDeviceId"). Owns its members.
// The entries stay where they were added, in one vector, and a second vector of their indexes keeps the name
// order: a resource lists its members in the order of its fields, and sorting the entries themselves moved a
// name and a member for most additions, a third of writing a record's body. A resource's dozen members cost
// two allocations rather than one node each, and a cleared map keeps its room for the next resource. Members
// made with emplace live in the map's own arena, so reading a collection does not allocate and free every
// member of every record.
class MemberMap {
public:
    // Destroys a member the map made in its arena, deletes one it was handed.
    struct MemberDeleter {
        bool inArena = false;
        void operator()(IMember* member) const
        {
            if (inArena) {
                member->~IMember();
            } else {
                delete member;
            }
        }
    };
    using MemberPtr = std::unique_ptr<IMember, MemberDeleter>;
    using Entry = std::pair<std::string, MemberPtr>;
    using Entries = std::vector<Entry>;

    // Walks the entries in name order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        const_iterator(const Entry* entries, const uint32_t* at) : entries_(entries), at_(at) {}
        reference operator*() const { return entries_[*at_]; }
        pointer operator->() const { return &entries_[*at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const Entry* entries_;
        const uint32_t* at_;
    };

    MemberMap() = default;
    MemberMap(const MemberMap&) = delete;
    MemberMap& operator=(const MemberMap&) = delete;
    virtual ~MemberMap() = default;

    // The order of member names, the same as std::string's: most names differ in their first byte, which
    // decides without a call of memcmp.
    static bool nameBefore(const std::string& a, const std::string& b)
    {
        if (!a.empty() && !b.empty() && a[0] != b[0]) {
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
        }
        return a < b;
    }

    // Keeps the first member under a name: a later one is destroyed.
    void add(const std::string& name, std::unique_ptr<IMember> member)
    {
        addEntry(std::string(name), MemberPtr(member.release(), MemberDeleter{false}));
    }
    template <typename T, typename... Args>
    void emplace(const char* name, Args&&... args)
    {
        void* room = arena_.allocate(sizeof(T), alignof(T));
        addEntry(std::string(name), MemberPtr(new (room) T(std::forward<Args>(args)...), MemberDeleter{true}));
    }
    void clear()
    {
        order_.clear();
        entries_.clear();
        arena_.release();
    }
    size_t size() const { return entries_.size(); }
    // Null when there is no member of that name.
    IMember* find(const std::string& name) const;
    // Throws std::out_of_range ("map::at") for a missing name.
    IMember& at(const std::string& name) const;
    const_iterator begin() const { return const_iterator(entries_.data(), order_.data()); }
    const_iterator end() const { return const_iterator(entries_.data(), order_.data() + order_.size()); }

private:
    // Takes the name's own string: made once, for its entry.
    void addEntry(std::string name, MemberPtr member);
    // The first place in the name order whose name is not before name.
    std::vector<uint32_t>::const_iterator firstNotBefore(const std::string& name) const;

    // Room for the members of a usual resource; more comes from the heap. Declared before the entries,
    // so the members are destroyed before their room goes.
    alignas(std::max_align_t) unsigned char firstRoom_[512];
    std::pmr::monotonic_buffer_resource arena_{firstRoom_, sizeof firstRoom_};
    Entries entries_;
    // Indexes into entries_, in name order.
    std::vector<uint32_t> order_;
};

template <typename T>
class TypeMember;

template <>
class TypeMember<std::string> final : public ITypeMember {
public:
    TypeMember(std::string* value, uint32_t flags) : value_(value), flags_(flags) {}
    uint32_t flags() const override { return flags_; }
    void fromString(const std::string& text) override { *value_ = text; }
    bool isTextual() const override { return false; }
    bool isString() const override { return true; }
    bool isInt() const override { return false; }
    bool isUnsigned() const override { return false; }
    bool isDouble() const override { return false; }
    bool isBool() const override { return false; }
    std::string toString() const override { return *value_; }
    int intValue() const override { return 0; }
    uint64_t uint64Value() const override { return 0; }
    double doubleValue() const override { return 0.0; }
    bool boolValue() const override { return false; }
    bool isEmpty() const override { return value_->empty(); }
    bool isInRange() const override { return true; }
    std::string minimumText() const override { return std::string(); }
    std::string maximumText() const override { return std::string(); }

private:
    std::string* value_;  // Not owned.
    uint32_t flags_;
};

// Texts read after trimming, ignoring case: "1", "-1" and "true" give true; every other text false.
template <>
class TypeMember<bool> final : public ITypeMember {
public:
    TypeMember(bool* value, uint32_t flags) : value_(value), flags_(flags) {}
    uint32_t flags() const override { return flags_; }
    void fromString(const std::string& text) override;
    bool isTextual() const override { return false; }
    bool isString() const override { return false; }
    bool isInt() const override { return false; }
    bool isUnsigned() const override { return false; }
    bool isDouble() const override { return false; }
    bool isBool() const override { return true; }
    std::string toString() const override { return *value_ ? "true" : "false"; }
    int intValue() const override { return 0; }
    uint64_t uint64Value() const override { return 0; }
    double doubleValue() const override { return 0.0; }
    bool boolValue() const override { return *value_; }
    bool isEmpty() const override { return false; }
    bool isInRange() const override { return true; }
    std::string minimumText() const override { return std::string(); }
    std::string maximumText() const override { return std::string(); }

private:
    bool* value_;  // Not owned.
    uint32_t flags_;
};

// Texts read as base 10 with leading blanks allowed and trailing characters ignored; no digits or a
// number beyond 32 bits gives 0.
template <>
class TypeMember<int> final : public ITypeMember {
public:
    TypeMember(int* value, uint32_t flags, int minimum = 0, int maximum = 0)
        : value_(value), flags_(flags), minimum_(minimum), maximum_(maximum)
    {
    }
    uint32_t flags() const override { return flags_; }
    void fromString(const std::string& text) override;
    bool isTextual() const override { return false; }
    bool isString() const override { return false; }
    bool isInt() const override { return true; }
    bool isUnsigned() const override { return false; }
    bool isDouble() const override { return false; }
    bool isBool() const override { return false; }
    std::string toString() const override { return std::to_string(*value_); }
    int intValue() const override { return *value_; }
    uint64_t uint64Value() const override { return static_cast<uint64_t>(static_cast<int64_t>(*value_)); }
    double doubleValue() const override { return static_cast<double>(*value_); }
    bool boolValue() const override { return false; }
    bool isEmpty() const override { return *value_ == 0; }
    bool isInRange() const override { return minimum_ <= *value_ && *value_ <= maximum_; }
    std::string minimumText() const override { return std::to_string(minimum_); }
    std::string maximumText() const override { return std::to_string(maximum_); }

private:
    int* value_;  // Not owned.
    uint32_t flags_;
    int minimum_;
    int maximum_;
};

class IObjectMember : public IMember {
public:
    IObjectMember* asObject() final { return this; }
    virtual MemberMap& members() = 0;
};

// A nested record held by value in its parent; its map is filled once, when the member is made.
template <typename T>
class ObjectMember final : public IObjectMember {
public:
    explicit ObjectMember(T* record) : record_(record) { record_->members(map_); }
    uint32_t flags() const override { return 0; }
    MemberMap& members() override { return map_; }

private:
    T* record_;  // Not owned.
    MemberMap map_;
};

class IArrayMember : public IMember {
public:
    IArrayMember* asArray() final { return this; }
    // The members of the element at index; an index at or beyond the size appends one default element
    // and gives the new last one. The same map object is refilled on every call.
    virtual MemberMap& element(uint64_t index) = 0;
    virtual void clear() = 0;
    virtual uint64_t size() const = 0;
    // An index at or beyond the size removes nothing.
    virtual void erase(uint64_t index) = 0;
    virtual std::shared_ptr<resources::Object> newElement() const = 0;
};

template <typename T>
class ArrayMember final : public IArrayMember {
public:
    explicit ArrayMember(std::vector<T>* elements) : elements_(elements) {}
    uint32_t flags() const override { return 0; }
    MemberMap& element(uint64_t index) override
    {
        T* target;
        if (index < elements_->size()) {
            target = &(*elements_)[static_cast<size_t>(index)];
        } else {
            elements_->emplace_back();
            target = &elements_->back();
        }
        map_.clear();
        target->members(map_);
        return map_;
    }
    void clear() override
    {
        map_.clear();
        elements_->clear();
    }
    uint64_t size() const override { return elements_->size(); }
    void erase(uint64_t index) override
    {
        if (index >= elements_->size()) {
            return;
        }
        map_.clear();
        elements_->erase(elements_->begin() + static_cast<std::ptrdiff_t>(index));
    }
    std::shared_ptr<resources::Object> newElement() const override { return std::make_shared<T>(); }

private:
    std::vector<T>* elements_;  // Not owned.
    MemberMap map_;
};

}  // namespace vms_common::data_dict::reflect
