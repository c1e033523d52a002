// Feeds arbitrary texts to the reading of the layout ini text that another client reports for its monitor.
// Besides memory errors it checks that a layout is only ever named by a section header of the text.
#include "client/app/ctrl_main_viewer.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string name;
    if (remoteLayoutName(text, name)) {
        fuzzCheck(text != "-");
        fuzzCheck(!name.empty());
        fuzzCheck(text.find("[" + name + "]") != std::string::npos);
        fuzzCheck(text.size() <= kMaxRemoteLayoutBytes);
    }
    return 0;
}
