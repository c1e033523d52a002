// The signal and action records of engine macros that are about to be replaced, taken over by the records
// made in their place. A page that rebuilds its server's macros from its rows would free every record and
// every parameter entry of the old macros and make as many new ones, each an allocation of its own (500
// macros of 20 records: 80,000); a record taken over is made new in place, its entries of the row's names
// take the row's texts into the buffers they have, and only entries of other names are removed or added.
//
//   MacroRecordEntries entries;
//   for (TMacro* old : macros) entries.takeFrom(*old);     // the old macros keep no records
//   macros.Clear();
//   KovaMacroConverter::modelToMacro(row, *fresh, &entries);
//
// The records are handed on in their order, signals to signals and actions to actions, so that a macro
// rebuilt from unchanged rows gets entries of the same names. Used on one thread; the records left over are
// freed with it.
#pragma once

#include "common/base/parameters/named_parameters.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct MacroParameter;

namespace vms_common::kova_core {
class TAction;
class TMacro;
class TSignal;
}  // namespace vms_common::kova_core

class MacroRecordEntries {
public:
    using Parameters = std::map<std::string, kova::NamedParameters::Parameter>;

    MacroRecordEntries();
    ~MacroRecordEntries();
    MacroRecordEntries(const MacroRecordEntries&) = delete;
    MacroRecordEntries& operator=(const MacroRecordEntries&) = delete;

    // Takes every signal and action record of the macro, under each list's write lock; the macro is left
    // without them. Nothing is taken from a list that does not own its records.
    void takeFrom(vms_common::kova_core::TMacro& macro);

    // A new record for a row (the caller owns it): TSignal(name) or TAction() of kind name, with the row's
    // parameters as setting each in turn leaves them (a later entry of a name replaces an earlier one); the
    // next record taken over while there are any, made new, else a new one.
    vms_common::kova_core::TSignal* signalFor(const std::string& name, const std::vector<MacroParameter>& row);
    vms_common::kova_core::TAction* actionFor(const std::string& name, const std::vector<MacroParameter>& row);

    // The records taken over and not handed on yet.
    size_t spareSignals() const { return signals_.size() - nextSignal_; }
    size_t spareActions() const { return actions_.size() - nextAction_; }

    // Makes record's parameters the row's: in one side-by-side walk when the row is in name order (as a row
    // loaded from a record is), keeping the entries of its names; else anew.
    static void assignParameters(Parameters& record, const std::vector<MacroParameter>& row);

private:
    std::vector<std::unique_ptr<vms_common::kova_core::TSignal>> signals_;
    std::vector<std::unique_ptr<vms_common::kova_core::TAction>> actions_;
    size_t nextSignal_ = 0;
    size_t nextAction_ = 0;
};
