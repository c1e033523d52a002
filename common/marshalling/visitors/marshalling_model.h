// What a REST service asks of any of its table models, whatever record type the model holds: emptying it,
// announcing a loaded collection, testing a value for uniqueness in one field, and counting its rows.
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::marshalling {

class IModel {
public:
    virtual ~IModel() = default;
    // Drops every row in one model reset; the columns stay.
    virtual void clear() = 0;
    // Tells the attached views that every present row is new (after a whole collection was put in).
    virtual void announceLoadedRows() = 0;
    // True when no row holds value (UTF-8) in the plain field named field.
    virtual bool isUnique(const std::string& value, const std::string& field, bool caseSensitive) const = 0;
    virtual int64_t count() const = 0;
};

}  // namespace vms_common::marshalling
