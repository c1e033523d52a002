// Qt's network stack (the street map's tiles, the HTML panel's pages) offers, once the program's trust is
// applied to it, only forward-secret suites with authenticated encryption: a request to openssl s_server
// offering one suite (an RSA certificate, so that static RSA and CBC suites could be served) fails its
// handshake for each suite without forward secrecy or with CBC and completes it for the ECDHE AEAD suites
// and TLS 1.3.
#include "client/viewer/panels/viewer_geo_tile_probe.h"
#include "tests/common/event_wait.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/test_certificates.h"
#include "tests/peers/tls_suite_cases.h"
#include "tests/widgets/widgets_test_support.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

class ViewerQtTlsSuites_peer : public ::testing::TestWithParam<vexor::test::TlsSuiteCase>,
                               private widgets_test::WithApp {};

TEST_P(ViewerQtTlsSuites_peer, QtsNetworkStackTakesOnlyForwardSecretAeadSuites)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    vexor::test::ServerCertificateOptions options;
    options.rsa = true;
    ASSERT_TRUE(vexor::test::writeTestCertificates(dir.path(), options));
    vexor::test::OpenSslServer server(dir.file("server.pem"), dir.file("server.key"), GetParam().peerOptions);
    ASSERT_TRUE(server.ok());

    applyClientTrustToQtNetwork();
    // The program's configuration, trusting the test's authority as well (the program's trust is read once
    // a process, maybe before this case).
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QString::fromStdString(dir.file("ca.pem")));
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.port())));
    request.setSslConfiguration(configuration);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // The handshake's outcome is what counts: s_server's page ends only when it closes the connection.
    bool encrypted = false;
    QObject::connect(reply.get(), &QNetworkReply::encrypted, [&encrypted] { encrypted = true; });
    QDeadlineTimer deadline(30000);
    while (!encrypted && !reply->isFinished() && !deadline.hasExpired()) {
        vexor::test::handleEventsOrSleep(50);
    }
    ASSERT_TRUE(encrypted || reply->isFinished()) << "neither a handshake nor an error";
    EXPECT_EQ(encrypted, GetParam().accepted) << reply->errorString().toStdString();
    if (!GetParam().accepted) {
        EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError) << reply->errorString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Suites, ViewerQtTlsSuites_peer, ::testing::ValuesIn(vexor::test::tlsSuiteCases(true)),
                         vexor::test::tlsSuiteCaseName);

}  // namespace
