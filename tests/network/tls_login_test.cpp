// The login through a real TLS stack: the recording-server stand-in behind socat's TLS listener, with a
// throw-away certificate authority made by the openssl command line and trusted through SSL_CERT_FILE or
// the configuration folder's CA file. Verification is never switched off.
#include "common/network/client/nv_message_client.h"
#include "common/network/tls/tls_trust.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/network/connection_test_support.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

using namespace vms_common::network;
using vexor::test::NvRecordingServer;
using vexor::test::ScopedEnv;
using vexor::test::ScopedProgram;
using vexor::test::TempDir;
using vexor::test::WaitingLogCapture;
using namespace std::chrono_literals;

// The account must match what the tests' clients send: user op with the hash of the same password.
// With it in place, a login that fails points at the transport and not at the credentials.
NvRecordingServer::Options tlsServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", false}};
    return options;
}

// The stand-in and socat's TLS listener in front of it, with the certificate of `folder`.
struct TlsFrontedServer {
    // The server is built in the initializer list because its command port has to be known before
    // socat can be told where to forward the decrypted bytes.
    TlsFrontedServer(const std::string& socat, const std::string& folder) : server(tlsServerOptions())
    {
        port = vexor::test::freeLoopbackPort();
        // fork lets the listener outlive its first connection, so a client that reconnects after a
        // failed attempt still finds it. verify=0 only stops socat from asking the client for a
        // certificate; how the client checks the server is untouched.
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port) +
                                   ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + folder +
                                   "/server.pem,key=" + folder + "/server.key";
        proxy = std::make_unique<ScopedProgram>(
            socat, std::vector<std::string>{"-lf", "/dev/null", listen,
                                            "TCP:127.0.0.1:" + std::to_string(server.commandPort())});
        // The wait is skipped when socat did not start. Without the wait, a client could be
        // refused a connection before the listener is up, which a test expecting a failed login
        // could not tell by the result alone.
        listening = proxy->started() && vexor::test::waitForListening(port, 5s);
    }
    // Members are destroyed in reverse order, so the proxy goes before the server it forwards to.
    // Keep this order when adding members.
    NvRecordingServer server;
    uint16_t port = 0;
    std::unique_ptr<ScopedProgram> proxy;
    bool listening = false;
};

class TlsLogin_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        openssl_ = vexor::test::findProgram("openssl");
        socat_ = vexor::test::findProgram("socat");
        // A missing tool fails the test in CI, so that the coverage cannot vanish unnoticed there,
        // while a developer's machine only skips it.
        if (openssl_.empty() || socat_.empty()) {
            if (vexor::test::runningInCi()) {
                FAIL() << "openssl and socat are needed";
            }
            GTEST_SKIP() << "openssl or socat not installed";
        }
        // Two separate authorities: the certificate in trusted_ covers both hosts the tests
        // connect to, the one in otherName_ covers neither. GoogleTest builds a new fixture for
        // each test, so both are made afresh every time.
        ASSERT_TRUE(vexor::test::makeTestCertificates(openssl_, trusted_.path(), "IP:127.0.0.1,DNS:localhost"));
        ASSERT_TRUE(vexor::test::makeTestCertificates(openssl_, otherName_.path(), "DNS:other.example"));
    }

    // Logs in at host through a TLS front with the certificate of folder.
    bool login(const std::string& folder, const std::string& host, int timeoutMs = 3000)
    {
        // Each call gets its own server, proxy and port. A false result does not say why the login
        // failed, so callers that expect a refusal also look for the handshake message in the log.
        TlsFrontedServer front(socat_, folder);
        EXPECT_TRUE(front.listening);
        NVMessageClient client(false, true);
        client.setName("TlsClient");
        client.setHost(host, "");
        client.setPort(front.port);
        client.setReconnectPause(50);
        client.setCredentials("op", crypto::hashPassword("secret"));
        const bool loggedIn = client.connect(NVMessageClient::LoggedIn, timeoutMs);
        client.stop();
        return loggedIn;
    }

    std::string openssl_;
    std::string socat_;
    TempDir trusted_;
    TempDir otherName_;
};

TEST_F(TlsLogin_peer, TrustedCertificateLogsInByAddressAndName)
{
    ScopedEnv trust("SSL_CERT_FILE", (trusted_.path() + "/ca.pem").c_str());
    for (const char* host : {"127.0.0.1", "localhost"}) {
        WaitingLogCapture capture;
        EXPECT_TRUE(login(trusted_.path(), host)) << host;
        EXPECT_TRUE(capture.contains("authentication ok, username: op")) << host;
        EXPECT_FALSE(capture.contains("TLS handshake failed")) << host;
    }
}

TEST_F(TlsLogin_peer, UntrustedCertificateIsRefused)
{
    // The certificate does match the address, so the missing trust in its authority is the one
    // thing that can refuse it.
    ScopedEnv trust("SSL_CERT_FILE", nullptr);
    WaitingLogCapture capture;
    EXPECT_FALSE(login(trusted_.path(), "127.0.0.1", 600));
    EXPECT_TRUE(capture.contains("TLS handshake failed: certificate verification failed"));
    EXPECT_FALSE(capture.contains("greeting received"));
}

TEST_F(TlsLogin_peer, CertificateOfAnotherNameIsRefused)
{
    // Here the authority is trusted and only the name is wrong. Both hosts are tried because an
    // address and a DNS name are matched against different entries of the certificate.
    ScopedEnv trust("SSL_CERT_FILE", (otherName_.path() + "/ca.pem").c_str());
    for (const char* host : {"127.0.0.1", "localhost"}) {
        WaitingLogCapture capture;
        EXPECT_FALSE(login(otherName_.path(), host, 600)) << host;
        EXPECT_TRUE(capture.contains("TLS handshake failed: certificate verification failed")) << host;
        EXPECT_FALSE(capture.contains("greeting received")) << host;
    }
}

// The trust store is loaded once and shared by the contexts made while its files stay the same; a trust
// file replaced in place is read again by the next context.
TEST_F(TlsLogin_peer, ContextsShareTheTrustUntilAFileOfItChanges)
{
    // The CA file is a copy in its own folder, so replacing it leaves the fixture's certificates
    // as they were.
    TempDir current;
    const std::string caFile = current.path() + "/ca.pem";
    vexor::test::writeFile(caFile, vexor::test::readFile(trusted_.path() + "/ca.pem"));
    ScopedEnv trust("SSL_CERT_FILE", caFile.c_str());
    // A failed configuration is reported but the context is still returned, and freed by its
    // pointer.
    const auto configured = [] {
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        std::string error;
        EXPECT_TRUE(tls::configureClientContext(context.get(), error)) << error;
        return context;
    };
    const auto first = configured();
    const auto second = configured();
    EXPECT_EQ(SSL_CTX_get_cert_store(first.get()), SSL_CTX_get_cert_store(second.get()));
    EXPECT_TRUE(login(trusted_.path(), "127.0.0.1"));

    // The same path now holds another authority: the old one is no longer trusted.
    vexor::test::writeFile(caFile, vexor::test::readFile(otherName_.path() + "/ca.pem") + "\n");
    const auto third = configured();
    // The first context is still alive and holds its store, so the new store cannot have been
    // given the same address by chance.
    EXPECT_NE(SSL_CTX_get_cert_store(third.get()), SSL_CTX_get_cert_store(first.get()));
    WaitingLogCapture capture;
    // The server shows the same certificate that was accepted before the file was replaced, so the
    // refusal comes from the changed trust.
    EXPECT_FALSE(login(trusted_.path(), "127.0.0.1", 600));
    EXPECT_TRUE(capture.contains("TLS handshake failed: certificate verification failed"));
}

TEST_F(TlsLogin_peer, CaFileOfTheConfigurationFolderIsTrusted)
{
    ScopedEnv trust("SSL_CERT_FILE", nullptr);
    // The path is asked of the code under test, and the folder is what stands before its last
    // slash: /a/b/ca.pem gives /a/b.
    const std::string caFile = tls::configurationCaFile();
    const std::string folder = caFile.substr(0, caFile.rfind('/'));
    ::mkdir(folder.c_str(), 0700);
    vexor::test::writeFile(caFile, vexor::test::readFile(trusted_.path() + "/ca.pem"));
    WaitingLogCapture capture;
    // The result is kept so that the CA file can be removed before anything is checked. Left
    // behind, it would make the authority trusted beyond this test.
    const bool loggedIn = login(trusted_.path(), "localhost");
    ::unlink(caFile.c_str());
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(capture.contains("authentication ok, username: op"));
}

// The client speaks TLS straight to the server's plain command port, so this test needs neither
// openssl nor socat.
TEST(TlsSocket_peer, PlainServerFailsTheHandshake)
{
    NvRecordingServer server(tlsServerOptions());
    WaitingLogCapture capture;
    NVMessageClient client(false, true);
    client.setPort(server.commandPort());
    client.setReconnectPause(50);
    client.setCredentials("op", crypto::hashPassword("secret"));
    EXPECT_FALSE(client.connect(NVMessageClient::LoggedIn, 500));
    client.stop();
    EXPECT_TRUE(capture.contains("TLS handshake failed"));
    // The credentials must not leave the client when the handshake fails: the server has recorded
    // no authentication request.
    EXPECT_TRUE(server.received(kCmdAuthenticationRequest).empty());
}

TEST(TlsSwitch, OnlyExactlyTrueMakesConnectionsPlain)
{
    // The capture starts before the first query, so it sees the message whichever call logs it.
    WaitingLogCapture capture;
    {
        ScopedEnv off("VEXOR_DISABLE_TLS", nullptr);
        EXPECT_TRUE(tls::nvPacketTlsEnabled());
    }
    for (const char* value : {"TRUE", "1", "yes", ""}) {
        ScopedEnv on("VEXOR_DISABLE_TLS", value);
        EXPECT_TRUE(tls::nvPacketTlsEnabled()) << value;
    }
    ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
    EXPECT_FALSE(tls::nvPacketTlsEnabled());
    // The second query gives a once-only message the chance to appear twice, which the count below
    // would show.
    EXPECT_FALSE(tls::nvPacketTlsEnabled());
    // Once per process: the first run of this test logs it, a repeated run in the same process not.
    static int runs = 0;
    // The static counter survives repeats within the process: the first run compares with 1 and
    // raises it, the next one expects 0.
    EXPECT_EQ(capture.count("VEXOR_DISABLE_TLS is \"true\""), runs++ == 0 ? 1u : 0u);
}

}  // namespace
