// CurlClient against real servers: openssl s_server with a throw-away authority, and lighttpd with
// Digest.
#include "common/http/client/http_curl_client.h"
#include "common/network/tls/tls_trust.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// Where a peer's authority is trusted from, and whether that authority is a root or one a root signed.
struct TrustCase {
    const char* name;
    bool configurationFile;  // the configuration folder's CA file, else $SSL_CERT_FILE
    bool intermediate;  // the trusted file holds an intermediate authority alone, no root above it
};

class CurlClientTrust_peer : public ::testing::TestWithParam<TrustCase> {};

// Each exchange on a handle of its own, each asynchronous one on a handle kept from the one before: every
// one takes the trust files, and an authority in them counts as an anchor whether or not it is a root, as
// libcurl's own store had it.
TEST_P(CurlClientTrust_peer, EveryHandleTrustsTheAuthorityOfTheTrustFiles)
{
    const TrustCase& c = GetParam();
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(c.intermediate ? vexor::test::makeTestCertificatesUnderIntermediate(dir.path(), "IP:127.0.0.1")
                               : vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1"));
    vexor::test::OpenSslServer server(dir.file("server.pem"), dir.file("server.key"));
    ASSERT_TRUE(server.ok());
    vexor::test::TempDir configuration;
    ScopedEnv configurationHome("XDG_CONFIG_HOME", configuration.path().c_str());
    ScopedEnv trust("SSL_CERT_FILE", c.configurationFile ? nullptr : dir.file("ca.pem").c_str());
    if (c.configurationFile) {
        const std::string caFile = vms_common::network::tls::configurationCaFile();
        std::filesystem::create_directories(std::filesystem::path(caFile).parent_path());
        vexor::test::writeFile(caFile, vexor::test::readFile(dir.file("ca.pem")));
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";

    CurlClient client;
    for (int exchange = 0; exchange < 2; ++exchange) {
        Request request(url);
        Response response;
        EXPECT_EQ(client.execute(request, response), 0) << "exchange " << exchange;
        EXPECT_EQ(response.status, 200) << "exchange " << exchange;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> statuses;
    for (int exchange = 0; exchange < 2; ++exchange) {
        client.execute(std::make_unique<Request>(url), [&](const Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            statuses.push_back(response.status);
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return statuses.size() == static_cast<size_t>(exchange) + 1; }));
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CurlClientTrust_peer,
                         ::testing::Values(TrustCase{"environment_root", false, false},
                                           TrustCase{"environment_intermediate", false, true},
                                           TrustCase{"configuration_root", true, false},
                                           TrustCase{"configuration_intermediate", true, true}),
                         [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

// A TLS handshake as the NVPacket connections make it (a context of configureClientContext, the address
// checked): whether the server's certificate was taken.
bool handshakeAsTheOtherConnections(uint16_t port)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::string error;
    if (!context || !vms_common::network::tls::configureClientContext(context.get(), error)) {
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    SSL* session = SSL_new(context.get());
    const bool taken = session != nullptr &&
                       vms_common::network::tls::configureClientSession(session, "127.0.0.1", error) &&
                       SSL_set_fd(session, fd) == 1 && SSL_connect(session) == 1;
    SSL_free(session);
    ::close(fd);
    ERR_clear_error();
    return taken;
}

// The HTTP client shares the program's trust without changing it: an intermediate authority that HTTPS takes
// as an anchor stays no anchor for the other connections, before and after an exchange.
TEST(CurlClientTrust_peer, AnExchangeLeavesTheOtherConnectionsTrustAsItWas)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificatesUnderIntermediate(dir.path(), "IP:127.0.0.1"));
    vexor::test::OpenSslServer server(dir.file("server.pem"), dir.file("server.key"));
    ASSERT_TRUE(server.ok());
    ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());

    EXPECT_FALSE(handshakeAsTheOtherConnections(server.port()));
    CurlClient client;
    Request request("https://127.0.0.1:" + std::to_string(server.port()) + "/");
    Response response;
    EXPECT_EQ(client.execute(request, response), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(handshakeAsTheOtherConnections(server.port()));
}

// A trust file replaced in place counts from the next exchange on, also on the handles a client keeps (the
// asynchronous ones' and the reused one): the authority it no longer holds is refused, the new one taken. The
// refused server is another one of the old authority, so that no TLS session of the first exchange resumes.
TEST(CurlClientTrust_peer, AReplacedTrustFileCountsFromTheNextExchangeOnAKeptHandle)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir first;
    vexor::test::TempDir second;
    ASSERT_TRUE(vexor::test::makeTestCertificates(first.path(), "IP:127.0.0.1"));
    ASSERT_TRUE(vexor::test::makeTestCertificates(second.path(), "IP:127.0.0.1"));
    vexor::test::OpenSslServer firstServer(first.file("server.pem"), first.file("server.key"));
    vexor::test::OpenSslServer firstAgain(first.file("server.pem"), first.file("server.key"));
    vexor::test::OpenSslServer secondServer(second.file("server.pem"), second.file("server.key"));
    ASSERT_TRUE(firstServer.ok());
    ASSERT_TRUE(firstAgain.ok());
    ASSERT_TRUE(secondServer.ok());
    vexor::test::TempDir trustFolder;
    const std::string caFile = trustFolder.file("ca.pem");
    vexor::test::writeFile(caFile, vexor::test::readFile(first.file("ca.pem")));
    ScopedEnv trust("SSL_CERT_FILE", caFile.c_str());
    const auto url = [](const vexor::test::OpenSslServer& server) {
        return "https://127.0.0.1:" + std::to_string(server.port()) + "/";
    };

    CurlClient asynchronous;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> statuses;
    const auto exchange = [&](const std::string& to) {
        const size_t before = statuses.size();
        asynchronous.execute(std::make_unique<Request>(to), [&](const Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            statuses.push_back(response.status);
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return statuses.size() > before; })
                   ? statuses.back()
                   : -1;
    };
    CurlClient reused(true);
    const auto reusedExchange = [&](const std::string& to) {
        Request request(to);
        Response response;
        reused.execute(request, response);
        return response.status;
    };

    EXPECT_EQ(exchange(url(firstServer)), 200);
    EXPECT_EQ(reusedExchange(url(firstServer)), 200);
    // Another size, so that the change shows whatever the file system's time resolution.
    vexor::test::writeFile(caFile, vexor::test::readFile(second.file("ca.pem")) + "\n");
    EXPECT_EQ(exchange(url(firstAgain)), 0);
    EXPECT_EQ(exchange(url(secondServer)), 200);
    EXPECT_EQ(reusedExchange(url(firstAgain)), 0);
    EXPECT_EQ(reusedExchange(url(secondServer)), 200);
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
