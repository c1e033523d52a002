// Text and number conversions used throughout the program: parsing numbers out of texts and writing them
// back, case mapping, natural-order comparison, trimming, splitting, joining and replacing, UTF-8 <-> wide
// text, hexadecimal and base64.
//
// Rules that hold for every function here:
// - Texts are byte strings holding UTF-8 or ASCII. Case mapping and character classes are ASCII only;
//   bytes >= 0x80 are never changed or classified.
// - Number texts never depend on the process locale: the decimal point is always '.', also after
//   setlocale(LC_ALL, "de_DE.UTF-8").
// - Conversions from text never throw and never log; they report failure through their result (a default,
//   0, -1, false or an empty optional). Parsers never read outside the text they were given.
// - No function keeps state; all may be called from any thread.
//
//   int port = kova::strToIntDef(text, 554);            // " 554abc" -> 554, "0x22A" -> 554, "abc" -> 554
//   auto parts = kova::splitString("a,,b", ",", false);  // {"a", "b"}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__GNUC__)
#define KOVA_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define KOVA_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

namespace kova {

// ---------------------------------------------------------------------------------------------------------
// Text to number

// How parseInt32 reads its text.
struct IntParseOptions {
    bool skipLeadingSpace = false;  // skip space, \t, \n, \v, \f, \r before the number
    bool octalPrefix = false;  // a leading '0' followed by more characters selects base 8
    bool allowTrailing = false;  // characters after the number are allowed
};

// Signed 32-bit value of the text; "0x"/"0X" (hex) and "0b"/"0B" (binary) prefixes always recognised;
// empty when there is no number, it is out of range or (without allowTrailing) characters follow it.
std::optional<int32_t> parseInt32(std::string_view text, IntParseOptions options);

// The bool words every bool-from-text reader shares, in any case: "1", "-1" and "true" are true, "0" and
// "false" false; any other word has no value here and the reader applies its own rule. The caller trims
// the text as its format does.
std::optional<bool> boolFromWord(std::string_view word);

// True for exactly "1", "-1" or "true" in any case after trimming blanks, and for "t" and "on"; else false.
bool strToBool(const std::string& text);

// parseInt32 with leading white space skipped and trailing characters allowed; the default on failure.
int strToIntDef(const std::string& text, int defaultValue);

// The same parse and signed range as strToIntDef, the value's bits as unsigned ("-1" gives 4294967295).
unsigned strToUIntDef(const std::string& text, unsigned defaultValue);

// Unsigned 64-bit decimal value (blanks skipped, optional sign, '-' negates modulo 2^64, trailing text
// ignored); the default when there is no number or it does not fit in 64 bits.
uint64_t strToUInt64Def(const std::string& text, uint64_t defaultValue);
uint64_t strToUInt64Def(const std::string& text);

// Unchecked digit loop over the blank-trimmed text: value = value * 10 + (c - '0') for every character.
uint64_t strToUInt64(const std::string& text);

// The default for the empty text, otherwise the unchecked digit loop of strToUInt64 (without trimming).
uint64_t strToUInt64Or(const std::string& text, uint64_t defaultValue);

// Value of the leading number (white space skipped, trailing text ignored); 0 when there is none.
double strToDouble(const std::string& text);

// The leading number; the default when the text is empty, holds no number or is out of double range.
double strToDoubleDef(const std::string& text, double defaultValue);
double strToDoubleDef(const std::string& text);

// The default only for the empty text; otherwise the leading number (0 when there is none).
double strToDoubleOr(const std::string& text, double defaultValue);

// Single-precision value of the leading number; 0 when there is none or it is out of float range.
float strToFloat(const std::string& text);

// The longest decimal prefix of the text (white space skipped, optional sign, digits with an optional
// point and exponent) read as a number; "inf", "nan" and hexadecimal texts are no number. A value beyond
// the type's range gives its largest finite value of that sign, one too small for it zero. Empty when the
// text does not begin with a decimal number.
std::optional<double> decimalPrefixToDouble(std::string_view text);
std::optional<float> decimalPrefixToFloat(std::string_view text);

// The first run of decimal digits as an int (signs ignored); -1 without digits; capped at 2147483647.
int firstNumber(const std::string& text);

// Value of ch as a digit of base 8 (base 8), base 16 (base 16) or base 10 (any other base); -1 if none.
int digitValue(char ch, int base);

// ---------------------------------------------------------------------------------------------------------
// Number to text

// printf-style formatting into a new string (C99 rules, decimal point always '.'); measures first and
// allocates once. Throws std::length_error only when the format cannot be encoded.
std::string format(const char* fmt, ...) KOVA_PRINTF_FORMAT(1, 2);
// The same with the format held in a std::string.
template <typename Text, typename... Args, typename = std::enable_if_t<std::is_same_v<Text, std::string>>>
std::string format(const Text& fmt, Args... args)
{
    return format(fmt.c_str(), args...);
}

// "%d" of the value.
std::string intToStr(int32_t value);

// Fixed notation with exactly 14 decimals, as "%.14f" ("1.50000000000000").
std::string doubleToStr(double value);

// Fixed notation with 6 decimals, as "%f" of the value widened to double ("0.500000").
std::string floatToStr(float value);

// Fixed notation with the given number of decimals and '.' whatever the locale ("12.34" for 2).
std::string fixedToStr(double value, int decimals);

// "true"/"false" with asText, otherwise "-1"/"0".
std::string boolToStr(bool value, bool asText);

// ---------------------------------------------------------------------------------------------------------
// Case and comparison

// Copy with the ASCII letters lower-cased / upper-cased; other bytes unchanged.
std::string lowerCase(const std::string& text);
std::string upperCase(const std::string& text);

// ASCII case-insensitive equality (a null C string counts as the empty text).
bool sameText(const std::string& a, const std::string& b);
bool sameText(const char* a, const char* b);

// Natural order: digit runs compare as numbers and sort before other characters, letters ignore case.
bool naturalLess(const std::string& a, const std::string& b);

// 0 for byte-identical texts, -1 when naturalLess(a, b), else 1.
int naturalCompare(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------------------------------------
// Trim, split, join, replace

// Without leading and trailing blanks (0x20 only; tabs and line breaks stay).
std::string trim(const std::string& text);
std::string trim(const char* text);
std::string_view trim(std::string_view text);

// Without leading and trailing CR and LF characters (only those two).
std::string trimLineBreaks(const std::string& text);

// The text with every character removed that occurs anywhere in chars.
std::string removeChars(std::string text, const std::string& chars);

// The text with every blank replaced by '_'.
std::string spacesToUnderscores(std::string text);

// Pieces between occurrences of separator; empty pieces only with keepEmpty. An empty separator gives
// the whole text as one piece (or nothing for the empty text without keepEmpty).
std::vector<std::string> splitString(const std::string& text, const std::string& separator, bool keepEmpty);

// As splitString, but the pieces are views into text (valid only as long as text is).
std::vector<std::string_view> splitStringView(std::string_view text, std::string_view separator, bool keepEmpty);

// Appends to out (not cleared) the pieces between single separator characters, empty ones included;
// the rest after the last separator only when it is not empty.
void splitByChar(const std::string& text, char separator, std::vector<std::string>& out);

// Number of pieces as a line reader with that delimiter reads them ("a,b,c" 3, "a,,b" 3, "a," 1, "" 0).
std::size_t countFields(const std::string& text, char separator);

// The items in order with separator between neighbours; no items give the empty text.
std::string joinStrings(const std::vector<std::string>& items, const std::string& separator);

// Copy with the first (or, with all, every) occurrence of search replaced; a replacement is never
// searched again; an empty search text changes nothing.
std::string stringReplace(const std::string& text, const std::string& search, const std::string& replacement, bool all);
void stringReplaceInPlace(std::string& text, const std::string& search, const std::string& replacement, bool all);

// Every match of the ECMAScript pattern replaced by its second capture group; an invalid pattern throws
// std::regex_error.
std::string regexKeepGroup2(const std::string& pattern, const std::string& text);

// ---------------------------------------------------------------------------------------------------------
// Encodings

// UTF-8 to wide text (one wchar_t per code point, UTF-32 on Linux); invalid sequences give U+FFFD.
std::wstring utf8ToWide(const std::string& text);

// Wide text (UTF-32 code points) to UTF-8; values that are no Unicode scalar value give U+FFFD.
std::string wideToUtf8(const std::wstring& text);

// UTF-16 bytes (no byte-order mark) in the given byte order to UTF-8; nothing for an odd byte count or a
// surrogate without its partner, so that text in another encoding is not taken for UTF-16.
std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian);

// Upper-case hexadecimal, two characters per byte, high nibble first ({0x0A, 0xFF} -> "0AFF").
std::string bytesToHex(const void* bytes, std::size_t count);

// Lower-case hexadecimal of the bytes held in a string ("\x0a\xff" -> "0aff").
std::string toHex(const std::string& bytes);

// Writes 2 * count upper-case hexadecimal characters into out (no terminator); count <= 0 writes nothing.
void bytesToHexBuffer(char* out, const void* bytes, int count);

// Reads length / 2 hex pairs of text into out; a non-hex character ends a pair's number early ("1G" -> 1,
// "G1" -> 0). False (nothing written) for an odd or negative length; true otherwise.
bool hexToBytes(void* out, const char* text, int length);

// (length + 1) / 2 bytes from hex pairs without any check; a final single character is the high nibble.
std::string fromHex(const std::string& text);

// ---------------------------------------------------------------------------------------------------------
// Numbers

// True when every character is '0'..'9' (true for the empty text).
bool isDigits(const std::string& text);

// value clamped to [inMin, inMax] and mapped linearly onto [outMin, outMax]; the int form truncates
// toward zero. An empty input range (inMin == inMax) gives outMin.
int scaleValue(int value, int inMin, int inMax, int outMin, int outMax);
double scaleValue(double value, double inMin, double inMax, double outMin, double outMax);

// center - tolerance <= value <= center + tolerance (strict comparisons without inclusive).
bool isNear(int center, int tolerance, int value, bool inclusive);

// low <= value <= high (strict comparisons without inclusive).
bool isBetween(int low, int high, int value, bool inclusive);

// For each of count bytes: p = low byte of a[i] * b[i]; out[i] = low byte of ((p & mask) + (p >> shift)).
void multiplyBytes(const uint8_t* a, uint8_t* out, const uint8_t* b, unsigned mask, int shift, int count);

}  // namespace kova

namespace vms_common::core {

// Base64 (RFC 4648 section 4, standard alphabet, '=' padding); the empty input gives the empty text.
std::string base64Encode(const std::string& bytes);
std::string base64Encode(const void* bytes, std::size_t count);

// Turns a base64Encode result into base64url without padding: trailing '=' removed, '+' -> '-', '/' -> '_'.
std::string base64UrlEncode(const std::string& base64Text);

// Bytes of a standard-alphabet base64 text; stops at the first '=' or character outside the alphabet
// and returns what was decoded before it. Never fails.
std::string base64Decode(const std::string& text);

// Bytes of a text that is exactly what base64Encode writes: groups of four alphabet characters, the last
// one padded with '=' and its unused bits zero. Empty for any other text (the empty text gives no bytes).
std::optional<std::string> base64DecodeExact(const std::string& text);

}  // namespace vms_common::core
