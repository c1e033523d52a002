// The domain membership as the Kerberos library sees it, with configuration files of the test's own named
// through KRB5_CONFIG (the machine's own /etc/krb5.conf may name any realm).
#include "common/platform/platform_domain.h"

#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vexor::platform::DomainMembership;

struct DomainCase {
    const char* name;
    const char* config;  // nullptr: no file at all
    DomainMembership expected;
    const char* detail;  // expected detail; "*": any non-empty text
};

class PlatformDomain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(PlatformDomain, DefaultRealmDecides)
{
    const DomainCase& c = GetParam();
    vexor::test::TempDir dir;
    const std::string path = dir.file("krb5.conf");
    if (c.config != nullptr) {
        vexor::test::writeFile(path, c.config);
    }
    vexor::test::ScopedEnv config("KRB5_CONFIG", path.c_str());
    std::string detail;
    EXPECT_EQ(vexor::platform::probeDomainMembership(&detail), c.expected);
    if (std::string(c.detail) == "*") {
        EXPECT_FALSE(detail.empty());
    } else {
        EXPECT_EQ(detail, c.detail);
    }
    // Asked afresh: a file written in between counts at once.
    vexor::test::writeFile(path, "[libdefaults]\n default_realm = LATER.TEST\n");
    EXPECT_EQ(vexor::platform::probeDomainMembership(nullptr), DomainMembership::Joined);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformDomain,
    ::testing::Values(DomainCase{"Joined", "[libdefaults]\n default_realm = SITE.EXAMPLE\n", DomainMembership::Joined,
                                 "SITE.EXAMPLE"},
                      DomainCase{"NoRealm", "[libdefaults]\n forwardable = true\n", DomainMembership::NotJoined, ""},
                      DomainCase{"EmptyFile", "", DomainMembership::NotJoined, ""},
                      DomainCase{"NoFile", nullptr, DomainMembership::NotJoined, ""},
                      DomainCase{"Unparsable", "[libdefaults\n default_realm = X\n", DomainMembership::Unknown, "*"}),
    [](const ::testing::TestParamInfo<DomainCase>& info) { return std::string(info.param.name); });

}  // namespace
