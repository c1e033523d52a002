#include "client/search/persons/match_rows.h"

#include "client/search/persons/person_model.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/devices/device_name_lookup.h"

#include <algorithm>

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

std::string matchRowsDeviceName(const MatchDeviceNames& names, int64_t deviceId, uint64_t serverId)
{
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const vms_common::kova_core_types::TDeviceNameLookup* entry = *it;
        if (entry != nullptr && entry->deviceId == deviceId && entry->serverId == serverId) {
            return entry->name;
        }
    }
    return {};
}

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
    refill.rows.reserve(copied.size());
    for (const MatchFields& fields : copied) {
        MatchRow row;
        row.match = fields.match;
        row.matchId = fields.id;
        row.type = fields.type;
        row.time = fields.time;
        row.device = matchRowsDeviceName(deviceNames, fields.deviceId, fields.serverId);
        row.personId = fields.personId;
        persons.select(fields.personId);
        const Persona& person = persons.current();
        row.person = person.firstName + " " + person.lastName;
        refill.rows.push_back(std::move(row));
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
