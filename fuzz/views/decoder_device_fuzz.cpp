// Drag texts a decoder view port receives. Nothing may crash; a text of four fields is taken whole, any
// other leaves the record alone, and the written text of a record reads back with name and address
// exchanged.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/views/devices/decoder_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    decoder::Device device;
    device.number = 77;
    device.address = "address";
    device.name = "name";
    device.fromText(text);
    const bool fourFields = std::count(text.begin(), text.end(), ';') == 3;
    if (!fourFields) {
        if (device.number != 77 || device.address != "address" || device.name != "name") {
            std::abort();
        }
        return 0;
    }
    decoder::Device port;
    port.fromText(device.toText());
    if (port.name != device.address || port.address != device.name || port.streamUri != device.streamUri) {
        std::abort();
    }
    return 0;
}
