// Any text as a region colour: the SVG colour is always "rgb(r,g,b)" with each value the two hexadecimal
// characters of its pair read up to the first other character, or black for a text of another form.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/model/analytics/svg_writer.h"

namespace {

int32_t svgColorFuzzPair(const std::string& text, size_t first)
{
    int32_t value = 0;
    size_t i = first;
    while (i < first + 2 && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    for (; i < first + 2 && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = text[i];
        value = value * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core::SvgWriter;
    const std::string text(reinterpret_cast<const char*>(data), size);
    SvgWriter writer;
    writer.setColor(text);
    std::string expected = "rgb(0,0,0)";
    if (text.size() == 7 && text[0] == '#') {
        expected = "rgb(" + std::to_string(svgColorFuzzPair(text, 1)) + "," +
                   std::to_string(svgColorFuzzPair(text, 3)) + "," + std::to_string(svgColorFuzzPair(text, 5)) + ")";
    }
    if (writer.color() != expected || SvgWriter::hexToInt(text) < 0) {
        __builtin_trap();
    }
    writer.addPolygon({{0, 0}}, true);
    writer.toString(true);
    return 0;
}
