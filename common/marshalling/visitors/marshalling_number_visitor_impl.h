// The overrides of NumberVisitor; included only by the .cpp of a derived visitor, which instantiates
// `template class NumberVisitor<Its>;` after defining its visitNumber template.
#pragma once

#include "common/marshalling/visitors/marshalling_number_visitor.h"

namespace vms_common::marshalling {

// Forwards each number kind to the derived visitor's visitNumber, turning a run-time virtual call
// into a template call that knows the exact type. The cast holds only if Derived itself inherits
// from NumberVisitor<Derived>, and visitNumber must be accessible from this base. T is deduced
// from both the value and its attributes, so the two must agree; bool has its own visit method and
// does not pass through here.
template <typename Derived>
void NumberVisitor<Derived>::visitFloat(const std::string& name, float& value, const Attributes<float>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitDouble(const std::string& name, double& value, const Attributes<double>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

// T is int8_t, a character type on the usual platforms: a visitNumber that streams it as it is
// writes a character, not digits.
template <typename Derived>
void NumberVisitor<Derived>::visitInt8(const std::string& name, int8_t& value, const Attributes<int8_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitInt16(const std::string& name, int16_t& value, const Attributes<int16_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

// Values beyond 2^53 in size may lose digits if visitNumber passes them through a double.
template <typename Derived>
void NumberVisitor<Derived>::visitInt64(const std::string& name, int64_t& value, const Attributes<int64_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitUInt8(const std::string& name, uint8_t& value, const Attributes<uint8_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitUInt16(const std::string& name, uint16_t& value,
                                         const Attributes<uint16_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

template <typename Derived>
void NumberVisitor<Derived>::visitUInt32(const std::string& name, uint32_t& value,
                                         const Attributes<uint32_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

// Values above INT64_MAX do not fit a signed 64-bit number, so visitNumber needs an unsigned path
// for this type.
template <typename Derived>
void NumberVisitor<Derived>::visitUInt64(const std::string& name, uint64_t& value,
                                         const Attributes<uint64_t>& attributes)
{
    static_cast<Derived*>(this)->visitNumber(name, value, attributes);
}

}  // namespace vms_common::marshalling
