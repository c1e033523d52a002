// The persons of a recording server's person database as the person screens show them: one `Persona` row
// per person, in the order of the server's list, and one current person.
//
//   PersonModel model;
//   model.addView(&view);
//   model.reload(persons);          // the current person stays current when the new list still holds it
//   model.notifyViews(3);           // nothing here notifies by itself
//   const Persona& shown = model.current();
//
// UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_core {
class TPerson;
class TPersonList;
}  // namespace vms_common::kova_core

// A person as a row of the person screens; a plain copy of the person's fields (the last-name prefix has no
// place here: no screen shows it).
struct Persona {
    std::string firstName;
    std::string lastName;
    std::string address;
    std::string postalCode;
    std::string city;
    std::string phone;
    std::string fax;
    std::string mobile;
    std::string licensePlate;
    std::string reference;
    std::string expirationDate;
    std::string accessExpirationDate;
    std::string notes;
    // The local file the operator last picked as the person's reference image; empty in a fresh row, so it
    // lasts until the next person list arrives.
    std::string referenceImageFile;
    bool expirationEnabled = false;
    bool accessExpirationEnabled = false;
    int32_t id = -1;

    static Persona fromPerson(const vms_common::kova_core::TPerson& person);

    // Two rows are the same person when their ids are equal.
    bool operator==(const Persona& other) const { return id == other.id; }
    bool operator!=(const Persona& other) const { return id != other.id; }
};

class PersonModel : public ryx::mvc::Model<Persona> {
public:
    PersonModel() = default;

    // One row per person of the list, appended in list order; null changes nothing. Takes the list's read
    // lock for the walk, so the caller must not hold that lock.
    void append(const vms_common::kova_core::TPersonList* persons);
    // Replaces every row by those of the list (null: no rows) and keeps the current person by id.
    void reload(const vms_common::kova_core::TPersonList* persons);
    // The first row of that id becomes current; -1 when no row has it.
    void select(int32_t personId);
    // The current row; an empty row (id -1) when there is none.
    const Persona& current() const;
    // The current row's id; -1 when there is none.
    int32_t currentId() const;

    // The index of the current row (-1: none); the base's member, which current() hides.
    int currentIndex() const { return Base::current; }

private:
    using Base = ryx::mvc::Model<Persona>;
    static const Persona& emptyPersona();
};
