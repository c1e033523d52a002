// Dotted version numbers: reading, the text form and the zero-padded comparisons the migration and the
// server version checks depend on.
#include "common/model/version/version_number.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using vms_common::kova_core::VersionNumber;

namespace {

// One text, the parts kept from it and its printed form. The printed form is empty unless there
// are exactly three parts.
struct VersionTextCase {
    std::string text;
    std::vector<uint32_t> parts;
    std::string printed;
};

class VersionNumber_parser_numbers : public ::testing::TestWithParam<VersionTextCase> {};

TEST_P(VersionNumber_parser_numbers, ReadsAtMostThreePartsAndPrintsOnlyThree)
{
    const VersionTextCase& c = GetParam();
    const VersionNumber version = VersionNumber::fromText(c.text);
    EXPECT_EQ(version.parts(), c.parts);
    EXPECT_EQ(version.toString(), c.printed);
    // The stream operator has to print the same as toString, including nothing at all for versions
    // with fewer than three parts.
    std::ostringstream out;
    out << version;
    EXPECT_EQ(out.str(), c.printed);
}

// Empty pieces are skipped, so "2..7" has two parts, while "x" counts as a part of value 0. A "-1"
// is stored as 4294967295 and printed as -1 again.
INSTANTIATE_TEST_SUITE_P(Texts, VersionNumber_parser_numbers,
                         ::testing::Values(VersionTextCase{"2.6.1", {2, 6, 1}, "2.6.1"},
                                           VersionTextCase{"2.6.1.4", {2, 6, 1}, "2.6.1"},
                                           VersionTextCase{"3", {3}, ""}, VersionTextCase{"2..7", {2, 7}, ""},
                                           VersionTextCase{"2.x.1", {2, 0, 1}, "2.0.1"},
                                           VersionTextCase{" 2. 7.9", {2, 7, 9}, "2.7.9"}, VersionTextCase{"", {}, ""},
                                           VersionTextCase{"...", {}, ""},
                                           VersionTextCase{"2.-1.0", {2, 4294967295u, 0}, "2.-1.0"},
                                           // Too big for 32 bits: not a number, so 0.
                                           VersionTextCase{"9999999999.1.2", {0, 1, 2}, "0.1.2"}));

// The pair must differ after padding with zeros: "2.6" and "2.6.0" would be equal and fail the
// strict checks.
struct VersionOrderCase {
    std::string lower;
    std::string higher;
};

class VersionNumber_numbers : public ::testing::TestWithParam<VersionOrderCase> {};

TEST_P(VersionNumber_numbers, OrdersPartByPartAsNumbers)
{
    const VersionNumber a = VersionNumber::fromText(GetParam().lower);
    const VersionNumber b = VersionNumber::fromText(GetParam().higher);
    // All six operators are checked in both directions, so one that disagrees with the others is
    // noticed.
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(b >= a);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b <= a);
    EXPECT_FALSE(a >= b);
}

INSTANTIATE_TEST_SUITE_P(Pairs, VersionNumber_numbers,
                         ::testing::Values(VersionOrderCase{"2.6", "2.6.1"}, VersionOrderCase{"2.9", "2.10"},
                                           VersionOrderCase{"2.4.28", "2.6.0"}, VersionOrderCase{"2.7.9", "3.0.0"},
                                           VersionOrderCase{"1.99.99", "2"}, VersionOrderCase{"2.-1", "2.0"},
                                           VersionOrderCase{"2.6.1.9", "2.6.2"}));

TEST(VersionNumber, PaddingMakesShortAndLongFormsEqual)
{
    EXPECT_TRUE(VersionNumber::fromText("2.6") == VersionNumber(2, 6, 0));
    EXPECT_TRUE(VersionNumber::fromText("2.6") <= VersionNumber(2, 6, 0));
    EXPECT_TRUE(VersionNumber::fromText("2.6") >= VersionNumber(2, 6, 0));
    EXPECT_FALSE(VersionNumber::fromText("2.6") < VersionNumber(2, 6, 0));
    // The default version is one part, 0: equal to 0.0.0 but printed empty.
    EXPECT_TRUE(VersionNumber() == VersionNumber::fromText("0.0.0"));
    EXPECT_EQ(VersionNumber().toString(), "");
    // Both texts give no parts at all and the default version has one, yet the missing parts count
    // as zeros, so they are all equal.
    EXPECT_TRUE(VersionNumber::fromText("") == VersionNumber::fromText("..."));
    EXPECT_TRUE(VersionNumber::fromText("") == VersionNumber());
}

TEST(VersionNumber, PaddingNeverShortens)
{
    VersionNumber version = VersionNumber::fromText("2.6");
    // Two parts are already more than one, so nothing is cut off. Only the later call with 3 adds
    // a zero.
    version.padTo(1);
    EXPECT_EQ(version.parts(), (std::vector<uint32_t>{2, 6}));
    version.padTo(3);
    EXPECT_EQ(version.toString(), "2.6.0");

    VersionNumber shorter = VersionNumber::fromText("3");
    VersionNumber longer = VersionNumber::fromText("1.2.3");
    // Changes the shorter version itself: 3 becomes 3, 0, 0. The result is the length both then
    // have, and the longer one keeps its parts.
    EXPECT_EQ(shorter.equalizeLength(longer), 3u);
    EXPECT_EQ(shorter.parts(), (std::vector<uint32_t>{3, 0, 0}));
    EXPECT_EQ(longer.parts(), (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
