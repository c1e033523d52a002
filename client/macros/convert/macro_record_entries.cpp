#include "client/macros/convert/macro_record_entries.h"

#include "client/macros/models/macro_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"

#include <algorithm>
#include <utility>

namespace {

bool recordRowInNameOrder(const std::vector<MacroParameter>& row)
{
    return std::adjacent_find(row.begin(), row.end(), [](const MacroParameter& a, const MacroParameter& b) {
               return !(a.name < b.name);
           }) == row.end();
}

}  // namespace

void MacroRecordEntries::takeFrom(vms_common::kova_core::TMacro& macro)
{
    // Each record is freed right after its parameters are taken, while it is still in the cache.
    {
        kova::TWriteLocker writer(*macro.expectedSignals.lock);
        for (vms_common::kova_core::TSignal* signal : macro.expectedSignals) {
            if (signal != nullptr) {
                signals_.push_back(std::move(signal->parameters));
                signal->parameters.clear();
            }
        }
        macro.expectedSignals.Clear();
    }
    kova::TWriteLocker writer(*macro.actions.lock);
    for (vms_common::kova_core::TAction* action : macro.actions) {
        if (action != nullptr) {
            actions_.push_back(std::move(action->parameters));
            action->parameters.clear();
        }
    }
    macro.actions.Clear();
}

MacroRecordEntries::Parameters MacroRecordEntries::signalParameters(const std::vector<MacroParameter>& row)
{
    return parametersIn(signals_, nextSignal_, row);
}

MacroRecordEntries::Parameters MacroRecordEntries::actionParameters(const std::vector<MacroParameter>& row)
{
    return parametersIn(actions_, nextAction_, row);
}

MacroRecordEntries::Parameters MacroRecordEntries::parametersIn(std::vector<Parameters>& spares, size_t& next,
                                                                const std::vector<MacroParameter>& row)
{
    Parameters record;
    if (!recordRowInNameOrder(row)) {
        // Names out of order or repeated: each set in turn, the last of a name winning.
        for (const MacroParameter& parameter : row) {
            kova::NamedParameters::Parameter& slot = record[parameter.name];
            slot.value = parameter.value;
            slot.type = parameter.type;
        }
        return record;
    }
    if (next < spares.size()) {
        record = std::move(spares[next++]);
    }
    // Both in name order, walked once side by side: an entry of the same name takes the row's texts, the
    // others are removed, a name the record lacks is added at its place.
    auto mine = record.begin();
    for (const MacroParameter& parameter : row) {
        while (mine != record.end() && mine->first < parameter.name) {
            mine = record.erase(mine);
        }
        if (mine != record.end() && mine->first == parameter.name) {
            // An unchanged text is left as it is: most rows of a rebuild are, and their entries then stay
            // clean in the cache.
            if (mine->second.value != parameter.value) {
                mine->second.value = parameter.value;
            }
            if (mine->second.type != parameter.type) {
                mine->second.type = parameter.type;
            }
        } else {
            mine = record.emplace_hint(mine, parameter.name,
                                       kova::NamedParameters::Parameter{parameter.value, parameter.type});
        }
        ++mine;
    }
    record.erase(mine, record.end());
    return record;
}
