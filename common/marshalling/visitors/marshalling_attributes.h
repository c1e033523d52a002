// Attributes that a record gives each field it presents to a visitor, and the field selection (Dto) that
// serializers and deserializers test them against.
//
//   visitor.visitInt32("port", port, Attributes<int>(kContextAll, kCheckRange, 1, 65535));
//
// contexts: the set of contexts the field takes part in; a selection (Dto) with mask 4 takes the fields
// of a create body, 16 those of an update body. checks: 1 required, 2 non-empty text, 4 range. kSecret
// marks a credential: writers for drag data and logs leave such fields out; readers ignore the bit.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace vms_common::marshalling {

// Context bits.
constexpr uint32_t kContextIdentity = 0x2;
constexpr uint32_t kContextCreate = 0x4;
constexpr uint32_t kContextUpdate = 0x10;
// The usual set of a field that is sent in create and update bodies (2, 4 and 16).
constexpr uint32_t kContextAll = 0x16;

// Check bits.
constexpr uint32_t kCheckRequired = 0x1;
constexpr uint32_t kCheckNonEmpty = 0x2;
constexpr uint32_t kCheckRange = 0x4;
// Not a check: marks a credential (user name, password, token). No reader tests it.
constexpr uint32_t kSecret = 0x100;

template <typename T, typename = void>
class Attributes {
public:
    Attributes(uint32_t contexts, uint32_t checks) : contexts(contexts), checks(checks) {}
    virtual ~Attributes() = default;

    uint32_t contexts;
    uint32_t checks;
};

// Numbers other than bool carry their allowed range.
template <typename T>
class Attributes<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
public:
    Attributes(uint32_t contexts, uint32_t checks, T min, T max)
        : contexts(contexts), checks(checks), min(min), max(max)
    {
    }
    virtual ~Attributes() = default;

    uint32_t contexts;
    uint32_t checks;
    T min;
    T max;
};

// A byte string with an optional subtype. A value read from JSON without a subtype has all bits set.
struct BinaryValue {
    std::vector<uint8_t> bytes;
    uint64_t subtype = 0;
};

class IDto {
public:
    virtual ~IDto() = default;
    // Whether a field with these contexts takes part.
    virtual bool check(uint32_t contexts) const = 0;
};

class Dto : public IDto {
public:
    explicit Dto(int32_t mask) : mask(mask) {}
    // True when contexts and mask share a bit: mask 0 refuses every field, contexts 0 is always refused.
    bool check(uint32_t contexts) const override { return (contexts & static_cast<uint32_t>(mask)) != 0; }

    const int32_t mask;
};

}  // namespace vms_common::marshalling
