// UTF-8 <-> wide text, hexadecimal and base64.
#include "common/base/text/text_conversions.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace {

using vms_common::core::base64Decode;
using vms_common::core::base64DecodeExact;
using vms_common::core::base64Encode;
using vms_common::core::base64UrlEncode;

std::string textBytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

TEST(TextEncodings_parser, Utf8ToWideGivesOneCodePointPerCharacter)
{
    static_assert(sizeof(wchar_t) == 4);
    EXPECT_EQ(kova::utf8ToWide(""), L"");
    EXPECT_EQ(kova::utf8ToWide("abc"), L"abc");
    // 2-, 3- and 4-byte forms: U+00E4, U+20AC, U+1F600 (no surrogate pair: a 32-bit wide text).
    const std::wstring wide = kova::utf8ToWide("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], 0xE4);
    EXPECT_EQ(wide[1], 0x20AC);
    EXPECT_EQ(wide[2], 0x1F600);
    EXPECT_EQ(kova::wideToUtf8(wide), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Boundaries of each form.
    for (const char32_t c : {0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        const std::wstring one(1, static_cast<wchar_t>(c));
        EXPECT_EQ(kova::utf8ToWide(kova::wideToUtf8(one)), one) << std::hex << c;
    }
}

TEST(TextEncodings_parser, InvalidUtf8BecomesReplacementCharacters)
{
    const wchar_t R = 0xFFFD;
    const struct {
        std::string text;
        std::wstring expected;
    } cases[] = {
        {textBytes({0x80}), {R}},  // lone continuation byte
        {textBytes({0xC3}), {R}},  // truncated at the end
        {textBytes({0xE2, 0x82}), {R}},  // truncated 3-byte form: one replacement
        {textBytes({0xC3, 'a'}), {R, L'a'}},  // the next character survives
        {textBytes({0xC0, 0x80}), {R, R}},  // overlong NUL
        {textBytes({0xE0, 0x80, 0x80}), {R, R, R}},  // overlong 3-byte form
        {textBytes({0xED, 0xA0, 0x80}), {R, R, R}},  // UTF-16 surrogate D800
        {textBytes({0xF4, 0x90, 0x80, 0x80}), {R, R, R, R}},  // above U+10FFFF
        {textBytes({0xF5}), {R}},
        {textBytes({0xFF, 'x'}), {R, L'x'}},
        {textBytes({0xF0, 0x9F, 0x98}), {R}},
        {textBytes({'a', 0xF0, 0x9F, 'b'}), {L'a', R, L'b'}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kova::utf8ToWide(c.text), c.expected) << kova::toHex(c.text);
    }
}

TEST(TextEncodings_parser, WideToUtf8ReplacesNonScalarValues)
{
    const std::wstring text = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000),
                               static_cast<wchar_t>(-1), L'b'};
    EXPECT_EQ(kova::wideToUtf8(text), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                      "b");
    EXPECT_EQ(kova::wideToUtf8(L""), "");
}

TEST(TextEncodings_parser, Utf8RoundTripsForEveryScalarValueSample)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<uint32_t> codePoint(0, 0x10FFFF);
    std::wstring wide;
    while (wide.size() < 5000) {
        const uint32_t c = codePoint(random);
        if (c < 0xD800 || c > 0xDFFF) {
            wide += static_cast<wchar_t>(c);
        }
    }
    EXPECT_EQ(kova::utf8ToWide(kova::wideToUtf8(wide)), wide);
}

TEST(TextEncodings_parser, Utf16DecodesBothByteOrdersAndRefusesBrokenText)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool bigEndian;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"empty", "", false, std::string()},
        {"ASCII little endian", std::string("a\0b\0", 4), false, std::string("ab")},
        {"ASCII big endian", std::string("\0a\0b", 4), true, std::string("ab")},
        {"two- and three-byte forms", std::string("\xE4\0\xAC\x20", 4), false, std::string("\xC3\xA4\xE2\x82\xAC")},
        {"surrogate pair", std::string("\xD8\x3D\xDE\x00", 4), true, std::string("\xF0\x9F\x98\x80")},
        {"NUL unit kept", std::string("\0\0", 2), false, std::string(1, '\0')},
        {"odd byte count", std::string("a\0b", 3), false, std::nullopt},
        {"high surrogate at the end", std::string("\xD8\x3D", 2), true, std::nullopt},
        {"high surrogate before a letter", std::string("\xD8\x3D\0a", 4), true, std::nullopt},
        {"low surrogate alone", std::string("\xDE\x00\0a", 4), true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kova::utf16ToUtf8(c.bytes, c.bigEndian), c.expected) << c.what;
    }
}

TEST(TextEncodings_parser, HexForms)
{
    const unsigned char raw[] = {0x0A, 0xFF};
    EXPECT_EQ(kova::bytesToHex(raw, 2), "0AFF");
    EXPECT_EQ(kova::toHex(textBytes({0x0A, 0xFF})), "0aff");
    EXPECT_EQ(kova::bytesToHex(raw, 0), "");

    char buffer[6] = {'#', '#', '#', '#', '#', '#'};
    kova::bytesToHexBuffer(buffer, raw, 2);
    EXPECT_EQ(std::string(buffer, 6), "0AFF##");  // no terminator written
    kova::bytesToHexBuffer(buffer, raw, 0);
    kova::bytesToHexBuffer(buffer, raw, -3);
    EXPECT_EQ(std::string(buffer, 6), "0AFF##");

    unsigned char out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_FALSE(kova::hexToBytes(out, "abc", 3));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_FALSE(kova::hexToBytes(out, "ab", -2));
    EXPECT_TRUE(kova::hexToBytes(out, "", 0));
    EXPECT_TRUE(kova::hexToBytes(out, "0aFf1GG1", 8));
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x01);  // '1G': the G ends the number
    EXPECT_EQ(out[3], 0x00);  // 'G1': no number at all
    EXPECT_TRUE(kova::hexToBytes(out, " 1-1", 4));
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x00);

    EXPECT_EQ(kova::fromHex("0aFF"), textBytes({0x0A, 0xFF}));
    EXPECT_EQ(kova::fromHex("abc"), textBytes({0xAB, 0xC0}));  // a final single character is the high nibble
    EXPECT_EQ(kova::fromHex(""), "");
    EXPECT_EQ(kova::fromHex("zz").size(), 1u);  // no check: some byte, never a failure
}

TEST(TextEncodings_parser, Base64FollowsRfc4648)
{
    // RFC 4648 section 10 test vectors.
    const struct {
        const char* plain;
        const char* encoded;
        const char* url;
    } vectors[] = {{"", "", ""},
                   {"f", "Zg==", "Zg"},
                   {"fo", "Zm8=", "Zm8"},
                   {"foo", "Zm9v", "Zm9v"},
                   {"foob", "Zm9vYg==", "Zm9vYg"},
                   {"fooba", "Zm9vYmE=", "Zm9vYmE"},
                   {"foobar", "Zm9vYmFy", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(base64Encode(std::string(v.plain)), v.encoded);
        EXPECT_EQ(base64UrlEncode(v.encoded), v.url);
        EXPECT_EQ(base64Decode(v.encoded), v.plain);
        EXPECT_EQ(base64Decode(v.url), v.plain) << "padding is optional";
    }
    const std::string high = textBytes({0xFB, 0xFF, 0xBF});
    EXPECT_EQ(base64Encode(high), "+/+/");
    EXPECT_EQ(base64UrlEncode(base64Encode(high)), "-_-_");
    EXPECT_EQ(base64UrlEncode("==="), "");
}

TEST(TextEncodings_parser, Base64DecodeStopsAtTheFirstForeignCharacter)
{
    EXPECT_EQ(base64Decode("QQ"), "A");
    EXPECT_EQ(base64Decode("QQ=="), "A");
    EXPECT_EQ(base64Decode("QUI"), "AB");
    EXPECT_EQ(base64Decode("Q"), "");  // a single leftover character gives nothing
    EXPECT_EQ(base64Decode("Zm9v Zm9v"), "foo");
    EXPECT_EQ(base64Decode("Zm9v=Zm9v"), "foo");
    EXPECT_EQ(base64Decode("Zm9v-_"), "foo");  // URL-safe characters are foreign to the standard alphabet
    EXPECT_EQ(base64Decode("\xFFZm9v"), "");
    EXPECT_EQ(base64Decode(""), "");
}

TEST(TextEncodings_parser, ExactBase64TakesOnlyWhatTheEncoderWrites)
{
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"Zm9vYg==", std::string("foob")},
        {"Zm9vYmE=", std::string("fooba")},
        {"+/+/", textBytes({0xFB, 0xFF, 0xBF})},
        {"not base64!", std::nullopt},
        {"???", std::nullopt},
        {"Zm9vYg", std::nullopt},  // padding left out
        {"Zm9v=", std::nullopt},
        {"Zm9v====", std::nullopt},
        {"Zm=v", std::nullopt},
        {"=Zm9", std::nullopt},
        {"Zg=A", std::nullopt},
        {"Zh==", std::nullopt},  // bits the padding leaves unused are set
        {"Zm9=", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {" Zm9v", std::nullopt},
        {"Zm9v-_==", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64DecodeExact(c.text), c.bytes) << c.text;
    }
    std::mt19937 random(11);
    std::string data;
    for (int length = 0; length < 64; ++length) {
        EXPECT_EQ(base64DecodeExact(base64Encode(data)), data) << length;
        data += static_cast<char>(random());
    }
}

TEST(TextEncodings_parser, Base64RoundTripsEveryLength)
{
    std::mt19937 random(7);
    std::string data;
    for (int length = 0; length < 200; ++length) {
        EXPECT_EQ(base64Decode(base64Encode(data)), data) << length;
        const std::string encoded = base64Encode(data);
        EXPECT_EQ(encoded.size(), (data.size() + 2) / 3 * 4);
        data += static_cast<char>(random());
    }
}

}  // namespace
