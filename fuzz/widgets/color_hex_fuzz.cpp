// Colour texts from on-screen-message, OSD-style and macro files: any text gives an opaque colour, the same
// one a stream extraction of a hexadecimal int gives, and a colour written as text reads back unchanged.
#include "client/widgets/helpers/color_conversions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const QColor color = colorFromHexString(text);
    if (!color.isValid() || color.alpha() != 255) {
        std::abort();
    }
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int value = 0;
    stream >> std::hex >> value;
    if ((color.rgb() & 0xffffffu) != (static_cast<unsigned>(value) & 0xffffffu)) {
        std::abort();
    }
    if (colorFromHexString(colorToHexString(color)) != color) {
        std::abort();
    }
    return 0;
}
