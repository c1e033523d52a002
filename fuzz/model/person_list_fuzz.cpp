// A person list as a recording server sends it: any bytes split into lines and loaded. Every person's
// text form must read back to the same text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core::TPerson;
    kova::StringList lines;
    lines.setText(std::string_view(reinterpret_cast<const char*>(data), size));
    vms_common::kova_core::TPersonList persons(true);
    persons.loadFromList(lines);
    if (persons.Count() != lines.count()) {
        std::abort();
    }
    for (TPerson* person : persons) {
        if (person->id() < 0) {
            std::abort();
        }
        TPerson again;
        again.fromText(person->toText());
        if (again.toText() != person->toText() || again.id() != person->id()) {
            std::abort();
        }
        if (persons.findById(person->id()) == nullptr) {
            std::abort();
        }
    }
    return 0;
}
