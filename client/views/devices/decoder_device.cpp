#include "client/views/devices/decoder_device.h"

#include "common/base/text/text_conversions.h"

#include <algorithm>
#include <vector>

namespace decoder {

namespace {

// Every piece between ";" separators, empty ones included.
std::vector<std::string> decoderDeviceFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(';', start);
        if (end == std::string::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

std::string Device::toText() const
{
    return kova::intToStr(number) + ";" + address + ";" + name + ";" + streamUri;
}

void Device::fromText(const std::string& text)
{
    if (std::count(text.begin(), text.end(), ';') != 3) {
        return;
    }
    const std::vector<std::string> fields = decoderDeviceFields(text);
    number = static_cast<int32_t>(kova::strToUIntDef(fields[0], 0));
    name = fields[1];
    address = fields[2];
    streamUri = fields[3];
}

}  // namespace decoder
