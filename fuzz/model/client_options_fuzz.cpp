// The client's options file as a user or an older version may have left it: whatever the text, every
// number ends up in its range, and what the options write reads back to the same options.
#include "common/model/options/client_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using vms_common::kova_core_client::VexorClientOptions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VexorClientOptions* const options = new VexorClientOptions();
    options->loadFromText(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [id, option] : options->intOptions()) {
        if (option.value < option.minimum || option.value > option.maximum) {
            std::abort();
        }
    }
    const std::string text = options->toText();
    VexorClientOptions again;
    again.loadFromText(text);
    if (again.toText() != text) {
        std::abort();
    }
    return 0;
}
