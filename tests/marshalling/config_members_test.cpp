// Configuration members: text forms both ways, record member lists and copies, uids.
#include <gtest/gtest.h>

#include "client/config/config_members.h"
#include "common/base/text/text_conversions.h"

namespace vexor::test {
namespace {

using namespace vms_common::config;

// The two integer members disagree on text without a leading number: Int keeps the value it had,
// while Uint64 takes 0 for the empty text. They also differ above their range, where Int keeps its
// value and Uint64 stops at UINT64_MAX.
TEST(MemberText_numbers, IntAndUint64)
{
    Int number("n");
    // The before column tells a kept value from a parsed one: "2147483648" is one above INT32_MAX,
    // so the 5 stays, while "-2147483648" still fits and replaces the 0.
    const struct {
        const char* text;
        int32_t before;
        int32_t after;
    } ints[] = {{"-7", 0, -7},
                {" 12", 0, 12},
                {"42abc", 0, 42},
                {"abc", 5, 5},
                {"", 5, 5},
                {"2147483648", 5, 5},
                {"-2147483648", 0, INT32_MIN}};
    for (const auto& c : ints) {
        number.value = c.before;
        number.fromString(c.text);
        EXPECT_EQ(number.value, c.after) << c.text;
    }
    number.value = -42;
    EXPECT_EQ(number.toString(), "-42");
    Uint64 big("u");
    big.value = UINT64_MAX;
    EXPECT_EQ(big.toString(), "18446744073709551615");
    const struct {
        const char* text;
        uint64_t after;
    } uints[] = {{"42", 42},
                 {"12ab", 12},
                 {"", 0},
                 {"99999999999999999999999", UINT64_MAX},
                 {"18446744073709551615", UINT64_MAX}};
    for (const auto& c : uints) {
        // Seeded with 7 on each pass, so the 0 expected for the empty text has to be written by
        // fromString and can't be left over from an earlier row.
        big.value = 7;
        big.fromString(c.text);
        EXPECT_EQ(big.value, c.after) << c.text;
    }
}

TEST(MemberText_numbers, DoubleIsLocaleFree)
{
    Double d("d");
    const struct {
        double value;
        const char* text;
    } cases[] = {{12.3456789, "12.345679"},
                 {1e20, "100000000000000000000.000000"},
                 {-0.25, "-0.250000"},
                 {45000.5, "45000.500000"}};
    for (const auto& c : cases) {
        d.value = c.value;
        EXPECT_EQ(d.toString(), c.text);
    }
    d.fromString("45000.5");
    EXPECT_EQ(d.value, 45000.5);
    // Reading accepts an exponent and drops the tail after the number: "3e2x" gives 300.
    d.fromString("3e2x");
    EXPECT_EQ(d.value, 300);
    d.fromString(" +1.5");
    EXPECT_EQ(d.value, 1.5);
    // Relies on the 1.5 read just before: neither a text without a number nor one too large for a
    // double may change it.
    d.fromString("abc");
    EXPECT_EQ(d.value, 1.5);
    d.fromString("1e999");
    EXPECT_EQ(d.value, 1.5);
}

// Empty and blank texts read as true, but an unknown word such as "yes" reads as false. Each row
// starts from the opposite of its expected result, so a fromString that did nothing would fail on
// every one.
TEST(MemberText, BoolReadsItsOwnWrittenForm)
{
    Bool flag("b");
    const struct {
        const char* text;
        bool before;
        bool after;
    } cases[] = {{"1", false, true},       {"0", true, false},     {"-1", false, true}, {"TRUE", false, true},
                 {"trueish", false, true}, {"false", true, false}, {"", false, true},   {"   ", false, true},
                 {"yes", true, false},     {" 1 ", false, true}};
    for (const auto& c : cases) {
        flag.value = c.before;
        flag.fromString(c.text);
        EXPECT_EQ(flag.value, c.after) << "'" << c.text << "'";
    }
    flag.value = true;
    flag.fromString(flag.toString());
    EXPECT_TRUE(flag.value);
}

TEST(MemberText, BufferRoundTripsThroughBase64)
{
    Buffer buffer("buf");
    EXPECT_EQ(buffer.toString(), "");
    const unsigned char bytes[] = {0x00, 0x01, 0x02};
    buffer.value.write(bytes, 3);
    EXPECT_EQ(buffer.toString(), "AAEC");
    // Copied before the source is overwritten, so the later "AAEC" check proves that the copy has
    // bytes of its own.
    Buffer copy(buffer);
    // Reading replaces the content: the three bytes give way to the single 0xFF instead of growing
    // to four.
    buffer.fromString("/w==");
    EXPECT_EQ(buffer.value.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(buffer.value.memory()[0]), 0xFF);
    EXPECT_EQ(copy.toString(), "AAEC");
    String text("s");
    text.fromString("");
    EXPECT_EQ(text.toString(), "");
}

TEST(MemberText, BufferKeepsItsBytesForTextThatIsNotBase64)
{
    // Decoding is strict and all or nothing. "AAE" is not a multiple of four long, "QR==" has
    // non-zero bits left over under its padding, and a stray space or newline is enough to refuse
    // the text.
    for (const char* text : {"not base64!", "???", "AAE", "AAEC=", "AAE=C", "QR==", "A===", "AAEC\n", " AAEC"}) {
        Buffer buffer("buf");
        const unsigned char bytes[] = {0x10, 0x20, 0x30};
        buffer.value.write(bytes, 3);
        buffer.fromString(text);
        EXPECT_EQ(buffer.toString(), "ECAw") << "'" << text << "'";
    }
    Buffer buffer("buf");
    buffer.fromString("ECAw");
    buffer.fromString("");
    EXPECT_EQ(buffer.value.size(), 0u) << "the empty text is what an empty buffer writes";
}

// A minimal record that adds one member to those of BaseConfig. The member list holds addresses of
// the object's own fields, so each constructor has to register rows itself.
class LayoutLike : public BaseConfig {
public:
    LayoutLike() : BaseConfig("layout") { own(); }
    // Copying the base does not bring Rows into the new list; without own() here the copy would
    // hold the value but not list the member.
    LayoutLike(const LayoutLike& other) : BaseConfig(other), rows(other.rows) { own(); }
    Int rows{"Rows", 2};

private:
    void own() { append(rows); }
};

TEST(MemberText, RecordListsBaseMembersFirstAndCopiesOwnTheirMembers)
{
    LayoutLike source;
    source.name.value = "first";
    LayoutLike copy(source);
    std::vector<std::string> names;
    for (Member* m : copy.members()) {
        names.push_back(m->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Id", "Uid", "ParentUid", "Tag", "Name", "SubType", "Rows"}));
    // Writes through the copy's list; if that list still pointed into the source, source.name
    // would change instead.
    copy.member("Name")->fromString("second");
    EXPECT_EQ(source.name.value, "first");
    EXPECT_EQ(copy.name.value, "second");
    // Index 6 because the six base members come first.
    EXPECT_EQ(copy.members()[6], &copy.rows);
    EXPECT_EQ(copy.typeName(), "layout");
    EXPECT_EQ(BaseConfig("panel", "u1").uid.value, "u1");
}

TEST(MemberText, Uids)
{
    const std::string a = randomUid();
    const std::string b = randomUid();
    EXPECT_NE(a, b);
    // Sixteen bytes make five full base64 groups and one byte over: 5 * 4 + 4 = 24 characters, the
    // last two being padding.
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a.substr(22), "==");
    const std::string bytes = vms_common::core::base64Decode(a);
    ASSERT_EQ(bytes.size(), 16u);
    // The high half of byte 6 is the uuid version, 4 for a random one, and the top two bits of
    // byte 8 are the variant, binary 10.
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]) >> 4, 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) >> 6, 2);
    const std::string named = nameUid("Layout 1");
    // The RFC 4122 version-5 uuid of "Layout 1" in the nil namespace.
    EXPECT_EQ(named, "qBmjiinNVAasrC7LEtj/Ew==");
    EXPECT_NE(named, nameUid("Layout 2"));
    EXPECT_EQ(static_cast<unsigned char>(vms_common::core::base64Decode(named)[6]) >> 4, 5);
}

}  // namespace
}  // namespace vexor::test
