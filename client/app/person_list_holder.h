// The client's copy of the current recording server's person database, shared by the person database
// layout, the match layout and the export dialogs, and the sender of the changes the operator makes to it.
//
//   PersonListHolder persons;
//   persons.sendPacket = [&](vms_common::network::TNVPacket* packet) { server->SendPacket(packet); };
//   persons.assignFrom(receivedList);              // a new list from the server replaces the copy
//   persons.addPerson(&person);                    // 0x401100E6 to the server; the copy stays as it is
//
// The holder's own list changes only through clear and assignFrom: the server answers a change with a new
// list. UI thread only; the list has its own reader/writer lock for the layouts that read it.
#pragma once

#include "common/network/nvpacket/nvpacket.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vms_common::kova_core {
class TPerson;
class TPersonList;
}  // namespace vms_common::kova_core

class PersonListHolder {
public:
    // Commands of the person changes.
    static constexpr uint32_t kAddPersonCommand = 0x401100E6;
    static constexpr uint32_t kUpdatePersonCommand = 0x401100E7;
    static constexpr uint32_t kDeletePersonCommand = 0x401100E8;
    // The person's identifier, four bytes.
    static constexpr uint32_t kPersonIdField = 0x40010258;
    // The person's text form with its zero byte.
    static constexpr uint32_t kPersonTextField = vms_common::network::kNVTextFieldId;

    // An empty list that owns its persons; no sender.
    PersonListHolder();
    // Deletes the list with its persons.
    ~PersonListHolder();
    PersonListHolder(const PersonListHolder&) = delete;
    PersonListHolder& operator=(const PersonListHolder&) = delete;

    // Deletes every person and empties the list. Takes no lock.
    void clear();
    // Copies of the source's persons, in order, replace the own ones: the source is locked for reading
    // first, then the own list for writing.
    void assignFrom(const vms_common::kova_core::TPersonList& source);
    // The list sorted by the persons' "reference" texts in natural order (digit runs by value, letters
    // without regard to case: "item2" before "item10"); equal texts keep their order. Takes no lock.
    vms_common::kova_core::TPersonList* sortedByReference();

    // Each builds its packet and hands it to sendPacket (dropped when none is set); null is ignored.
    void addPerson(const vms_common::kova_core::TPerson* person);
    void updatePerson(const vms_common::kova_core::TPerson* person);
    // Only for a person the list holds: nothing is sent for an unknown identifier.
    void deletePerson(int32_t personId);

    // Owned.
    const std::unique_ptr<vms_common::kova_core::TPersonList> persons;
    // The largest number of images the server keeps for a person; from its settings.
    int personImageLimit = 0;
    // Sends a built packet to the current server; the packet stays the caller's.
    std::function<void(vms_common::network::TNVPacket* packet)> sendPacket;

private:
    void send(vms_common::network::TNVPacket& packet);
};
