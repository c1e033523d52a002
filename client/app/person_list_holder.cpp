#include "client/app/person_list_holder.h"

#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"
#include "common/network/nvpacket/nvpacket.h"

#include <algorithm>
#include <string>

namespace {

using vms_common::kova_core::TPerson;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

void personListAddText(TNVPacket& packet, const std::string& text)
{
    // The text with its terminating zero byte, padded to whole words by the packet.
    packet.addField(PersonListHolder::kPersonTextField, text.c_str(), static_cast<int32_t>(text.size() + 1),
                    NVKind::Field);
}

void personListAddId(TNVPacket& packet, int32_t id)
{
    packet.addField(PersonListHolder::kPersonIdField, &id, 4, NVKind::Field);
}

}  // namespace

PersonListHolder::PersonListHolder() : persons(std::make_unique<vms_common::kova_core::TPersonList>(true))
{
}

PersonListHolder::~PersonListHolder() = default;

void PersonListHolder::clear()
{
    persons->Clear();
}

void PersonListHolder::assignFrom(const vms_common::kova_core::TPersonList& source)
{
    kova::TReadLocker reader(*source.lock);
    kova::TWriteLocker writer(*persons->lock);
    persons->Clear();
    for (const TPerson* person : source) {
        persons->Add(new TPerson(*person));
    }
}

vms_common::kova_core::TPersonList* PersonListHolder::sortedByReference()
{
    if (!persons->empty()) {
        // A stable sort: persons whose reference texts are equivalent stay in the order the server sent.
        std::stable_sort(persons->begin(), persons->end(), [](const TPerson* a, const TPerson* b) {
            const std::string first = a->fieldByName("reference");
            const std::string second = b->fieldByName("reference");
            return first != second && kova::naturalLess(first, second);
        });
    }
    return persons.get();
}

void PersonListHolder::addPerson(const TPerson* person)
{
    if (person == nullptr) {
        return;
    }
    TNVPacket packet(kAddPersonCommand);
    personListAddText(packet, person->toText());
    send(packet);
}

void PersonListHolder::updatePerson(const TPerson* person)
{
    if (person == nullptr) {
        return;
    }
    TNVPacket packet(kUpdatePersonCommand);
    personListAddId(packet, person->id());
    personListAddText(packet, person->toText());
    send(packet);
}

void PersonListHolder::deletePerson(int32_t personId)
{
    if (persons->findById(personId) == nullptr) {
        return;
    }
    TNVPacket packet(kDeletePersonCommand);
    personListAddId(packet, personId);
    send(packet);
}

void PersonListHolder::send(TNVPacket& packet)
{
    packet.finish();
    if (sendPacket) {
        sendPacket(&packet);
    }
}
