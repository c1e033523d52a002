// The declaration table of an option set: one row per option with its exact key, default, range and
// description, so that the texts a file documents stand in one place in the source.
#pragma once

#include "common/model/options/options_store.h"

#include <cstddef>
#include <string>

namespace vms_common::kova_core {

enum class OptionKind { boolean, integer, real, text };

struct OptionRow {
    int id;
    OptionKind kind;
    const char* key;
    int number;  // default of a bool (0 or 1) or an int option
    const char* text;  // default of a text option; null when the set works it out (see declareOptions)
    int minimum;  // int options only
    int maximum;
    const char* description;
    double real;  // default of a real option
    double realMinimum;
    double realMaximum;
};

// Declares every row. A text option whose default is null takes computedDefault(id).
template <size_t N, typename ComputedDefault>
void declareOptions(IniOptions& options, const OptionRow (&rows)[N], ComputedDefault computedDefault)
{
    for (const OptionRow& row : rows) {
        switch (row.kind) {
        case OptionKind::boolean:
            options.addOption(row.id, row.key, row.description, row.number != 0);
            break;
        case OptionKind::integer:
            options.addOption(row.id, row.key, row.description, row.number, row.minimum, row.maximum);
            break;
        case OptionKind::real:
            options.addOption(row.id, row.key, row.description, row.real, row.realMinimum, row.realMaximum);
            break;
        case OptionKind::text:
            options.addOption(row.id, row.key, row.description,
                              row.text ? std::string(row.text) : std::string(computedDefault(row.id)));
            break;
        }
    }
}

}  // namespace vms_common::kova_core
