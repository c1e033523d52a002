// The login window's host check against a user server whose certificate is wrong: the aiohttp stand-in on
// the namespace's port 443 serves a throw-away authority's certificate (trusted through SSL_CERT_FILE) that has
// expired, is not valid yet or names another host. The window says what is wrong with the certificate, not
// that the host is invalid, and the log names the certificate refused; a valid one leads to the credentials.
#include "client/login/controller/ctrl_login.h"
#include "common/http/login/http_current_login.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "tests/common/event_wait.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/login/login_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/test_certificates.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;

struct CertificateCase {
    const char* name;
    vexor::test::ServerCertificateOptions certificate;
    // What the host page says; "" when the check leads to the credentials page.
    const char* shown;
    // What the log says of the refused certificate, after its name; "" for none.
    const char* logged;
};

void PrintTo(const CertificateCase& c, std::ostream* out)
{
    *out << c.name;
}

vexor::test::ServerCertificateOptions certificateValid(long from, long until, const char* names)
{
    vexor::test::ServerCertificateOptions options;
    options.validFrom = from;
    options.validUntil = until;
    options.subjectAltNames = names;
    return options;
}

class LoginCertificate_peer_netns : public login_test::WithApp, public ::testing::TestWithParam<CertificateCase> {
protected:
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    login_test::LoginOptions options;
    login_test::DomainConfig domain{false};
    login_test::UiPoster poster;
    login_test::RecordingRememberedLogin remembered;
};

TEST_P(LoginCertificate_peer_netns, TheHostCheckSaysWhatIsWrongWithTheCertificate)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    CurrentLogin::instance().reset();
    vexor::test::TempDir certificates;
    ASSERT_TRUE(vexor::test::writeTestCertificates(certificates.path(), GetParam().certificate));
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
            vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
            vexor::test::ScopedEnv noBypass("VEXOR_BYPASS_HTTP_PROXY", nullptr);
            HttpStandin::Options standinOptions;
            standinOptions.port = 443;
            standinOptions.certificate = certificates.file("server.pem");
            standinOptions.key = certificates.file("server.key");
            HttpStandin standin(standinOptions);
            if (!standin.ok()) {
                return nlohmann::json{{"error", "the stand-in did not start"}}.dump();
            }
            standin.script("/usermanagement/v1/info", 200, "{}");
            vexor::test::ScopedLogCapture log;
            vms_common::kova_core_client::TCtrlUserServerConnection link;
            CtrlLogin ctrl(51410, &link, &remembered, [](int) {});
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "", "", ""), LoginWindow::kManual);
            auto* error = window.findChild<QLabel*>("host_error");
            auto* hostPage = window.findChild<QWidget*>("hostPage");
            window.findChild<QPushButton*>("checkHost")->click();
            // The check ends with the error shown or the host page left.
            QDeadlineTimer deadline(60000);
            const auto ended = [&] { return error->isVisible() || !hostPage->isVisible(); };
            while (!ended() && !deadline.hasExpired()) {
                vexor::test::handleEventsOrSleep(50);
            }
            nlohmann::json refusals = nlohmann::json::array();
            for (const auto& line : log->lines()) {
                if (line.text.find("TLS: the certificate ") != std::string::npos) {
                    refusals.push_back(line.text);
                }
            }
            return nlohmann::json{{"ended", ended()},
                                  {"shown", error->isVisible() ? error->text().toStdString() : ""},
                                  {"refusals", refusals}}
                .dump();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    CurrentLogin::instance().reset();
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded() || report.contains("error")) << run.text;
    EXPECT_TRUE(report["ended"].get<bool>()) << "the host check did not end";
    EXPECT_EQ(report["shown"].get<std::string>(), GetParam().shown);
    if (*GetParam().logged == '\0') {
        EXPECT_TRUE(report["refusals"].empty()) << report["refusals"].dump();
        return;
    }
    ASSERT_EQ(report["refusals"].size(), 1u) << report["refusals"].dump();
    const std::string line = report["refusals"][0];
    EXPECT_NE(line.find("TLS: the certificate \"CN = vexor-test-server\" (issuer \"CN = Vexor test CA\", valid from "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(GetParam().logged), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, LoginCertificate_peer_netns,
    ::testing::Values(CertificateCase{"Valid", certificateValid(-3600, 86400, "IP:127.0.0.1"), "", ""},
                      CertificateCase{"Expired", certificateValid(-2 * 86400, -86400, "IP:127.0.0.1"),
                                      "The user server's certificate has expired.",
                                      ") is refused: certificate has expired"},
                      CertificateCase{"NotYetValid", certificateValid(86400, 2 * 86400, "IP:127.0.0.1"),
                                      "The user server's certificate is not valid yet.",
                                      ") is refused: certificate is not yet valid"},
                      // libcurl checks the name itself once the chain is verified: nothing of the chain is refused.
                      CertificateCase{"AnotherHost", certificateValid(-3600, 86400, "DNS:elsewhere.example"),
                                      "The user server's certificate is not trusted.", ""}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

}  // namespace
