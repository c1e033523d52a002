// Feeds arbitrary texts to the dome-tour parser. Besides memory errors it checks that the text form of
// what was parsed parses again into the same text (the written form is a fixed point).
#include "client/viewer/dome_tours.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<DomeTour> tours;
    domeToursFromText(tours, std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = domeToursToText(tours);
    std::vector<DomeTour> again;
    domeToursFromText(again, written);
    if (domeToursToText(again) != written) {
        std::abort();
    }
    return 0;
}
