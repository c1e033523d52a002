// Feeds arbitrary bytes to the text parsers: number texts, hexadecimal, base64, UTF-8 and URLs. Besides
// memory errors (caught by the sanitizers) it checks the round trips that must hold for any input.
#include "common/base/text/text_conversions.h"
#include "common/system/os/os_utilities.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A view of exactly the given bytes: no terminator behind it, so any over-read shows.
    const std::string_view view(reinterpret_cast<const char*>(data), size);
    const std::string text(view);

    for (int flags = 0; flags < 8; ++flags) {
        const kova::IntParseOptions options{(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
        (void)kova::parseInt32(view, options);
    }
    (void)kova::strToBool(text);
    (void)kova::strToIntDef(text, 0);
    (void)kova::strToUIntDef(text, 0);
    (void)kova::strToUInt64Def(text, 0);
    (void)kova::strToUInt64(text);
    (void)kova::strToUInt64Or(text, 0);
    (void)kova::strToDouble(text);
    (void)kova::strToDoubleDef(text, 0.0);
    (void)kova::strToDoubleOr(text, 0.0);
    (void)kova::strToFloat(text);
    fuzzCheck(kova::firstNumber(text) >= -1);

    // Hexadecimal.
    std::vector<unsigned char> bytes(size / 2 + 1);
    fuzzCheck(kova::hexToBytes(bytes.data(), text.data(), static_cast<int>(size)) == (size % 2 == 0));
    fuzzCheck(kova::fromHex(text).size() == (size + 1) / 2);
    fuzzCheck(kova::fromHex(kova::toHex(text)) == text);

    // Base64: decoding never fails, and encoding round-trips.
    (void)vms_common::core::base64Decode(text);
    const std::string encoded = vms_common::core::base64Encode(text);
    fuzzCheck(vms_common::core::base64Decode(encoded) == text);
    fuzzCheck(vms_common::core::base64UrlEncode(encoded).find_first_of("+/=") == std::string::npos);

    // UTF-8: decoding gives scalar values only, so encoding and decoding again changes nothing.
    const std::wstring wide = kova::utf8ToWide(text);
    const std::string utf8 = kova::wideToUtf8(wide);
    fuzzCheck(kova::utf8ToWide(utf8) == wide);
    fuzzCheck(wide.size() <= size);

    // Splitting, joining and ordering.
    const auto pieces = kova::splitString(text, ",", true);
    fuzzCheck(kova::joinStrings(pieces, ",") == text);
    std::vector<std::string> byChar;
    kova::splitByChar(text, ',', byChar);
    fuzzCheck(byChar.size() == kova::countFields(text, ','));
    const std::string first = text.substr(0, size / 2);
    const std::string second = text.substr(size / 2);
    fuzzCheck(!kova::naturalLess(first, first));
    fuzzCheck(!(kova::naturalLess(first, second) && kova::naturalLess(second, first)));

    // Network texts.
    (void)kova::isValidIpAddress(text);
    kova::UrlParts parts;
    (void)kova::splitUrl(text, parts, 80);
    return 0;
}
