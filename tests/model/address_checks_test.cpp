// Address checks before an address joins a list of addresses in use.
#include "common/model/addresses/address_checks.h"

#include <gtest/gtest.h>

namespace kc = vms_common::kova_core;

TEST(AddressChecks_numbers, IpAddressCodeAcceptsUsableIpv4Only)
{
    const std::pair<const char*, int32_t> rows[] = {
        {"192.168.1.10", 0},    {"10.0.0.1", 0},   {"224.0.0.1", 0}, {"1.2.3.4", 0},     {"0.0.0.0", 4},
        {"255.255.255.255", 4}, {"10.0.0.999", 4}, {"abc", 4},       {"192.168.x.1", 4}, {"", 4},
        {"1.2.3.4.5", 4},
    };
    for (const auto& [text, code] : rows) {
        EXPECT_EQ(kc::ipAddressCode(text), code) << '"' << text << '"';
        EXPECT_EQ(kc::isIpAddressText(text), code == 0) << '"' << text << '"';
    }
    // Kept out of the table because the rows stream their text into the failure message.
    EXPECT_FALSE(kc::isIpAddressText(nullptr));
}

TEST(AddressChecks_numbers, MulticastRangeStartsAfter224_0_0_0AndEndsAt239)
{
    const std::pair<const char*, bool> rows[] = {
        {"224.0.0.0", false},      {"224.0.0.1", true},        {"230.10.20.30", true},
        {"239.255.255.255", true}, {"240.0.0.1", false},       {"223.255.255.255", false},
        {"10.0.0.1", false},       {"255.255.255.255", false}, {"not an address", false},
    };
    for (const auto& [text, multicast] : rows) {
        EXPECT_EQ(kc::isMulticastAddress(text), multicast) << text;
    }
}

// The first check needs a machine that maps localhost to 127.0.0.1. The "invalid" top-level domain
// is reserved and has no hosts, so the last look-up fails and shows that failure comes back as an
// empty text.
TEST(AddressChecks_numbers, ResolvesHostNamesToTheirFirstIpv4Address)
{
    EXPECT_EQ(kc::resolveIpv4Address("localhost"), "127.0.0.1");
    EXPECT_EQ(kc::resolveIpv4Address("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(kc::resolveIpv4Address("no-such-host.invalid"), "");
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct NewAddressCase {
    const char* name;
    std::vector<std::string> inUse;
    std::string address;
    int32_t mode;
    int32_t expected;
};

class AddressChecksNewAddress : public ::testing::TestWithParam<NewAddressCase> {};

TEST_P(AddressChecksNewAddress, GivesTheFirstRuleThatApplies)
{
    const NewAddressCase& c = GetParam();
    const kova::StringList inUse(c.inUse);
    EXPECT_EQ(kc::checkNewAddress(inUse, c.address, c.mode), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressChecksNewAddress,
    ::testing::Values(
        NewAddressCase{"EmptyText", {}, "", kc::AddressCheckIpMode, kc::AddressEmpty},
        NewAddressCase{"EmptyTextBeforeFormat", {}, "", kc::AddressCheckMulticastMode, kc::AddressEmpty},
        NewAddressCase{"BadNumber", {}, "10.0.0.999", kc::AddressCheckIpMode, kc::AddressInvalid},
        NewAddressCase{"AllZeros", {}, "0.0.0.0", kc::AddressCheckIpMode, kc::AddressInvalid},
        NewAddressCase{"HostNameInIpMode", {}, "localhost", kc::AddressCheckIpMode, kc::AddressInvalid},
        NewAddressCase{"AlreadyListed",
                       {"192.0.2.5", "192.0.2.7"},
                       "192.0.2.7",
                       kc::AddressCheckIpMode,
                       kc::AddressAlreadyPresent},
        NewAddressCase{"SecondLocalAddress",
                       {"192.0.2.5", "localhost"},
                       "127.0.0.1",
                       kc::AddressCheckIpMode,
                       kc::AddressAlreadyPresent},
        NewAddressCase{
            "OtherLoopbackForm", {"127.0.0.1"}, "127.0.0.2", kc::AddressCheckIpMode, kc::AddressAlreadyPresent},
        NewAddressCase{"FirstLocalAddress", {"192.0.2.5"}, "127.0.0.1", kc::AddressCheckIpMode, kc::AddressAccepted},
        NewAddressCase{"NewRemoteAddress", {"192.0.2.5"}, "192.0.2.6", kc::AddressCheckIpMode, kc::AddressAccepted},
        NewAddressCase{"NotMulticast", {}, "10.0.0.1", kc::AddressCheckMulticastMode, kc::AddressNotMulticast},
        NewAddressCase{"MulticastBase", {}, "224.0.0.0", kc::AddressCheckMulticastMode, kc::AddressNotMulticast},
        NewAddressCase{"Multicast", {"239.1.1.1"}, "239.1.1.2", kc::AddressCheckMulticastMode, kc::AddressAccepted},
        NewAddressCase{
            "MulticastListed", {"239.1.1.1"}, "239.1.1.1", kc::AddressCheckMulticastMode, kc::AddressAlreadyPresent},
        NewAddressCase{"OtherModeSkipsFormat", {}, "not an address", 7, kc::AddressAccepted},
        NewAddressCase{"OtherModeStillFindsDuplicates", {"x"}, "x", 7, kc::AddressAlreadyPresent}),
    [](const ::testing::TestParamInfo<NewAddressCase>& info) { return std::string(info.param.name); });

// Chains the two calls: a failed look-up gives an empty text, which the check then reports as
// AddressEmpty and not as AddressInvalid.
TEST(AddressChecks_numbers, UnresolvableServerNameIsReportedAsEmpty)
{
    const kova::StringList inUse(std::vector<std::string>{"192.0.2.5"});
    const std::string resolved = kc::resolveIpv4Address("server.invalid");
    EXPECT_EQ(kc::checkNewAddress(inUse, resolved, kc::AddressCheckIpMode), kc::AddressEmpty);
}
