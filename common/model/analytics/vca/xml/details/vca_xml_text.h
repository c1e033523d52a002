// Texts and numbers of the analytics documents, shared by the converter's files: locale-free number
// forms, element texts and the label prefixes of event texts.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace vms_common::kova_core::details {

// The text of the named child element's first text or CDATA child; "" when there is none.
inline std::string vcaXmlChildText(pugi::xml_node node, const char* name)
{
    return node.child(name).text().get();
}

// printf's "%.Nf" of the value, '.' whatever the locale.
std::string vcaXmlFixed(double value, int decimals);
// A stream's default notation with two significant digits (0.2, 0.45, 1, 0.05, 1e-05).
std::string vcaXmlTwoDigits(double value);
// The integer part of the value, held inside the int32 range (NaN gives 0), so that a hostile or far
// out-of-range number never makes an undefined conversion.
int32_t vcaXmlTruncate(double value);
// The nearest integer, held inside the int32 range the same way.
int32_t vcaXmlRound(double value);
// The float of an attribute's leading number (C conversion, 0 when there is none); pugixml's own float
// conversion depends on the process locale.
float vcaXmlAttributeFloat(pugi::xml_attribute attribute);

// True when the text holds a label prefix: "Line ", "Zone " or "Left Object ", one digit, ": ".
bool vcaXmlHasLabelPrefix(std::string_view text);
// The text with every label prefix removed, left to right, as a regular-expression replacement of
// "(Line|Zone|Left Object) \d: " would.
std::string vcaXmlStripLabelPrefixes(std::string_view text);

}  // namespace vms_common::kova_core::details
