#include "common/model/analytics/vca/xml/details/vca_xml_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/base/text/text_conversions.h"

namespace vms_common::kova_core::details {

std::string vcaXmlFixed(double value, int decimals)
{
    return kova::fixedToStr(value, decimals);
}

std::string vcaXmlTwoDigits(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 2);
    if (result.ec != std::errc()) {
        return std::string();
    }
    return std::string(buffer, result.ptr);
}

int32_t vcaXmlTruncate(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::trunc(std::clamp(value, low, high)));
}

int32_t vcaXmlRound(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return vcaXmlTruncate(std::round(value));
}

float vcaXmlAttributeFloat(pugi::xml_attribute attribute)
{
    return kova::strToFloat(attribute.value());
}

namespace {

// Length of the label prefix that starts the text, 0 when none does.
size_t vcaXmlLabelPrefixAt(std::string_view text)
{
    for (const std::string_view word :
         {std::string_view("Line "), std::string_view("Zone "), std::string_view("Left Object ")}) {
        if (text.size() >= word.size() + 3 && text.substr(0, word.size()) == word) {
            const char digit = text[word.size()];
            if (digit >= '0' && digit <= '9' && text[word.size() + 1] == ':' && text[word.size() + 2] == ' ') {
                return word.size() + 3;
            }
        }
    }
    return 0;
}

}  // namespace

bool vcaXmlHasLabelPrefix(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (vcaXmlLabelPrefixAt(text.substr(i)) != 0) {
            return true;
        }
    }
    return false;
}

std::string vcaXmlStripLabelPrefixes(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = vcaXmlLabelPrefixAt(text.substr(i));
        if (length != 0) {
            i += length;
        } else {
            result += text[i];
            ++i;
        }
    }
    return result;
}

}  // namespace vms_common::kova_core::details
