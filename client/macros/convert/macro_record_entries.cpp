#include "client/macros/convert/macro_record_entries.h"

#include "client/macros/models/macro_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"

#include <algorithm>
#include <utility>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core::TSignal;

bool recordRowInNameOrder(const std::vector<MacroParameter>& row)
{
    return std::adjacent_find(row.begin(), row.end(), [](const MacroParameter& a, const MacroParameter& b) {
               return !(a.name < b.name);
           }) == row.end();
}

// Moves the records out of an owning list, which is left empty; a list that does not own them keeps them.
template <typename Record>
void recordTake(kova::TSharedSafeTypedList<Record*>& list, std::vector<std::unique_ptr<Record>>& spares)
{
    kova::TWriteLocker writer(*list.lock);
    if (!list.ownsObjects()) {
        return;
    }
    for (Record*& record : list) {
        if (record != nullptr) {
            spares.emplace_back(record);
            record = nullptr;
        }
    }
    list.Clear();
}

}  // namespace

MacroRecordEntries::MacroRecordEntries() = default;
MacroRecordEntries::~MacroRecordEntries() = default;

void MacroRecordEntries::takeFrom(vms_common::kova_core::TMacro& macro)
{
    recordTake(macro.expectedSignals, signals_);
    recordTake(macro.actions, actions_);
}

TSignal* MacroRecordEntries::signalFor(const std::string& name, const std::vector<MacroParameter>& row)
{
    if (nextSignal_ == signals_.size()) {
        Parameters parameters;
        assignParameters(parameters, row);
        return new TSignal(name, std::move(parameters));
    }
    TSignal* signal = signals_[nextSignal_++].release();
    assignParameters(signal->parameters, row);
    signal->renew(name);
    return signal;
}

TAction* MacroRecordEntries::actionFor(const std::string& name, const std::vector<MacroParameter>& row)
{
    TAction* action = nullptr;
    if (nextAction_ == actions_.size()) {
        action = new TAction();
        action->text = name;
    } else {
        action = actions_[nextAction_++].release();
        action->renew(name);
    }
    assignParameters(action->parameters, row);
    return action;
}

void MacroRecordEntries::assignParameters(Parameters& record, const std::vector<MacroParameter>& row)
{
    if (!recordRowInNameOrder(row)) {
        // Names out of order or repeated: each set in turn, the last of a name winning.
        record.clear();
        for (const MacroParameter& parameter : row) {
            kova::NamedParameters::Parameter& slot = record[parameter.name];
            slot.value = parameter.value;
            slot.type = parameter.type;
        }
        return;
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
}
