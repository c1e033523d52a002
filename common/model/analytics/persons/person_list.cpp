#include "common/model/analytics/persons/person_list.h"

#include <memory>

#include "common/base/strings/string_list.h"

namespace vms_common::kova_core {

TPersonList::TPersonList(bool ownsItems) : kova::TSharedSafeTypedList<TPerson*>(ownsItems)
{
}

TPersonList::~TPersonList() = default;

TPerson* TPersonList::findById(int32_t id) const
{
    for (TPerson* person : *this) {
        if (person && person->id() == id) {
            return person;
        }
    }
    return nullptr;
}

void TPersonList::loadFromList(const kova::StringList& lines)
{
    kova::TWriteLocker writer(*lock);
    Clear();
    reserve(lines.lines.size());
    for (const std::string& line : lines.lines) {
        auto person = std::make_unique<TPerson>();
        person->fromText(line);
        Add(person.release());  // cannot throw: room was reserved
    }
}

}  // namespace vms_common::kova_core
