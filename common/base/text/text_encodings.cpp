// UTF-8 <-> wide text, hexadecimal and base64. Every reader stays inside the text it was given, whatever
// bytes it holds.
#include "common/base/text/text_conversions.h"

#include "common/base/text/text_ascii.h"

#include <array>
#include <cstdint>

namespace kova {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos] and moves pos past it. An ill-formed sequence gives U+FFFD and
// consumes its maximal well-formed prefix (at least one byte), as Unicode recommends; overlong forms,
// surrogates and values above U+10FFFF are ill-formed.
char32_t decodeUtf8(const std::string& text, std::size_t& pos)
{
    const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    unsigned secondLow = 0x80;
    unsigned secondHigh = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        ++pos;
        return kReplacement;
    }
    std::size_t i = pos + 1;
    for (std::size_t n = 1; n < length; ++n, ++i) {
        const unsigned low = (n == 1) ? secondLow : 0x80;
        const unsigned high = (n == 1) ? secondHigh : 0xBF;
        if (i >= text.size() || byteAt(i) < low || byteAt(i) > high) {
            pos = i;
            return kReplacement;
        }
        value = (value << 6) | (byteAt(i) & 0x3F);
    }
    pos = i;
    return value;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

std::string hexText(const unsigned char* bytes, std::size_t count, const char* digits)
{
    std::string text(count * 2, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::wstring utf8ToWide(const std::string& text)
{
    static_assert(sizeof(wchar_t) == 4, "wide texts hold one code point per character");
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        wide += static_cast<wchar_t>(decodeUtf8(text, pos));
    }
    return wide;
}

std::string wideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        const auto c = static_cast<char32_t>(w);
        const bool scalar = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        appendUtf8(out, scalar ? c : kReplacement);
    }
    return out;
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto unitAt = [bytes, bigEndian](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        }
        if (unit < 0xD800 || unit > 0xDBFF) {
            appendUtf8(out, unit);
            continue;
        }
        if (i + 2 >= bytes.size()) {
            return std::nullopt;
        }
        const char32_t low = unitAt(i + 2);
        if (low < 0xDC00 || low > 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
    }
    return out;
}

std::string bytesToHex(const void* bytes, std::size_t count)
{
    return hexText(static_cast<const unsigned char*>(bytes), count, kUpperHex);
}

std::string toHex(const std::string& bytes)
{
    return hexText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kLowerHex);
}

void bytesToHexBuffer(char* out, const void* bytes, int count)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    for (int i = 0; i < count; ++i) {
        out[2 * i] = kUpperHex[in[i] >> 4];
        out[2 * i + 1] = kUpperHex[in[i] & 0x0F];
    }
}

bool hexToBytes(void* out, const char* text, int length)
{
    if (length < 0 || length % 2 != 0 || (length > 0 && !text)) {
        return false;
    }
    auto* bytes = static_cast<unsigned char*>(out);
    for (int i = 0; i < length / 2; ++i) {
        const int high = hexDigitValue(text[2 * i]);
        const int low = hexDigitValue(text[2 * i + 1]);
        // A pair reads as a number: a non-hex character ends it, so "1G" is 1 and "G1" is 0.
        if (high < 0) {
            bytes[i] = 0;
        } else if (low < 0) {
            bytes[i] = static_cast<unsigned char>(high);
        } else {
            bytes[i] = static_cast<unsigned char>(high * 16 + low);
        }
    }
    return true;
}

std::string fromHex(const std::string& text)
{
    const auto nibble = [](unsigned char c) { return ((c & 0x40) ? c + 9 : c) & 0x0F; };
    std::string bytes((text.size() + 1) / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned high = nibble(static_cast<unsigned char>(text[2 * i]));
        const unsigned low = (2 * i + 1 < text.size()) ? nibble(static_cast<unsigned char>(text[2 * i + 1])) : 0;
        bytes[i] = static_cast<char>((high << 4) | low);
    }
    return bytes;
}

}  // namespace kova

namespace vms_common::core {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int16_t, 256> makeBase64Values()
{
    std::array<int16_t, 256> values{};
    for (auto& v : values) {
        v = -1;
    }
    for (int i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int16_t>(i);
    }
    return values;
}

constexpr std::array<int16_t, 256> kBase64Values = makeBase64Values();

// A character's value in the alphabet, -1 outside it.
int base64Value(char c)
{
    return kBase64Values[static_cast<unsigned char>(c)];
}

}  // namespace

std::string base64Encode(const void* bytes, std::size_t count)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string text;
    text.reserve((count + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        text += kBase64Alphabet[(group >> 18) & 0x3F];
        text += kBase64Alphabet[(group >> 12) & 0x3F];
        text += kBase64Alphabet[(group >> 6) & 0x3F];
        text += kBase64Alphabet[group & 0x3F];
    }
    const std::size_t rest = count - i;
    if (rest > 0) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0u);
        text += kBase64Alphabet[(group >> 18) & 0x3F];
        text += kBase64Alphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::string base64Encode(const std::string& bytes)
{
    return base64Encode(bytes.data(), bytes.size());
}

std::string base64UrlEncode(const std::string& base64Text)
{
    std::string text = base64Text;
    const std::size_t end = text.find_last_not_of('=');
    text.resize(end == std::string::npos ? 0 : end + 1);
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}

std::string base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int filled = 0;
    for (const char c : text) {
        const int value = base64Value(c);
        if (value < 0) {
            break;  // '=' and every character outside the alphabet end the text
        }
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++filled == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
            filled = 0;
        }
    }
    if (filled == 2) {
        bytes += static_cast<char>(group >> 4);
    } else if (filled == 3) {
        bytes += static_cast<char>(group >> 10);
        bytes += static_cast<char>(group >> 2);
    }
    return bytes;
}

std::optional<std::string> base64DecodeExact(const std::string& text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    const std::size_t padding =
        text.size() >= 1 && text.back() == '=' ? (text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1) : 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (base64Value(text[i]) < 0) {
            return std::nullopt;
        }
    }
    if (padding > 0) {
        // The bits the padding leaves unused are zero in what the encoder writes.
        const int last = base64Value(text[text.size() - padding - 1]);
        if ((last & (padding == 1 ? 0x03 : 0x0F)) != 0) {
            return std::nullopt;
        }
    }
    return base64Decode(text);
}

}  // namespace vms_common::core
