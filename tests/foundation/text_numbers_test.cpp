// Number texts: parsing (parseInt32 and the strTo* families), formatting and the small numeric helpers.
// The suites carry "numbers", so they run a second time under LC_ALL=de_DE.UTF-8.
#include "common/base/text/text_conversions.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Runs a block under a German locale (decimal comma) when the system has one, restoring the old one.
class ScopedGermanLocale {
public:
    ScopedGermanLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                active_ = true;
                break;
            }
        }
    }
    ~ScopedGermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

// The C library's own conversion in the "C" locale: the reference the strTo*Double functions follow.
double referenceStrtod(const std::string& text, bool* consumed = nullptr, bool* rangeError = nullptr)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, c);
    if (consumed) {
        *consumed = end != text.c_str();
    }
    if (rangeError) {
        *rangeError = errno == ERANGE;
    }
    freelocale(c);
    return value;
}

// printf under the "C" locale, the reference for the fixed forms.
std::string referencePrintf(const char* fmt, double value)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t old = uselocale(c);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    uselocale(old);
    freelocale(c);
    return buffer;
}

// ---------------------------------------------------------------------------------------------------------
// parseInt32

struct IntCase {
    const char* text;
    bool skipSpace;
    bool octal;
    bool trailing;
    bool ok;
    int32_t value;
};

class TextConversions_parser_numbers_ParseInt32 : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextConversions_parser_numbers_ParseInt32, FollowsTheRules)
{
    const IntCase& c = GetParam();
    const auto result = kova::parseInt32(c.text, kova::IntParseOptions{c.skipSpace, c.octal, c.trailing});
    ASSERT_EQ(result.has_value(), c.ok) << "'" << c.text << "'";
    if (c.ok) {
        EXPECT_EQ(*result, c.value) << "'" << c.text << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextConversions_parser_numbers_ParseInt32,
    ::testing::Values(
        // empty, blanks, signs
        IntCase{"", true, false, true, false, 0}, IntCase{"   ", true, false, true, false, 0},
        IntCase{" 5", false, false, true, false, 0}, IntCase{"\t\n\v\f\r 5", true, false, false, true, 5},
        IntCase{"-", true, false, true, false, 0}, IntCase{"+", false, false, false, false, 0},
        IntCase{"+7", false, false, false, true, 7}, IntCase{"-7", false, false, false, true, -7},
        IntCase{"--7", false, false, true, false, 0}, IntCase{"- 7", true, false, true, false, 0},
        // trailing text
        IntCase{"12 ", false, false, false, false, 0}, IntCase{"12 ", false, false, true, true, 12},
        IntCase{"1e3", true, false, true, true, 1}, IntCase{"abc", true, false, true, false, 0},
        // prefixes, recognised whatever the options
        IntCase{"0x1F", false, false, false, true, 31}, IntCase{"0X1f", false, false, false, true, 31},
        IntCase{"-0x10", false, false, false, true, -16}, IntCase{"0x", false, false, true, false, 0},
        IntCase{"0xg", false, false, true, false, 0}, IntCase{"0b101", false, false, false, true, 5},
        IntCase{"0B2", false, false, true, false, 0}, IntCase{"0b", false, false, true, false, 0},
        IntCase{"0x7FFFFFFF", false, false, false, true, 2147483647},
        IntCase{"0xFFFFFFFF", false, false, false, false, 0},
        IntCase{"-0x80000000", false, false, false, true, std::numeric_limits<int32_t>::min()},
        // octal only on request; its "0" only selects the base, so digits must follow it
        IntCase{"010", false, false, false, true, 10}, IntCase{"010", false, true, false, true, 8},
        IntCase{"0", false, false, false, true, 0}, IntCase{"0", false, true, false, false, 0},
        IntCase{"0", false, true, true, false, 0}, IntCase{"-0", false, true, true, false, 0},
        IntCase{"00", false, true, false, true, 0}, IntCase{"-017", false, true, false, true, -15},
        IntCase{"08", false, true, false, false, 0}, IntCase{"08", false, true, true, false, 0},
        IntCase{"078", false, true, true, true, 7}, IntCase{"0 ", true, true, true, false, 0},
        // range
        IntCase{"2147483647", false, false, false, true, 2147483647},
        IntCase{"2147483648", false, false, false, false, 0},
        IntCase{"-2147483648", false, false, false, true, std::numeric_limits<int32_t>::min()},
        IntCase{"-2147483649", false, false, false, false, 0},
        IntCase{"99999999999999999999", false, false, true, false, 0},
        IntCase{"4294967296abc", false, false, true, false, 0}, IntCase{"4294967295", false, false, false, false, 0},
        IntCase{"-4294967297", false, false, false, false, 0},
        IntCase{"184467440737095516160", false, false, false, false, 0},  // 2^64 * 10: must not wrap
        IntCase{"0000000000000000000000000042", false, false, false, true, 42},
        // decimal digits end at the first byte outside '0'..'9', its neighbours and high bytes included
        IntCase{"1/2", false, false, true, true, 1}, IntCase{"9:", false, false, true, true, 9},
        IntCase{"12\xC3\xA4", false, false, true, true, 12}, IntCase{"/5", false, false, true, false, 0}));

// ---------------------------------------------------------------------------------------------------------

TEST(TextConversions_parser_numbers, StrToIntDefReadsLeadingNumbers)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {{" 42abc", 42},     {"0x1F", 31}, {"0b101", 5}, {"010", 10}, {"-2147483648", INT32_MIN},
                 {"2147483648", -1}, {"abc", -1},  {"+7", 7},    {"-", -1},   {"0x", -1},
                 {" 12 ", 12},       {"1e3", 1},   {"", -1},     {"\n-3", -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(kova::strToIntDef(c.text, -1), c.expected) << "'" << c.text << "'";
    }
}

TEST(TextConversions_parser_numbers, StrToUIntDefKeepsTheSignedRangeAndReturnsTheBits)
{
    EXPECT_EQ(kova::strToUIntDef("-1", 7u), 4294967295u);
    EXPECT_EQ(kova::strToUIntDef("4294967295", 7u), 7u);
    EXPECT_EQ(kova::strToUIntDef("0x10", 7u), 16u);
    EXPECT_EQ(kova::strToUIntDef("-2147483648", 7u), 2147483648u);
    EXPECT_EQ(kova::strToUIntDef("x", 7u), 7u);
}

TEST(TextConversions_parser_numbers, UInt64FamiliesDifferInTheirChecks)
{
    // The checked conversion: blanks, sign, trailing text, 64-bit range.
    EXPECT_EQ(kova::strToUInt64Def("12a", 5), 12u);
    EXPECT_EQ(kova::strToUInt64Def("-1", 5), 18446744073709551615ull);
    EXPECT_EQ(kova::strToUInt64Def("  +9", 5), 9u);
    EXPECT_EQ(kova::strToUInt64Def("18446744073709551615", 5), 18446744073709551615ull);
    EXPECT_EQ(kova::strToUInt64Def("18446744073709551616", 5), 5u);
    EXPECT_EQ(kova::strToUInt64Def("", 5), 5u);
    EXPECT_EQ(kova::strToUInt64Def("x1", 5), 5u);
    EXPECT_EQ(kova::strToUInt64Def("-", 5), 5u);
    EXPECT_EQ(kova::strToUInt64Def("abc"), 0u);

    // The unchecked digit loop: every byte counts, modulo 2^64.
    EXPECT_EQ(kova::strToUInt64("12a"), 169u);
    EXPECT_EQ(kova::strToUInt64("  123  "), 123u);
    EXPECT_EQ(kova::strToUInt64(""), 0u);
    EXPECT_EQ(kova::strToUInt64("18446744073709551616"), 0u);  // 2^64 wraps to 0
    EXPECT_EQ(kova::strToUInt64("/"), static_cast<uint64_t>(-1));  // '/' is 47, one below '0'
    EXPECT_EQ(kova::strToUInt64Or("", 77), 77u);
    EXPECT_EQ(kova::strToUInt64Or(" 1", 77), static_cast<uint64_t>(-16) * 10 + 1);  // not trimmed
    EXPECT_EQ(kova::strToUInt64Or("42", 77), 42u);
}

TEST(TextConversions_parser_numbers, DoublesMatchTheCLibraryInTheClassicLocale)
{
    const char* texts[] = {"0.5",
                           "  -1.25xyz",
                           "+3",
                           "1e3",
                           "1E-3",
                           ".5",
                           "5.",
                           "abc",
                           "",
                           "-",
                           "0x1A",
                           "0x1.8p1",
                           "0x",
                           "0xg",
                           "inf",
                           "-Infinity",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "1,5",
                           "\t\n2.5",
                           "0.1",
                           "123456789012345678901234567890",
                           "2.2250738585072014e-308",
                           "1.7976931348623157e308"};
    for (const char* text : texts) {
        const double expected = referenceStrtod(text);
        const double actual = kova::strToDouble(text);
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << "'" << text << "'";
        EXPECT_EQ(actual, expected) << "'" << text << "'";
    }
    EXPECT_TRUE(std::isnan(kova::strToDouble("nan")));
}

TEST(TextConversions_parser_numbers, DoubleDefaultsApplyToEmptyMissingAndOutOfRange)
{
    EXPECT_EQ(kova::strToDoubleDef("2.5", 9.0), 2.5);
    EXPECT_EQ(kova::strToDoubleDef(" 2.5kg", 9.0), 2.5);
    EXPECT_EQ(kova::strToDoubleDef("", 9.0), 9.0);
    EXPECT_EQ(kova::strToDoubleDef("kg", 9.0), 9.0);
    EXPECT_EQ(kova::strToDoubleDef("1e999", 9.0), 9.0);
    EXPECT_EQ(kova::strToDoubleDef("-1e999", 9.0), 9.0);
    EXPECT_EQ(kova::strToDoubleDef("x"), 0.0);
    // The simple conversion: the default only for the empty text.
    EXPECT_EQ(kova::strToDoubleOr("", 9.0), 9.0);
    EXPECT_EQ(kova::strToDoubleOr("kg", 9.0), 0.0);
    EXPECT_EQ(kova::strToDoubleOr("0.25", 9.0), 0.25);
    EXPECT_TRUE(std::isinf(kova::strToDoubleOr("1e999", 9.0)));
    // Single precision: out of float range gives 0.
    EXPECT_EQ(kova::strToFloat("0.5"), 0.5f);
    EXPECT_EQ(kova::strToFloat("1e39"), 0.0f);
    EXPECT_EQ(kova::strToFloat("q"), 0.0f);
    EXPECT_EQ(kova::strToFloat("-2.75e2x"), -275.0f);
}

TEST(TextConversions_parser_numbers, DecimalPrefixesReadNoSpecialOrHexadecimalTexts)
{
    const double huge = std::numeric_limits<double>::max();
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {" \t-2.25e1xyz", -22.5},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"3e", 3.0},
        {"3e+", 3.0},
        {"1E-2", 0.01},
        {"1e400", huge},
        {"-1e400", -huge},
        {"1e-400", 0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"e3", std::nullopt},
        {"nan", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"0x1p3", 0.0},  // the decimal "0" before the hexadecimal prefix
        {"+-1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kova::decimalPrefixToDouble(c.text), c.value) << "'" << c.text << "'";
    }
    EXPECT_EQ(kova::decimalPrefixToFloat("1e39"), std::numeric_limits<float>::max());
    EXPECT_EQ(kova::decimalPrefixToFloat("-1e39"), -std::numeric_limits<float>::max());
    EXPECT_EQ(kova::decimalPrefixToFloat("0.1"), 0.1f);
    EXPECT_EQ(kova::decimalPrefixToFloat("NAN"), std::nullopt);
}

TEST(TextConversions_parser_numbers, FirstNumberAndDigitValue)
{
    EXPECT_EQ(kova::firstNumber("cam-12b"), 12);
    EXPECT_EQ(kova::firstNumber("none"), -1);
    EXPECT_EQ(kova::firstNumber(""), -1);
    EXPECT_EQ(kova::firstNumber("a007b9"), 7);
    EXPECT_EQ(kova::firstNumber("x99999999999999999999"), 2147483647);

    EXPECT_EQ(kova::digitValue('7', 8), 7);
    EXPECT_EQ(kova::digitValue('8', 8), -1);
    EXPECT_EQ(kova::digitValue('f', 16), 15);
    EXPECT_EQ(kova::digitValue('F', 16), 15);
    EXPECT_EQ(kova::digitValue('g', 16), -1);
    EXPECT_EQ(kova::digitValue('9', 2), 9);  // any other base means decimal
    EXPECT_EQ(kova::digitValue('a', 10), -1);
    EXPECT_EQ(kova::digitValue('\xB9', 10), -1);  // superscript one in Latin-1 is no digit
}

// ---------------------------------------------------------------------------------------------------------
// Number to text

TEST(TextConversions_numbers, FixedFormsHaveThePrintfDigits)
{
    const double values[] = {0.0,
                             0.1,
                             1.5,
                             -1.5,
                             2.0 / 3.0,
                             1e-20,
                             123456789.123456789,
                             -0.0,
                             1e300,
                             0.5,
                             1.0000000000000051,
                             999999.9999999999};
    for (const double v : values) {
        EXPECT_EQ(kova::doubleToStr(v), referencePrintf("%.14f", v)) << v;
        EXPECT_EQ(kova::floatToStr(static_cast<float>(v)), referencePrintf("%f", static_cast<float>(v))) << v;
        EXPECT_EQ(kova::fixedToStr(v, 2), referencePrintf("%.2f", v)) << v;
    }
    EXPECT_EQ(kova::doubleToStr(1.5), "1.50000000000000");
    EXPECT_EQ(kova::doubleToStr(0.1), "0.10000000000000");
    EXPECT_EQ(kova::floatToStr(0.5f), "0.500000");
    EXPECT_EQ(kova::intToStr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(kova::intToStr(0), "0");
    EXPECT_EQ(kova::boolToStr(true, true), "true");
    EXPECT_EQ(kova::boolToStr(false, true), "false");
    EXPECT_EQ(kova::boolToStr(true, false), "-1");
    EXPECT_EQ(kova::boolToStr(false, false), "0");
}

TEST(TextConversions_numbers, FormatFollowsC99)
{
    EXPECT_EQ(kova::format("%zu|%lld|%.2d|%5s|%-3d|%x", std::size_t{42}, -5LL, 7, "ab", 1, 255u),
              "42|-5|07|   ab|1  |ff");
    EXPECT_EQ(kova::format("%.3f %e", 0.5, 1500.0), "0.500 1.500000e+03");
    EXPECT_EQ(kova::format(std::string("%s=%d"), "k", 3), "k=3");
    EXPECT_EQ(kova::format("%s", ""), "");
    const std::string longText(5000, 'x');
    EXPECT_EQ(kova::format("<%s>", longText.c_str()), "<" + longText + ">");
}

// A text is formatted into a short buffer first and again at its length when it does not fit: the lengths
// around that buffer's end (255 characters and its terminator fill it) come back whole.
TEST(TextConversions_numbers, FormatOfTextsAroundTheShortBufferEndIsWhole)
{
    for (const std::size_t length : {std::size_t{254}, std::size_t{255}, std::size_t{256}, std::size_t{257}}) {
        std::string expected(length - 2, 'a');
        expected[length / 2] = 'z';
        expected = "[" + expected + "]";
        EXPECT_EQ(kova::format("[%s]", expected.substr(1, length - 2).c_str()), expected) << length;
        EXPECT_EQ(kova::format("%.*f", static_cast<int>(length - 2), 0.5).size(), length) << length;
    }
}

// The decimal point stays '.' whatever the process locale says: the German locale uses ','.
TEST(TextConversions_numbers, GermanLocaleChangesNoNumberText)
{
    const ScopedGermanLocale german;
    if (!german.active()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "de_DE.UTF-8 is needed (the CI script generates it)";
        }
        GTEST_SKIP() << "de_DE.UTF-8 is not generated on this machine";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale really switches printf to a decimal comma";

    EXPECT_EQ(kova::format("%.1f", 0.5), "0.5");
    EXPECT_EQ(kova::format("%f|%g", 1.25, 0.5), "1.250000|0.5");
    EXPECT_EQ(kova::doubleToStr(0.5), "0.50000000000000");
    EXPECT_EQ(kova::floatToStr(0.5f), "0.500000");
    EXPECT_EQ(kova::strToDouble("0.5"), 0.5);
    EXPECT_EQ(kova::strToDouble("0,5"), 0.0);
    EXPECT_EQ(kova::strToDoubleDef("1.25", 0), 1.25);
    EXPECT_EQ(kova::strToFloat("0.5"), 0.5f);
    EXPECT_EQ(kova::strToDoubleOr("2.5", 0), 2.5);
    EXPECT_EQ(kova::strToIntDef("1.000", 0), 1);
}

// ---------------------------------------------------------------------------------------------------------

TEST(TextConversions_numbers, ScaleValueClampsMapsAndTruncates)
{
    EXPECT_EQ(kova::scaleValue(150, 0, 100, 0, 10), 10);
    EXPECT_EQ(kova::scaleValue(-5, 0, 100, 0, 10), 0);
    EXPECT_EQ(kova::scaleValue(55, 0, 100, 0, 10), 5);
    EXPECT_EQ(kova::scaleValue(50, 0, 100, 10, -10), 0);
    EXPECT_EQ(kova::scaleValue(25, 0, 100, 10, -10), 5);
    EXPECT_EQ(kova::scaleValue(33, 0, 100, 0, -10), -3);  // truncated toward zero, not floored
    EXPECT_EQ(kova::scaleValue(0, INT32_MIN, INT32_MAX, 0, 100), 50);  // the ranges would overflow an int
    EXPECT_EQ(kova::scaleValue(7, 5, 5, 1, 2), 1);  // an empty input range does not divide by zero
    EXPECT_EQ(kova::scaleValue(7.0, 5.0, 5.0, 1.0, 2.0), 1.0);
    EXPECT_EQ(kova::scaleValue(3.0, 5.0, 5.0, -4.0, 2.0), -4.0);
    EXPECT_DOUBLE_EQ(kova::scaleValue(0.25, 0.0, 1.0, 0.0, 8.0), 2.0);
    EXPECT_DOUBLE_EQ(kova::scaleValue(2.0, 0.0, 1.0, 0.0, 8.0), 8.0);
    EXPECT_DOUBLE_EQ(kova::scaleValue(0.55, 0.0, 1.0, 0.0, 10.0), 5.5);
}

TEST(TextConversions_numbers, NearBetweenDigitsAndByteProducts)
{
    EXPECT_TRUE(kova::isNear(10, 2, 12, true));
    EXPECT_FALSE(kova::isNear(10, 2, 12, false));
    EXPECT_TRUE(kova::isNear(10, 2, 11, false));
    EXPECT_FALSE(kova::isNear(10, 2, 7, true));
    EXPECT_TRUE(kova::isNear(INT32_MAX, 5, INT32_MAX, false));  // center + tolerance would overflow an int
    EXPECT_TRUE(kova::isBetween(1, 3, 3, true));
    EXPECT_FALSE(kova::isBetween(1, 3, 3, false));
    EXPECT_FALSE(kova::isBetween(1, 3, 0, true));

    EXPECT_TRUE(kova::isDigits(""));
    EXPECT_TRUE(kova::isDigits("0123456789"));
    EXPECT_FALSE(kova::isDigits("12 "));
    EXPECT_FALSE(kova::isDigits("-1"));

    const uint8_t a[] = {0x10, 0xFF, 3};
    const uint8_t b[] = {0x10, 0x02, 5};
    uint8_t out[3] = {};
    kova::multiplyBytes(a, out, b, 0xF0, 4, 3);
    // 0x100 -> 0x00: 0; 0x1FE -> 0xFE: 0xF0 + 0x0F; 15: 0x00 + 0x00
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x00);
}

}  // namespace
