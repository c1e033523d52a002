// The domain-login state: the membership asked once until a reset, kept once joined, and the host last given.
#include "client/login/domain/domain_login.h"

#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DomainLogin : public ::testing::Test {
protected:
    DomainLogin() { forgetDomainLogin(); }
    ~DomainLogin() override { forgetDomainLogin(); }

    // The Kerberos configuration the next question reads.
    void configure(const std::string& text) { vexor::test::writeFile(config_, text); }

    vexor::test::TempDir folder_;
    std::string config_ = folder_.file("krb5.conf");
    vexor::test::ScopedEnv env_{"KRB5_CONFIG", config_.c_str()};
};

TEST_F(DomainLogin, OutsideAnyDomainNothingJoins)
{
    configure("[libdefaults]\n");
    EXPECT_FALSE(domainJoined());
    initDomainLogin("server-a");
    EXPECT_FALSE(domainJoined());
    EXPECT_EQ(domainLoginHost(), "server-a");
}

TEST_F(DomainLogin, MembershipIsAskedOnceUntilAReset)
{
    configure("[libdefaults]\n");
    initDomainLogin("server-a");
    EXPECT_FALSE(domainJoined());
    // Joined meanwhile: not asked again until the state is reset (a remote login command).
    configure("[libdefaults]\n default_realm = SITE.TEST\n");
    initDomainLogin("server-b");
    EXPECT_FALSE(domainJoined());
    resetDomainLogin();
    initDomainLogin("server-c");
    EXPECT_TRUE(domainJoined());
}

TEST_F(DomainLogin, EachLoginsHostIsTheOneKept)
{
    configure("[libdefaults]\n default_realm = SITE.TEST\n");
    initDomainLogin("first");
    initDomainLogin("second");
    // A single sign-on goes to the host of the login being made, not to the first one ever given.
    EXPECT_EQ(domainLoginHost(), "second");
    EXPECT_TRUE(domainJoined());
}

TEST_F(DomainLogin, AFailingQuestionCountsAsNotJoinedUnlessJoinedBefore)
{
    configure("[libdefaults\n broken\n");
    initDomainLogin("h");
    EXPECT_FALSE(domainJoined());

    resetDomainLogin();
    configure("[libdefaults]\n default_realm = SITE.TEST\n");
    initDomainLogin("h");
    EXPECT_TRUE(domainJoined());
    // Once joined, neither a failing question nor a configuration without a realm clears it.
    for (const char* text : {"[libdefaults\n broken\n", "[libdefaults]\n"}) {
        resetDomainLogin();
        configure(text);
        initDomainLogin("h");
        EXPECT_TRUE(domainJoined()) << text;
    }
}

}  // namespace
