// The target text of the layout-object mouse actions as a macro gives it: any bytes are split without an
// exception leaving, the pieces put back together give the text, and every value reads as a number or 0.
#include "client/viewer/controllers/layout_actions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const LayoutObjectTarget target = parseLayoutObjectTarget(text);
    std::string joined;
    for (size_t i = 0; i < target.names.size(); ++i) {
        joined += (i > 0 ? "." : "") + target.names[i];
    }
    if (text.find(':') != std::string::npos) {
        joined += ":";
        for (size_t i = 0; i < target.values.size(); ++i) {
            joined += (i > 0 ? "," : "") + target.values[i];
            (void)target.valueAt(i);
        }
    }
    if (joined != text) {
        std::abort();
    }
    return 0;
}
