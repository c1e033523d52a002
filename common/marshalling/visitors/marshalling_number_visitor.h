// A visitor base for writers and readers that treat every number field alike: the ten number kinds of
// IVisitor all go to the derived visitor's one member template
//
//   template <typename T> void visitNumber(const std::string& name, T& value, const Attributes<T>& a);
//
// which picks per type with `if constexpr`. The overrides are defined in
// marshalling_number_visitor_impl.h; a derived visitor declares
// `extern template class NumberVisitor<Its>;` after its class and instantiates the base in its own .cpp,
// so that the template and its callers live in one translation unit.
#pragma once

#include <cstdint>
#include <string>

#include "common/marshalling/visitors/marshalling_visitor.h"

namespace vms_common::marshalling {

template <typename Derived>
class NumberVisitor : public IVisitor {
public:
    void visitFloat(const std::string& name, float& value, const Attributes<float>& attributes) override;
    void visitDouble(const std::string& name, double& value, const Attributes<double>& attributes) override;
    void visitInt8(const std::string& name, int8_t& value, const Attributes<int8_t>& attributes) override;
    void visitInt16(const std::string& name, int16_t& value, const Attributes<int16_t>& attributes) override;
    void visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& attributes) override;
    void visitInt64(const std::string& name, int64_t& value, const Attributes<int64_t>& attributes) override;
    void visitUInt8(const std::string& name, uint8_t& value, const Attributes<uint8_t>& attributes) override;
    void visitUInt16(const std::string& name, uint16_t& value, const Attributes<uint16_t>& attributes) override;
    void visitUInt32(const std::string& name, uint32_t& value, const Attributes<uint32_t>& attributes) override;
    void visitUInt64(const std::string& name, uint64_t& value, const Attributes<uint64_t>& attributes) override;
};

}  // namespace vms_common::marshalling
