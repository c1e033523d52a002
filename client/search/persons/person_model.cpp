/*
 * Copies the persons of a list into rows of text that no longer depend on it, and keeps track of
 * one current row by its index. Since a reload can move a person to another index, the choice is
 * carried over by id: the id is read, the rows are rebuilt and the id is looked up again.
 */
#include "client/search/persons/person_model.h"

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

using vms_common::kova_core::TPerson;
using vms_common::kova_core::TPersonList;

Persona Persona::fromPerson(const TPerson& person)
{
    Persona row;
    row.firstName = person.field(TPerson::FieldFirstName);
    row.lastName = person.field(TPerson::FieldLastName);
    row.address = person.field(TPerson::FieldAddress);
    row.postalCode = person.field(TPerson::FieldPostalCode);
    row.city = person.field(TPerson::FieldCity);
    row.phone = person.field(TPerson::FieldPhone);
    row.fax = person.field(TPerson::FieldFax);
    row.mobile = person.field(TPerson::FieldMobile);
    row.licensePlate = person.field(TPerson::FieldLicensePlate);
    row.reference = person.field(TPerson::FieldReference);
    row.expirationDate = person.field(TPerson::FieldExpirationDate);
    row.accessExpirationDate = person.field(TPerson::FieldAccessExpirationDate);
    row.notes = person.field(TPerson::FieldNotes);
    // The person keeps its flags as text like its other fields; the row holds them as bool.
    row.expirationEnabled = kova::strToBool(person.field(TPerson::FieldEnableExpirationDate));
    row.accessExpirationEnabled = kova::strToBool(person.field(TPerson::FieldEnableAccessExpirationDate));
    row.id = person.id();
    return row;
}

void PersonModel::append(const TPersonList* persons)
{
    if (persons == nullptr) {
        return;
    }
    // The session's thread may replace the list's persons while the screen reads them.
    kova::TReadLocker reader(*persons->lock);
    // The count includes null entries, which are skipped below, so this may reserve more than is
    // filled.
    items.reserve(items.size() + static_cast<size_t>(persons->Count()));
    for (const TPerson* person : *persons) {
        if (person != nullptr) {
            items.push_back(Persona::fromPerson(*person));
        }
    }
}

void PersonModel::reload(const TPersonList* persons)
{
    // Read before the rows go, as the id comes from the current row. With ids 4, 7, 9 and 7
    // current, a new list 9, 7 moves the current index from 1 to 1 by id, not by position; a list
    // 7, 9 would make it 0.
    const int32_t keptId = currentId();
    items.clear();
    Base::current = -1;
    append(persons);
    if (keptId != -1) {
        select(keptId);
    }
}

void PersonModel::select(int32_t personId)
{
    // Cleared first, so that an unknown id leaves no current row instead of the previous one.
    Base::current = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == personId) {
            Base::current = static_cast<int>(i);
            return;
        }
    }
}

const Persona& PersonModel::current() const
{
    const Persona* row = currentItem();
    return row != nullptr ? *row : emptyPersona();
}

int32_t PersonModel::currentId() const
{
    const Persona* row = currentItem();
    return row != nullptr ? row->id : -1;
}

const Persona& PersonModel::emptyPersona()
{
    static const Persona empty;
    return empty;
}
