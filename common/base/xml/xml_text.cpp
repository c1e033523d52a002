#include "common/base/xml/xml_text.h"

#include <cstddef>
#include <cstdint>

namespace {

bool xmlTextContinuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The length of the well-formed UTF-8 sequence at the position and its code point; 0 when the bytes there
// are none (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
size_t xmlTextSequence(std::string_view text, size_t position, uint32_t& codePoint)
{
    const auto at = [&](size_t offset) { return static_cast<unsigned char>(text[position + offset]); };
    const size_t left = text.size() - position;
    const unsigned char lead = at(0);
    if (lead < 0x80U) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2U && lead <= 0xDFU) {
        if (left < 2 || !xmlTextContinuation(at(1))) {
            return 0;
        }
        codePoint = (uint32_t(lead & 0x1FU) << 6) | (at(1) & 0x3FU);
        return 2;
    }
    if (lead >= 0xE0U && lead <= 0xEFU) {
        if (left < 3 || !xmlTextContinuation(at(1)) || !xmlTextContinuation(at(2))) {
            return 0;
        }
        const unsigned char second = at(1);
        if ((lead == 0xE0U && second < 0xA0U) || (lead == 0xEDU && second > 0x9FU)) {
            return 0;
        }
        codePoint = (uint32_t(lead & 0x0FU) << 12) | (uint32_t(second & 0x3FU) << 6) | (at(2) & 0x3FU);
        return 3;
    }
    if (lead >= 0xF0U && lead <= 0xF4U) {
        if (left < 4 || !xmlTextContinuation(at(1)) || !xmlTextContinuation(at(2)) || !xmlTextContinuation(at(3))) {
            return 0;
        }
        const unsigned char second = at(1);
        if ((lead == 0xF0U && second < 0x90U) || (lead == 0xF4U && second > 0x8FU)) {
            return 0;
        }
        codePoint = (uint32_t(lead & 0x07U) << 18) | (uint32_t(second & 0x3FU) << 12) | (uint32_t(at(2) & 0x3FU) << 6) |
                    (at(3) & 0x3FU);
        return 4;
    }
    return 0;
}

bool xmlTextAllowed(uint32_t codePoint)
{
    if (codePoint < 0x20U) {
        return codePoint == 0x09U || codePoint == 0x0AU || codePoint == 0x0DU;
    }
    return codePoint != 0xFFFEU && codePoint != 0xFFFFU;
}

}  // namespace

std::string xmlCharacterText(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        uint32_t codePoint = 0;
        const size_t length = xmlTextSequence(text, position, codePoint);
        if (length == 0) {
            ++position;  // a stray byte: dropped, and the next one is looked at on its own
            continue;
        }
        if (xmlTextAllowed(codePoint)) {
            kept.append(text.substr(position, length));
        }
        position += length;
    }
    return kept;
}
