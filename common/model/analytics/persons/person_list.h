// The persons of the person database as a recording server sends them, one text form per line, under a
// reader/writer lock. The list takes no lock in findById: callers hold the read lock across the lookup
// and every use of the person it gives, since a refill deletes the persons of an owning list.
//
//   { kova::TReadLocker reader(*persons.lock); if (TPerson* p = persons.findById(id)) show(*p); }
#pragma once

#include <cstdint>

#include "common/base/lists/typed_list.h"
#include "common/model/analytics/persons/person.h"

namespace kova {
class StringList;
}

namespace vms_common::kova_core {

class TPersonList : public kova::TSharedSafeTypedList<TPerson*> {
public:
    explicit TPersonList(bool ownsItems);
    ~TPersonList() override;

    // The first person of that id in list order, or null. Takes no lock.
    TPerson* findById(int32_t id) const;
    // Under the write lock: removes every person (deleting them when owned) and appends one person per
    // line, filled from the line's text form, in line order.
    void loadFromList(const kova::StringList& lines);
};

}  // namespace vms_common::kova_core
