// Screen tags of the local monitor settings: the current form and the two older ones.
#include "common/model/screentags/screen_tags.h"

#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

namespace kc = vms_common::kova_core;

namespace {

// The number is kept as text because the conversions return texts, which lets a row be compared
// directly.
struct ScreenRow {
    const char* number;
    const char* uuid;  // version-2 key
    const char* base64;  // version-1 key: the UUID's 16 bytes in base64
};

// Screen number, version-2 key and version-1 key of every known screen.
const ScreenRow kScreenRows[] = {
    {"0", "b6c54489-38a0-5f50-a60a-fd8d76219cae", "tsVEiTigX1CmCv2NdiGcrg=="},
    {"1", "11116e73-1c03-5de6-9130-5f9925ae8ab4", "ERFucxwDXeaRMF+ZJa6KtA=="},
    {"2", "1087ebe8-1ef8-5d97-8873-735b4949004d", "EIfr6B74XZeIc3NbSUkATQ=="},
    {"3", "7e57d004-2b97-5e7a-b45f-5387367791cd", "flfQBCuXXnq0X1OHNneRzQ=="},
    {"4", "1dd80df1-492c-5dc5-aec2-6bf0e104f923", "HdgN8UksXcWuwmvw4QT5Iw=="},
    {"5", "f797f61e-a392-5acf-af25-b46057f1c8e8", "95f2HqOSWs+vJbRgV/HI6A=="},
    {"6", "e02c9780-2fc5-5d57-b92f-4cc3a64bff16", "4CyXgC/FXVe5L0zDpkv/Fg=="},
    {"7", "94167980-f909-527e-a4af-bc3155f586d3", "lBZ5gPkJUn6kr7wxVfWG0w=="},
    {"8", "9e3eefda-b56e-56bd-8a3a-0b8009d4a536", "nj7v2rVuVr2KOguACdSlNg=="},
    {"9", "9b75648e-d38c-54e8-adee-1fb295a079c9", "m3VkjtOMVOit7h+ylaB5yQ=="},
    {"10", "dd56b598-9e74-58c3-b3e8-2c623780b8ed", "3Va1mJ50WMOz6CxiN4C47Q=="},
    {"11", "5666449a-fb7e-55b7-ae9f-0552e6513a10", "VmZEmvt+VbeunwVS5lE6EA=="},
    {"12", "10b38db9-82fc-528e-9ddb-1f09b7dbf907", "ELONuYL8Uo6d2x8Jt9v5Bw=="},
    {"13", "85492596-9468-5845-9c7f-d4ae999cb751", "hUkllpRoWEWcf9SumZy3UQ=="},
    {"14", "22b1c0dd-aa5d-54a4-8768-5adfd0d112bd", "IrHA3apdVKSHaFrf0NESvQ=="},
    {"15", "9cc429f8-200e-52a3-9e3b-ef134afa1e29", "nMQp+CAOUqOeO+8TSvoeKQ=="},
    {"16", "3949f95c-5d76-5ee2-af60-8e2d8fcf649d", "OUn5XF12XuKvYI4tj89knQ=="},
    {"17", "0e994a02-069b-58fb-b3a4-d7dc94e90fca", "DplKAgabWPuzpNfclOkPyg=="},
    {"18", "17db3a41-de9b-5c6b-904d-833943209b3c", "F9s6Qd6bXGuQTYM5QyCbPA=="},
    {"19", "1bd906f2-05f9-5ab5-a39a-4c17a188f886", "G9kG8gX5WrWjmkwXoYj4hg=="},
    {"20", "ce6550fd-95b7-57e4-9aa7-461522666be4", "zmVQ/ZW3V+Sap0YVImZr5A=="},
    {"21", "04aa09ee-b420-57ac-8a23-5d99907fb0a1", "BKoJ7rQgV6yKI12ZkH+woQ=="},
    {"22", "8ece2c62-0c31-5c55-b7c6-155381e3780e", "js4sYgwxXFW3xhVTgeN4Dg=="},
    {"23", "5762a9f9-9a21-59ab-b0d2-2cb90027ef7f", "V2Kp+ZohWauw0iy5ACfvfw=="},
    {"24", "23c8409d-4b5f-5b6a-b946-41e49bad6c78", "I8hAnUtfW2q5RkHkm61seA=="},
    {"25", "e8e396be-95d5-5569-8edc-e0b64c2b7613", "6OOWvpXVVWmO3OC2TCt2Ew=="},
    {"26", "bc8b3cbc-ad5b-5808-a1b0-e0f7a1ad68a3", "vIs8vK1bWAihsOD3oa1oow=="},
    {"27", "62c5ed3f-9afa-59ad-874f-a9dd8afc69d4", "YsXtP5r6Wa2HT6ndivxp1A=="},
    {"28", "66877a72-7243-59ed-b9e3-b5023b6da9c2", "Zod6cnJDWe2547UCO22pwg=="},
    {"29", "49a49eee-7e86-5d66-837a-8a8810cb5562", "SaSe7n6GXWaDeoqIEMtVYg=="},
    {"30", "e4a2a7ed-3bf3-53cf-a2bb-154dbb39a38c", "5KKn7TvzU8+iuxVNuzmjjA=="},
    {"31", "50cacfc9-f5d2-52dd-897c-a25a0927b816", "UMrPyfXSUt2JfKJaCSe4Fg=="},
    {"32", "ca629991-3f2b-5e86-9bb7-37a335f7d809", "ymKZkT8rXoabtzejNffYCQ=="},
    {"33", "c1adf8a7-f72a-58ae-82d5-d18807f12e2e", "wa34p/cqWK6C1dGIB/EuLg=="},
    {"34", "6120c3cd-24e1-5ce4-987b-f8bfee2e4633", "YSDDzSThXOSYe/i/7i5GMw=="},
    {"35", "433d6a26-c319-5fcf-9a30-5ec6ad59d109", "Qz1qJsMZX8+aMF7GrVnRCQ=="},
    {"36", "77d228d9-1b96-59e2-a07e-a8fdd4f62884", "d9Io2RuWWeKgfqj91PYohA=="},
    {"37", "698259bf-a32b-5e00-9ec6-88b12278c4ad", "aYJZv6MrXgCexoixInjErQ=="},
    {"38", "60dbca63-704f-5666-9f64-f4e1a630c4aa", "YNvKY3BPVmafZPThpjDEqg=="},
    {"39", "79d63ec0-a39d-557d-8299-f4c97acfadc3", "edY+wKOdVX2CmfTJes+tww=="},
    {"40", "7df7f75e-a146-5a76-828b-bac052db312b", "fff3XqFGWnaCi7rAUtsxKw=="},
    {"41", "2bcca2e9-2879-53e3-b09d-cbbfd58771b2", "K8yi6Sh5U+Owncu/1Ydxsg=="},
    {"42", "cb7bdca3-e9f7-50cd-b72e-73cb9ff24f62", "y3vco+n3UM23LnPLn/JPYg=="},
    {"43", "8e428e2b-5da3-5368-b760-5ca07ccbd819", "jkKOK12jU2i3YFygfMvYGQ=="},
    {"44", "f340ef4d-139c-567a-b0fc-7c495336674e", "80DvTROcVnqw/HxJUzZnTg=="},
    {"45", "7e3f5fd2-3c93-58d6-9f35-6e0192445b11", "fj9f0jyTWNafNW4BkkRbEQ=="},
    {"46", "bc112b6b-c5de-5ee9-b816-808792743a20", "vBEra8XeXum4FoCHknQ6IA=="},
    {"47", "47f8f82d-9fcd-553c-90c5-3f3cb3ad00ad", "R/j4LZ/NVTyQxT88s60ArQ=="},
    {"48", "bee5c091-5f01-51fa-86bb-e9488fd3b4da", "vuXAkV8BUfqGu+lIj9O02g=="},
    {"49", "8ea92cea-d741-566f-a44a-d51e65b4c5e4", "jqks6tdBVm+kStUeZbTF5A=="},
    {"50", "93845ff4-2227-5e68-843d-0b53013e48d0", "k4Rf9CInXmiEPQtTAT5I0A=="},
};

}  // namespace

TEST(ScreenTags_numbers, EveryTableRowConvertsFromBothOlderForms)
{
    // Ties this table to the count in the header: a screen added on one side only stops the test
    // before any row is compared.
    ASSERT_EQ(std::size(kScreenRows), static_cast<size_t>(kc::kScreenTagCount));
    for (const ScreenRow& row : kScreenRows) {
        // Both older keys of a row must lead to the same number. The key is printed on failure,
        // since the number alone would not tell which form went wrong.
        EXPECT_EQ(kc::convertScreenTagV2(row.uuid), row.number) << row.uuid;
        EXPECT_EQ(kc::convertScreenTagV1(row.base64), row.number) << row.base64;
        // Feeds the converted number on into checkTag, as a check that the two steps fit together.
        // A table number is already in its normal form and must come back unchanged. The fallback
        // -1 is no screen number, so a refused text could not pass unnoticed.
        EXPECT_EQ(kc::checkTag(kc::convertScreenTagV2(row.uuid), -1), row.number);
    }
}

// The key is compared as a whole text, without changing case or stripping braces. The upper-case
// and braced spellings of a known UUID therefore find nothing, and neither does a plain screen
// number. An empty result means "no such key", so callers have to test for it before using the
// text.
TEST(ScreenTags_numbers, VersionTwoKeysMatchExactly)
{
    EXPECT_EQ(kc::convertScreenTagV2("93845ff4-2227-5e68-843d-0b53013e48d0"), "50");
    EXPECT_EQ(kc::convertScreenTagV2("93845FF4-2227-5E68-843D-0B53013E48D0"), "");
    EXPECT_EQ(kc::convertScreenTagV2("{93845ff4-2227-5e68-843d-0b53013e48d0}"), "");
    EXPECT_EQ(kc::convertScreenTagV2("50"), "");
    EXPECT_EQ(kc::convertScreenTagV2(""), "");
    // A version-1 key is no version-2 key.
    EXPECT_EQ(kc::convertScreenTagV2("tsVEiTigX1CmCv2NdiGcrg=="), "");
}

// The table is not the only source of a result: a tag that is not in it is decoded, and the
// decoded text is returned if it consists of digits and fits a 32-bit number. Anything else gives
// an empty text. Leading zeros are kept here, because bringing the number into its normal form is
// the work of checkTag.
TEST(ScreenTags_numbers, VersionOneTagsOutsideTheTableGiveTheirDecodedDigits)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Nw==", "7"},  // the digit 7
        {"MDc=", "07"},  // "07" comes back unchanged, not normalised
        {"eDc=", ""},  // "x7": not all digits
        {"", ""},  // decodes to nothing
        {"MjE0NzQ4MzY0OA==", ""},  // "2147483648" does not fit 32 bits
        {"b6c54489-38a0-5f50-a60a-fd8d76219cae", ""},  // a version-2 key decodes to bytes, not digits
    };
    for (const auto& [tag, expected] : rows) {
        EXPECT_EQ(kc::convertScreenTagV1(tag), expected) << tag;
    }
}

TEST(ScreenTags_numbers, CheckTagNormalisesDigitTextsAndFallsBackOtherwise)
{
    // The fallback goes in as a number but comes out as text, so a refused tag with the fallback 3
    // yields "3".
    struct Row {
        const char* tag;
        int32_t fallback;
        const char* expected;
    };
    // Digits alone are accepted, so a sign, a leading space or a trailing letter leads to the
    // fallback, though std::stoi would take all of these. Leading zeros are dropped: "0000042"
    // becomes "42". The largest value that fits is 2147483647, and one more already gives the
    // fallback. A valid tag wins over the fallback even when that is the lowest 32-bit number,
    // which is written as -2147483647 - 1 because 2147483648 itself does not fit an int.
    const Row rows[] = {
        {"0000042", -1, "42"},
        {"7", -1, "7"},
        {"0", 5, "0"},
        {"2147483647", -1, "2147483647"},
        {"2147483648", -1, "-1"},
        {"99999999999999999999", 3, "3"},
        {"", -1, "-1"},
        {"", 12, "12"},
        {"-5", 4, "4"},
        {"12a", -1, "-1"},
        {" 12", -1, "-1"},
        {"+12", -1, "-1"},
        {"12", -2147483647 - 1, "12"},
        {"x", -2147483647 - 1, "-2147483648"},
    };
    for (const Row& row : rows) {
        // The quotes around the tag make empty texts and leading spaces visible in a failure
        // message.
        EXPECT_EQ(kc::checkTag(row.tag, row.fallback), row.expected) << '"' << row.tag << '"';
    }
}

TEST(ScreenTags_numbers, CheckTagLogsConversionsAndOverflowOnly)
{
    vexor::test::ScopedLogCapture capture;
    // The number is logged twice, as it came and as converted, so the leading zeros show up only
    // in the first message.
    kc::checkTag("0042", -1);
    EXPECT_TRUE(capture->contains("normalDebug", "Converting value: 0042"));
    EXPECT_TRUE(capture->contains("normalDebug", "Success: 42"));

    // Drops the lines of the first call. Its "Success" message would otherwise make the check for
    // a missing one fail below.
    capture->clear();
    kc::checkTag("2147483648", -1);
    EXPECT_TRUE(capture->contains("normalDebug", "Converting value: 2147483648"));
    // The expected text ends after the exception's type, because what std::out_of_range says next
    // depends on the standard library.
    EXPECT_TRUE(capture->contains("normalDebug",
                                  "checkTag - convert str:\"2147483648\" to int exception: std::out_of_range: "));
    EXPECT_FALSE(capture->contains("Success"));

    capture->clear();
    // These three are refused before a conversion is tried, so not even the "Converting value"
    // line appears. Overflow differs: its text is all digits, and the failure shows only during
    // the conversion.
    kc::checkTag("-5", -1);
    kc::checkTag("12a", -1);
    kc::checkTag("", -1);
    EXPECT_TRUE(capture.sink().lines().empty());
}
