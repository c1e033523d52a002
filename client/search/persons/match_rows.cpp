#include "client/search/persons/match_rows.h"

#include "client/search/persons/person_model.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

// What a row needs of a match, copied under the list's lock.
struct MatchFields {
    const vms_common::kova_core::TKovaMatch* match;
    int32_t id;
    std::string type;
    std::string time;
    int64_t deviceId;
    uint64_t serverId;
    int32_t personId;
};

}  // namespace

kova::StringList MatchRow::texts() const
{
    return kova::StringList(std::vector<std::string>{type, time, device, person});
}

MatchRefill collectMatchRows(const MatchList& matches, const MatchDeviceNames& deviceNames, PersonModel& persons)
{
    MatchRefill refill;
    std::vector<MatchFields> copied;
    {
        kova::TReadLocker reader(*matches.lock);
        refill.listCount = matches.Count();
        refill.considered = std::min(refill.listCount, kMaxMatchRows);
        copied.reserve(static_cast<size_t>(refill.considered));
        for (int i = 0; i < refill.considered; ++i) {
            const vms_common::kova_core::TKovaMatch* match = matches[static_cast<size_t>(i)];
            if (match == nullptr || match->id() <= 0) {
                continue;
            }
            copied.push_back({match, match->id(), match->typeName(), match->DateTimeString(), match->deviceId(),
                              match->serverId(), match->personId()});
        }
    }
    // One pass over the names and one over the persons per refill, not one per match: the last name of a
    // device wins, the first row of a person id, as select finds it.
    std::map<std::pair<int64_t, uint64_t>, const std::string*> devices;
    for (const vms_common::kova_core_types::TDeviceNameLookup* entry : deviceNames) {
        if (entry != nullptr) {
            devices[{entry->deviceId, entry->serverId}] = &entry->name;
        }
    }
    std::unordered_map<int32_t, const Persona*> people;
    people.reserve(persons.items.size());
    for (const Persona& person : persons.items) {
        people.emplace(person.id, &person);
    }
    refill.rows.reserve(copied.size());
    for (const MatchFields& fields : copied) {
        MatchRow row;
        row.match = fields.match;
        row.matchId = fields.id;
        row.type = fields.type;
        row.time = fields.time;
        const auto device = devices.find({fields.deviceId, fields.serverId});
        if (device != devices.end()) {
            row.device = *device->second;
        }
        row.personId = fields.personId;
        const auto person = people.find(fields.personId);
        row.person = person != people.end() ? person->second->firstName + " " + person->second->lastName : " ";
        refill.rows.push_back(std::move(row));
    }
    // The model's current person is the last row's, as selecting each row's person in turn leaves it.
    if (!copied.empty()) {
        persons.select(copied.back().personId);
    }
    return refill;
}

int matchSelectionRow(int selectedRow, int rowCountBefore, int considered, int listCount)
{
    if (selectedRow >= listCount) {
        return listCount - 1;
    }
    if (selectedRow < 0) {
        return 0;
    }
    if (rowCountBefore < considered) {
        return selectedRow + (considered - rowCountBefore);
    }
    return selectedRow;
}
