// The parameters of engine macros that are about to be replaced, taken over by the records made in their
// place. A page that rebuilds its server's macros from its rows would free every parameter entry of the
// old records and make as many new ones, each an allocation of its own (500 macros of 20 records: 70,000);
// a record that takes over an old record's parameters has the texts of its entries assigned in place, and
// only entries of other names are removed or added.
//
//   MacroRecordEntries entries;
//   for (TMacro* old : macros) entries.takeFrom(*old);     // the old macros keep no records
//   macros.Clear();
//   KovaMacroConverter::modelToMacro(row, *fresh, &entries);
//
// The old records' parameters are handed on in their order, signals' to signals and actions' to actions,
// so that a macro rebuilt from unchanged rows gets the entries of the same names. Used on one thread.
#pragma once

#include "common/base/parameters/named_parameters.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct MacroParameter;

namespace vms_common::kova_core {
class TMacro;
}

class MacroRecordEntries {
public:
    using Parameters = std::map<std::string, kova::NamedParameters::Parameter>;

    // Takes the parameters of every signal and action of the macro and frees those records, under each
    // list's write lock: the macro, about to be freed itself, is left without signals and actions.
    void takeFrom(vms_common::kova_core::TMacro& macro);

    // A record's parameters from a row's, as setting each in turn on an empty record leaves them (a later
    // entry of a name replaces an earlier one): in the next signal's or action's parameters taken over while
    // there are any, else in new ones.
    Parameters signalParameters(const std::vector<MacroParameter>& row);
    Parameters actionParameters(const std::vector<MacroParameter>& row);

    // The parameters taken over and not handed on yet.
    size_t spareSignals() const { return signals_.size() - nextSignal_; }
    size_t spareActions() const { return actions_.size() - nextAction_; }

private:
    static Parameters parametersIn(std::vector<Parameters>& spares, size_t& next,
                                   const std::vector<MacroParameter>& row);

    std::vector<Parameters> signals_;
    std::vector<Parameters> actions_;
    size_t nextSignal_ = 0;
    size_t nextAction_ = 0;
};
