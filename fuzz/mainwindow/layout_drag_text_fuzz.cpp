// The text a drag brings onto a monitor window's layout area (any program may start a drag): any bytes split
// into entries and fields without a crash; no field is empty or holds a separator, and no field is longer
// than the text.
#include "client/mainwindow/window/layout_panel_view.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const std::vector<std::string>& entry : layoutDragEntries(text)) {
        for (const std::string& field : entry) {
            if (field.empty() || field.find(';') != std::string::npos || field.find("/n/r") != std::string::npos) {
                std::abort();
            }
            total += field.size();
        }
    }
    if (total > text.size()) {
        std::abort();
    }
    return 0;
}
