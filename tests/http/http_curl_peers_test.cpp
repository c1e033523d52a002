// CurlClient against real servers: openssl s_server with a throw-away authority, and lighttpd with
// Digest.
#include "common/http/client/http_curl_client.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace vms_common::http::client;
using vexor::test::ScopedEnv;

struct TlsCase {
    const char* name;
    const char* subjectAltNames;
    const char* host;
    bool trusted;
    int result;
};

class CurlClientTls_peer : public ::testing::TestWithParam<TlsCase> {};

TEST_P(CurlClientTls_peer, Verification)
{
    const TlsCase& c = GetParam();
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), c.subjectAltNames));
    vexor::test::OpenSslServer server(dir.file("server.pem"), dir.file("server.key"));
    ASSERT_TRUE(server.ok());
    ScopedEnv trust("SSL_CERT_FILE", c.trusted ? dir.file("ca.pem").c_str() : nullptr);

    CurlClient client;
    Request request(std::string("https://") + c.host + ":" + std::to_string(server.port()) + "/");
    Response response;
    EXPECT_EQ(client.execute(request, response), c.result);
    EXPECT_EQ(response.status, c.result == 0 ? 200 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlClientTls_peer,
                         ::testing::Values(TlsCase{"trusted_address", "IP:127.0.0.1,DNS:localhost", "127.0.0.1", true,
                                                   0},
                                           TlsCase{"trusted_name", "IP:127.0.0.1,DNS:localhost", "localhost", true, 0},
                                           TlsCase{"untrusted", "IP:127.0.0.1,DNS:localhost", "127.0.0.1", false, -1},
                                           TlsCase{"wrong_name", "DNS:other.example", "127.0.0.1", true, -1},
                                           TlsCase{"wrong_name_host", "IP:10.9.9.9", "localhost", true, -1}),
                         [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });

TEST(CurlClientTls_peer, AsynchronousFormVerifiesToo)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1"));
    vexor::test::OpenSslServer server(dir.file("server.pem"), dir.file("server.key"));
    ASSERT_TRUE(server.ok());
    ScopedEnv trust("SSL_CERT_FILE", nullptr);

    std::mutex mutex;
    std::condition_variable changed;
    int status = -1;
    CurlClient client;
    client.execute(std::make_unique<Request>("https://127.0.0.1:" + std::to_string(server.port()) + "/"),
                   [&](const Response& response) {
                       std::lock_guard<std::mutex> lock(mutex);
                       status = response.status;
                       changed.notify_all();
                   });
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return status != -1; }));
    EXPECT_EQ(status, 0);
}

TEST(CurlClientDigest_peer, LighttpdDigest)
{
    VEXOR_REQUIRE_PROGRAM(lighttpd, "/usr/sbin/lighttpd");
    vexor::test::TempDir dir;
    vexor::test::LighttpdPeer server(dir.path());
    ASSERT_TRUE(server.ok());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/protected/secret.txt";
    CurlClient client;

    Request request(url);
    request.authType = Request::Digest;
    request.userName = vexor::test::LighttpdPeer::kUser;
    request.password = vexor::test::LighttpdPeer::kPassword;
    Response response;
    ASSERT_EQ(client.execute(request, response), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), vexor::test::LighttpdPeer::kSecret);
    // The 401's pairs come first, ended by the empty pair, then the 200's.
    const auto challenge = std::find_if(response.headers.begin(), response.headers.end(),
                                        [](const HeaderPair& pair) { return pair.first == "WWW-Authenticate"; });
    const auto firstEnd = std::find(response.headers.begin(), response.headers.end(), HeaderPair());
    ASSERT_NE(challenge, response.headers.end());
    ASSERT_NE(firstEnd, response.headers.end());
    EXPECT_LT(challenge, firstEnd);
    EXPECT_NE(std::find(firstEnd + 1, response.headers.end(), HeaderPair("Content-Length", "10")),
              response.headers.end());
    EXPECT_EQ(response.headers.back(), HeaderPair());

    // The default kind over plain http asks first and then answers the Digest challenge.
    Request probing(url);
    probing.userName = vexor::test::LighttpdPeer::kUser;
    probing.password = vexor::test::LighttpdPeer::kPassword;
    ASSERT_EQ(client.execute(probing, response), 0);
    EXPECT_EQ(response.status, 200);

    Request wrong(url);
    wrong.authType = Request::Digest;
    wrong.userName = vexor::test::LighttpdPeer::kUser;
    wrong.password = "not the password";
    ASSERT_EQ(client.execute(wrong, response), 0);
    EXPECT_EQ(response.status, 401);
}

}  // namespace
