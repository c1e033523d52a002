// The envelope in which the user-management service returns a whole collection: its path, its count and
// the records. It presents "href", "count" and "items" in that order, without a type name, every member
// read only:
//
//   auto roles = json::deserialize<VexorCollection<VexorRole>>(json::parseText(body));
//   for (VexorRole& role : roles.items) { ... }
#pragma once

#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vms_common::user_management_client {

template <typename T>
class VexorCollection {
public:
    void accept(marshalling::IVisitor& visitor)
    {
        const marshalling::Attributes<std::string> read(marshalling::kContextIdentity, 0);
        visitor.visitString("href", href, read);
        visitor.visitInt32(
            "count", count,
            marshalling::Attributes<int32_t>(marshalling::kContextIdentity, 0, 0, std::numeric_limits<int32_t>::max()));
        marshalling::visitVector(visitor, "items", items, read);
    }

    std::string href;
    int32_t count = 0;
    std::vector<T> items;
};

}  // namespace vms_common::user_management_client
