// Address texts, display-type groups, audio codes and the small text helpers of the data model.
#include "common/model/functions/model_functions.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "tests/common/test_support.h"

using namespace vms_common::kova_core;

namespace {

// One row: the text, whether a multicast address is asked for, and the answer expected for that
// pair.
struct AddressCase {
    const char* text;
    bool multicast;
    bool valid;
};

const AddressCase kAddressCases[] = {
    {"192.168.1.20", false, true},
    {"192.168.1.20", true, false},
    {"224.0.0.1", true, true},
    {"239.255.255.255", true, true},
    {"223.1.1.1", true, false},
    {"240.0.0.1", true, false},
    {"239.256.0.1", true, false},
    {"10.0.0", false, false},
    {"10.0.0.1.5", false, false},
    {"10.0.0.1.", false, true},
    {"10..0.1", false, false},
    {"10.0.0.256", false, false},
    {"10.0.0.255", false, true},
    {"", false, false},
    {"", true, false},
    {"0.0.0.0", false, false},
    {"255.255.255.255", false, false},
    {"255.255.255.254", false, true},
    {"a.b.c.d", false, false},
    {"10.0.0.-1", false, false},
    {" 10. 0.0.1", false, true},
};

class SmallFunctionsAddress_parser_numbers : public ::testing::TestWithParam<AddressCase> {};

}  // namespace

TEST_P(SmallFunctionsAddress_parser_numbers, ValidityFollowsTheRules)
{
    const AddressCase& c = GetParam();
    // The quotes in the message make an empty text or a leading space visible when a row fails.
    EXPECT_EQ(isValidIpAddress(c.text, c.multicast), c.valid) << "'" << c.text << "' multicast " << c.multicast;
}

// No name generator is given, so GoogleTest names the cases by their index in the table. A row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, SmallFunctionsAddress_parser_numbers, ::testing::ValuesIn(kAddressCases));

TEST(SmallFunctions_parser_numbers, HostOrderPutsTheFirstNumberHighest)
{
    // 10 * 2^24 + 1 = 167772161, so the first number fills the top byte. In the next line the
    // bytes C0, A8, 01, 02 are 192, 168, 1 and 2.
    EXPECT_EQ(ipToHostOrder("10.0.0.1"), 167772161u);
    EXPECT_EQ(ipToHostOrder("192.168.1.2"), 0xC0A80102u);
    EXPECT_EQ(ipToHostOrder("not an address"), 4294967295u);
    EXPECT_EQ(ipToHostOrder(""), 4294967295u);
    EXPECT_LT(ipToHostOrder("10.0.0.2"), ipToHostOrder("10.0.0.10"));
}

TEST(SmallFunctions_numbers, IpTextTakesNetworkOrder)
{
    // The argument is expected in network order, so a host value goes through htonl first. On a
    // little-endian machine 167772161 (0x0A000001) lies in memory as 01 00 00 0A, which explains
    // the reversed text in the next check. A big-endian machine would show no difference between
    // the two.
    EXPECT_EQ(ipText(htonl(167772161u)), "10.0.0.1");
    // A host-order value given as it is comes out reversed: the two forms are not inverses.
    EXPECT_EQ(ipText(167772161u), "1.0.0.10");
    // Full round trip: ipToHostOrder gives host order, htonl turns it round, and ipText returns
    // the text it began with.
    EXPECT_EQ(ipText(htonl(ipToHostOrder("172.16.254.3"))), "172.16.254.3");
}

TEST(SmallFunctions, DisplayTypeGroups)
{
    using vms_common::kova_core_types::isLiveDisplayType;
    using vms_common::kova_core_types::isVideoDisplayType;
    // The live types are a subset of the video types: 1, 5 and 25 are in both lists, while 2, 4
    // and 6 are video only.
    const std::vector<unsigned> video = {1, 2, 4, 5, 6, 25};
    const std::vector<unsigned> live = {1, 5, 25};
    // Going through 0 to 40 also checks the numbers in neither list, such as 3, and those on both
    // sides of 25.
    for (unsigned type = 0; type <= 40; ++type) {
        const bool isVideo = std::find(video.begin(), video.end(), type) != video.end();
        const bool isLive = std::find(live.begin(), live.end(), type) != live.end();
        EXPECT_EQ(isVideoDisplayType(type), isVideo) << type;
        EXPECT_EQ(isLiveDisplayType(type), isLive) << type;
    }
    EXPECT_FALSE(isVideoDisplayType(0xFFFFFFFFu));
}

TEST(SmallFunctions, AudioCodeTableBothWays)
{
    // Payload type -> audio code, as the recording server numbers its audio types.
    const int table[][2] = {{1, 2},   {2, 18},  {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 20},
                            {10, 9},  {11, 10}, {12, 11}, {13, 12}, {14, 13}, {15, 14}, {16, 15}, {17, 16}, {18, 21},
                            {19, 22}, {20, 23}, {21, 24}, {22, 25}, {23, 26}, {24, 27}, {25, 28}, {26, 29}, {27, 30},
                            {28, 31}, {29, 32}, {30, 17}, {31, 19}, {32, 33}, {33, 34}, {34, 35}};
    // The 34 rows pair payload types 1 to 34 with codes 2 to 35 one to one, so each row can be
    // checked in both directions. The order is not a plain shift: payload type 2 is code 18, and
    // code 17 belongs to payload type 30.
    for (const auto& row : table) {
        EXPECT_EQ(audioCode(row[0]), row[1]) << "payload " << row[0];
        EXPECT_EQ(audioPayloadType(row[1]), row[0]) << "code " << row[1];
    }
    // Starts from the codes, so a code without a row in the table would show up here.
    for (int code = 2; code <= 35; ++code) {
        EXPECT_EQ(audioCode(audioPayloadType(code)), code);
    }
}

TEST(SmallFunctions, AudioCodesOutsideTheTable)
{
    // The two directions report an unknown number differently. A code outside 2 to 35 gives
    // payload type 0, while a payload type such as 35 or -1 gives code -1. Payload type 0 is a
    // case of its own and gives code 0.
    EXPECT_EQ(audioPayloadType(0), 0);
    EXPECT_EQ(audioPayloadType(1), 0);
    EXPECT_EQ(audioPayloadType(36), 0);
    EXPECT_EQ(audioPayloadType(-2), 0);
    EXPECT_EQ(audioCode(0), 0);
    EXPECT_EQ(audioCode(35), -1);
    EXPECT_EQ(audioCode(-1), -1);
}

TEST(SmallFunctions, QtTimeFormat)
{
    // Pairs of "tt" are replaced from left to right without overlap: "ttt" becomes "AP" and a
    // leftover "t", and "tttt" becomes "AP" twice.
    const std::pair<std::string, std::string> cases[] = {
        {"hh:mm:ss tt", "hh:mm:ss AP"}, {"ttt", "APt"}, {"tttt", "APAP"}, {"t", "t"}, {"", ""},
        {"tt hh tt", "AP hh AP"}};
    for (const auto& [input, expected] : cases) {
        // The function changes its argument in place, so it needs a copy of the constant table
        // entry.
        std::string format = input;
        toQtTimeFormat(format);
        EXPECT_EQ(format, expected) << input;
    }
}

TEST(SmallFunctions, JoinKeyValuesInKeyOrder)
{
    // The entries are given as b, a and come out as a, b. The semicolon stands between entries and
    // not after the last. An entry with empty key and value still leaves its "=", which tells it
    // from an empty map.
    EXPECT_EQ(mapToText({{"b", "2"}, {"a", "1"}}), "a=1;b=2");
    EXPECT_EQ(mapToText({}), "");
    EXPECT_EQ(mapToText({{"", ""}}), "=");
    EXPECT_EQ(mapToText({{"k", ""}, {"x", "y"}}), "k=;x=y");
}

TEST(SmallFunctions, SameMajorMinor)
{
    // Whole parts are compared, not leading characters: "5.20.1" begins with "5.2" and still
    // differs from "5.2.1". A third part is ignored, even when one side lacks it. A missing second
    // part is not read as 0, so "5" and "5.0" differ.
    EXPECT_TRUE(sameMajorMinor("5.2.1", "5.2.9"));
    EXPECT_TRUE(sameMajorMinor("5.2", "5.2.0"));
    EXPECT_FALSE(sameMajorMinor("5.2.1", "5.3.1"));
    EXPECT_FALSE(sameMajorMinor("5.20.1", "5.2.1"));
    EXPECT_TRUE(sameMajorMinor("5", "5"));
    EXPECT_FALSE(sameMajorMinor("5", "5.0"));
    EXPECT_TRUE(sameMajorMinor("", ""));
}

TEST(SmallFunctions, IsoDateText)
{
    EXPECT_TRUE(isIsoDateText("2024-02-29"));
    EXPECT_TRUE(isIsoDateText("2024-13-45"));  // shape only
    EXPECT_FALSE(isIsoDateText("2024-2-29"));
    EXPECT_FALSE(isIsoDateText("2024/02/29"));
    // One digit too many is refused, so the text must match in full and not just begin with a
    // date.
    EXPECT_FALSE(isIsoDateText("2024-02-290"));
    EXPECT_FALSE(isIsoDateText("202a-02-29"));
    EXPECT_FALSE(isIsoDateText(""));
}

TEST(SmallFunctions, RandomIdFillsAllFourQuarters)
{
    // The bits of 64 ids are collected per 16-bit quarter. A quarter stays 0 only if those 16 bits
    // were zero in all 64 ids, which would point to a generator that leaves part of the number
    // unfilled.
    uint64_t seen[4] = {};
    for (int i = 0; i < 64; ++i) {
        const uint64_t id = randomId64();
        for (int q = 0; q < 4; ++q) {
            seen[q] |= (id >> (16 * q)) & 0xFFFF;
        }
    }
    for (int q = 0; q < 4; ++q) {
        EXPECT_NE(seen[q], 0u) << "quarter " << q;
    }
    EXPECT_NE(randomId64(), randomId64());
}

TEST(SmallFunctions_parser_numbers, DecimalUniqueIds)
{
    // The largest 64-bit value is accepted and the next number up is refused instead of wrapping
    // to 0. Spaces are allowed around the digits but not between them, and signs are refused, "+"
    // included. Failure is an empty result, so a parsed 0 stays distinct from it.
    EXPECT_EQ(parseDecimalUInt64("18446744073709551615"), 18446744073709551615ull);
    EXPECT_EQ(parseDecimalUInt64(" 42 "), 42u);
    EXPECT_EQ(parseDecimalUInt64("0"), 0u);
    for (const char* bad : {"", " ", "18446744073709551616", "-1", "+1", "12a", "0x10", "1 2"}) {
        EXPECT_FALSE(parseDecimalUInt64(bad).has_value()) << "'" << bad << "'";
    }
}

TEST(SmallFunctions, FormFilePartWrapsTheFile)
{
    vexor::test::TempDir dir;
    const std::string path = dir.file("picture.jpg");
    // The length is passed because the third byte is zero, and a plain literal would end there.
    vexor::test::writeFile(path, std::string("\xFF\xD8\x00\x01", 4));
    TRyxMemoryStream stream;
    stream.writeString("x");  // what the stream already holds stays in front
    appendFormFilePart(stream, "image", path, "image/jpeg");
    // The text begins with two bytes because writeString also stores the terminating zero. The
    // boundary line at the end has "--" on both sides, which closes a multipart body, so the
    // function writes the last part of a form and nothing may follow it.
    const std::string expected = std::string("x\0", 2) +
                                 "--KovaHttpFormBoundaryA1b2C3d4E5f6G7h8\r\n"
                                 "Content-Disposition: form-data; name=\"image\"; filename=\"picture.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n"
                                 "\r\n" +
                                 std::string("\xFF\xD8\x00\x01", 4) +
                                 "\r\n"
                                 "--KovaHttpFormBoundaryA1b2C3d4E5f6G7h8--\r\n";
    // Built from pointer and size, since the content holds zero bytes.
    EXPECT_EQ(std::string(stream.memory(), stream.size()), expected);
}

TEST(SmallFunctions, FormFilePartOfAMissingFileHasNoBytes)
{
    TRyxMemoryStream stream;
    // The path uses backslashes, and the form gets just the name after the last one.
    appendFormFilePart(stream, "f", "C:\\dir\\missing.bin", "application/octet-stream");
    const std::string body(stream.memory(), stream.size());
    EXPECT_NE(body.find("filename=\"missing.bin\"\r\n"), std::string::npos);
    // Three line breaks in a row: the end of the header line, the blank line after the headers,
    // and the one before the boundary, with no file bytes between them.
    EXPECT_NE(body.find("application/octet-stream\r\n\r\n\r\n--KovaHttpFormBoundaryA1b2C3d4E5f6G7h8--\r\n"),
              std::string::npos);
}
