// The readers of the login service's and the identity provider's answers refuse a 6 MB body of nested arrays
// before parsing it: the process's peak resident size hardly rises (a parser would build some 190 MiB of
// values for it, much of which the heap keeps after the answer is refused).
#include "common/http/auth/details/http_basic_login_reply.h"
#include "common/http/auth/http_login_reply.h"
#include "common/http/oidc/details/oidc_client_answers.h"
#include "tests/common/test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

struct ReplyReaderCase {
    const char* name;
    // Reads the body; true when the reader took it.
    std::function<bool(const std::string&)> read;
};

void PrintTo(const ReplyReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReplyBounds_parser : public ::testing::TestWithParam<ReplyReaderCase> {};

// 3 MiB of "[" and as many "]": valid JSON, nested 3 million deep.
std::string replyBoundsNestedArrays()
{
    constexpr std::size_t kHalf = 3 * 1024 * 1024;
    return std::string(kHalf, '[') + std::string(kHalf, ']');
}

TEST_P(ReplyBounds_parser, ASixMegabyteNestOfArraysIsRefusedWithoutBeingBuilt)
{
    const std::string body = replyBoundsNestedArrays();
    const vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    EXPECT_FALSE(GetParam().read(body));
    EXPECT_LT(growth.kib(), 16 * 1024) << "KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Readers, ReplyBounds_parser,
    ::testing::Values(ReplyReaderCase{"BasicLogin",
                                      [](const std::string& body) {
                                          vms_common::network::AuthenticationResponse answer;
                                          return vms_common::network::details::readBasicLoginReply(
                                              reinterpret_cast<const unsigned char*>(body.data()), body.size(), answer);
                                      }},
                      ReplyReaderCase{"TokenLogin",
                                      [](const std::string& body) {
                                          nlohmann::json reply;
                                          return vms_common::network::details::parseLoginReply(body, reply);
                                      }},
                      ReplyReaderCase{"ProviderToken",
                                      [](const std::string& body) {
                                          std::string token;
                                          return vms_common::oidc::details::readTokenAnswer(200, body, token);
                                      }},
                      ReplyReaderCase{"ProviderDiscovery",
                                      [](const std::string& body) {
                                          vms_common::oidc::Configuration configuration;
                                          std::string message;
                                          return vms_common::oidc::details::readDiscoveryAnswer(200, body,
                                                                                                configuration, message);
                                      }}),
    [](const ::testing::TestParamInfo<ReplyReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
