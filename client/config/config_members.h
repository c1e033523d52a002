// Configuration records: objects whose whole state is an ordered list of named, typed members, so that
// generic code can show them as table rows (one column per member), edit a cell by column name, copy a
// record and tell records apart by their uid.
//
//   class LayoutConfig : public BaseConfig {
//   public:
//       LayoutConfig() : BaseConfig("layout") { append(rows); }
//       LayoutConfig(const LayoutConfig& other) : BaseConfig(other), rows(other.rows) { append(rows); }
//       Int rows{"Rows"};
//   };
//
// Member text forms never depend on the locale ("." as decimal point, no grouping).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"

namespace vms_common::config {

// One named value; always a field of its record (no virtual destructor: never deleted on its own).
class Member {
public:
    const std::string& name() const { return name_; }
    virtual std::string toString() const = 0;
    virtual void fromString(const std::string& text) = 0;

protected:
    explicit Member(std::string name) : name_(std::move(name)) {}
    Member(const Member&) = default;
    Member& operator=(const Member&) = default;
    ~Member() = default;

private:
    std::string name_;
};

class String final : public Member {
public:
    explicit String(std::string name) : Member(std::move(name)) {}
    String(std::string name, std::string initial) : Member(std::move(name)), value(std::move(initial)) {}
    std::string toString() const override { return value; }
    void fromString(const std::string& text) override { value = text; }
    std::string value;
};

// Read as base 10 (blanks, a sign, digits up to the first other character); no digits or a number
// beyond 32 bits leaves the value.
class Int final : public Member {
public:
    explicit Int(std::string name) : Member(std::move(name)) {}
    Int(std::string name, int32_t initial) : Member(std::move(name)), value(initial) {}
    std::string toString() const override { return std::to_string(value); }
    void fromString(const std::string& text) override;
    int32_t value = 0;
};

// Written "1"/"0". Read after trimming and ignoring case: "1", "-1" and "true" give true, "0" and
// "false" false; otherwise an empty text gives true, a text beginning "true" true, any other false.
class Bool final : public Member {
public:
    explicit Bool(std::string name) : Member(std::move(name)) {}
    std::string toString() const override { return value ? "1" : "0"; }
    void fromString(const std::string& text) override;
    bool value = false;
};

// Written with six decimals ("0.500000"); read as a decimal number, a text without one leaves the value.
class Double final : public Member {
public:
    explicit Double(std::string name) : Member(std::move(name)) {}
    std::string toString() const override;
    void fromString(const std::string& text) override;
    double value = 0;
};

// Read as strtoull does in base 10: no digits give 0, a number beyond 64 bits the largest value.
class Uint64 final : public Member {
public:
    explicit Uint64(std::string name) : Member(std::move(name)) {}
    std::string toString() const override { return std::to_string(value); }
    void fromString(const std::string& text) override;
    uint64_t value = 0;
};

// Bytes written as standard base64; a text read back is decoded into the bytes, so a written value
// round-trips. A text that is not exactly such base64 is refused and the bytes stay as they are.
class Buffer final : public Member {
public:
    explicit Buffer(std::string name) : Member(std::move(name)) {}
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    std::string toString() const override;
    void fromString(const std::string& text) override;
    TRyxMemoryStream value;
};

class ObjectBase {
public:
    virtual ~ObjectBase() = default;
    const std::string& typeName() const { return typeName_; }
    // The record's members in column order; points into this object.
    const std::vector<Member*>& members() const { return members_; }
    // First member of that name (exact comparison); null when none.
    Member* member(const std::string& name) const;

protected:
    explicit ObjectBase(std::string typeName) : typeName_(std::move(typeName)) { members_.reserve(kUsualMembers); }
    // Copies the type name only: the copy lists its own members.
    ObjectBase(const ObjectBase& other) : typeName_(other.typeName_) { members_.reserve(other.members_.size()); }
    ObjectBase& operator=(const ObjectBase&) = delete;
    void append(Member& member) { members_.push_back(&member); }

private:
    // Room for the members of nearly every record at once: a site's thousands of records are made in one go,
    // and growing each list one member at a time cost a tenth of making them.
    static constexpr size_t kUsualMembers = 16;

    std::string typeName_;
    std::vector<Member*> members_;
};

class BaseConfig : public ObjectBase {
public:
    explicit BaseConfig(std::string typeName);
    BaseConfig(std::string typeName, std::string uidText);
    BaseConfig(const BaseConfig& other);
    ~BaseConfig() override = default;

    Int id{"Id"};
    String uid{"Uid"};
    String parentUid{"ParentUid"};
    String tag{"Tag"};
    String name{"Name"};
    Int subType{"SubType"};

private:
    void appendBaseMembers();
};

// A new version-4 uuid from the system's random source, in base64 (24 characters, "==" at the end).
// Throws std::system_error when the random source fails.
std::string randomUid();
// The version-5 uuid of the name in the nil namespace, in base64: the same text in every run.
std::string nameUid(const std::string& name);

}  // namespace vms_common::config
