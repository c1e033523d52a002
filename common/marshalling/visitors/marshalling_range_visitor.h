// Collects the declared range of every 32-bit integer field of a record, by field name, so that an editor
// can be limited to what the record's reader accepts:
//
//   RangeVisitor ranges;
//   FailoverTimeouts timeouts;
//   timeouts.accept(ranges);
//   spinBox->setRange(ranges.min("connected"), ranges.max("connected"));   // 5 to 60
//
// Other fields, and the fields of nested records, are not collected. Not thread-safe; one record's walk
// per visitor is the usual use, a second walk adds and overwrites by name.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "common/marshalling/visitors/marshalling_visitor.h"

namespace vms_common::marshalling {

class RangeVisitor : public IVisitor {
public:
    void visitInt32(const std::string& name, int32_t& value, const Attributes<int32_t>& attributes) override;
    void visitUInt32(const std::string& name, uint32_t& value, const Attributes<uint32_t>& attributes) override;

    // The (minimum, maximum) of the field; nothing when no 32-bit field of that name was visited.
    std::optional<std::pair<int64_t, int64_t>> range(const std::string& name) const;
    // The field's minimum or maximum; 0 when no such field was visited.
    int64_t min(const std::string& name) const;
    int64_t max(const std::string& name) const;
    const std::map<std::string, std::pair<int64_t, int64_t>>& ranges() const { return ranges_; }

private:
    std::map<std::string, std::pair<int64_t, int64_t>> ranges_;
};

}  // namespace vms_common::marshalling
