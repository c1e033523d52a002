/*
 * Records each field's declared limits under its name and ignores the value, so a
 * default-constructed record is enough to walk. The range bit is not consulted either.
 */
#include "common/marshalling/visitors/marshalling_range_visitor.h"

namespace vms_common::marshalling {

void RangeVisitor::visitInt32(const std::string& name, int32_t& /*value*/, const Attributes<int32_t>& attributes)
{
    ranges_[name] = {attributes.min, attributes.max};
}

void RangeVisitor::visitUInt32(const std::string& name, uint32_t& /*value*/, const Attributes<uint32_t>& attributes)
{
    // Limits are widened to int64_t, so an unsigned maximum of 4294967295 stays positive.
    ranges_[name] = {attributes.min, attributes.max};
}

std::optional<std::pair<int64_t, int64_t>> RangeVisitor::range(const std::string& name) const
{
    auto found = ranges_.find(name);
    if (found == ranges_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// A result of 0 may also be a declared limit; range() tells the two apart.
int64_t RangeVisitor::min(const std::string& name) const
{
    auto found = range(name);
    return found ? found->first : 0;
}

int64_t RangeVisitor::max(const std::string& name) const
{
    auto found = range(name);
    return found ? found->second : 0;
}

}  // namespace vms_common::marshalling
