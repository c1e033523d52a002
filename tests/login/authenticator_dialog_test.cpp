// The second-user authentication dialog: its form, the OK rule, the answer check (a parser of a peer's
// answer), and the whole check against the aiohttp stand-in of the authentication service over TLS at the
// fixed HTTPS ports (443, and 10000 with the proxy bypass), in a network namespace of its own.
#include "client/login/dialogs/authenticator_dialog.h"

#include "client/login/dialogs/authenticator_answer.h"
#include "common/network/payload/payload_login_records.h"
#include "tests/common/scoped_env.h"
#include "tests/login/login_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"

#include "ui_authenticator_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace std::chrono_literals;

// ---- The answer check

struct AnswerCase {
    const char* name;
    int status;
    std::string body;
    bool valid;  // all five members of their types
    bool success;
};

class AuthenticatorAnswer_parser : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AuthenticatorAnswer_parser, FiveMembersOfTheirTypesOnStatus200)
{
    const AnswerCase& c = GetParam();
    const auto answer = parseAuthenticatorAnswer(c.status, c.body);
    ASSERT_EQ(answer.has_value(), c.valid);
    if (answer) {
        EXPECT_EQ(answer->success, c.success);
        EXPECT_EQ(answer->userId, "u7");
        EXPECT_EQ(answer->username, "Second User");
        EXPECT_EQ(answer->foreignKey, "fk");
    }
}

const std::string kAnswerAll =
    R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "Second User", "isAdmin": false})";

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthenticatorAnswer_parser,
    ::testing::Values(
        AnswerCase{"Accepted", 200, kAnswerAll, true, true},
        AnswerCase{"ExtraMembersIgnored", 200,
                   R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "Second User",
                       "isAdmin": true, "token": "t", "firstLogin": true})",
                   true, true},
        AnswerCase{"RefusedButComplete", 200,
                   R"({"success": false, "userId": "u7", "foreignKey": "fk", "username": "Second User",
                       "isAdmin": false})",
                   true, false},
        AnswerCase{"Forbidden", 403, kAnswerAll, false, false}, AnswerCase{"Created", 201, kAnswerAll, false, false},
        AnswerCase{"NoStatus", 0, "", false, false}, AnswerCase{"NotJson", 200, "<html>", false, false},
        AnswerCase{"Empty", 200, "", false, false}, AnswerCase{"Array", 200, "[]", false, false},
        AnswerCase{"MissingIsAdmin", 200,
                   R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "Second User"})", false, false},
        AnswerCase{"SuccessAsText", 200,
                   R"({"success": "true", "userId": "u7", "foreignKey": "fk", "username": "S", "isAdmin": false})",
                   false, false},
        AnswerCase{"UserIdAsNumber", 200,
                   R"({"success": true, "userId": 7, "foreignKey": "fk", "username": "S", "isAdmin": false})", false,
                   false},
        AnswerCase{"AdminAsNumber", 200,
                   R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "S", "isAdmin": 1})", false,
                   false},
        AnswerCase{"NullMember", 200,
                   R"({"success": true, "userId": null, "foreignKey": "fk", "username": "S", "isAdmin": false})", false,
                   false},
        AnswerCase{"DeeplyNested", 200, std::string(100000, '[') + std::string(100000, ']'), false, false},
        AnswerCase{"TruncatedUtf8", 200, std::string("{\"success\": true, \"userId\": \"\xC3"), false, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(AuthenticatorRequest, BodyByteForByte)
{
    EXPECT_EQ(authenticatorRequestBody("u", "p"), "{\n  \"password\": \"p\",\n  \"username\": \"u\"\n}");
    // Quotes and non-ASCII text stay JSON; text that is not UTF-8 is replaced, never thrown.
    EXPECT_EQ(authenticatorRequestBody("J\xC3\xB6rg", "a\"b"),
              "{\n  \"password\": \"a\\\"b\",\n  \"username\": \"J\xC3\xB6rg\"\n}");
    EXPECT_NO_THROW(authenticatorRequestBody("\xFF", "p"));
}

// ---- The dialog

class AuthenticatorDialogTest : public login_test::WithApp, public ::testing::Test {
protected:
    template <typename T>
    T* child(const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* ok() { return child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok); }

    login_test::LoginOptions options;
    AuthenticatorDialog dialog{"recording-server", 60001};
};

TEST_F(AuthenticatorDialogTest, FormAsBuilt)
{
    EXPECT_EQ(dialog.objectName(), "AuthenticatorDialog");
    EXPECT_EQ(dialog.windowFlags(), Qt::FramelessWindowHint | Qt::Window);
    EXPECT_EQ(dialog.windowTitle(), "Authenticate");
    EXPECT_EQ(child<QLabel>("laTitleBar")->text(), "Authenticate");
    EXPECT_EQ(child<QLabel>("laTitleBar")->minimumHeight(), 30);
    EXPECT_EQ(child<QLabel>("laTitleBar")->maximumHeight(), 30);
    EXPECT_EQ(child<QLabel>("usernameOk")->minimumWidth(), 25);
    EXPECT_EQ(child<QLabel>("usernameOk")->maximumWidth(), 25);
    EXPECT_EQ(child<QLineEdit>("password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("username")->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(child<QLineEdit>("username")->property("zadozaruv").toBool());
    EXPECT_FALSE(child<QFrame>("frameBorder")->property("type").isValid());
    const auto buttons = child<QDialogButtonBox>("buttonBox")->standardButtons();
    EXPECT_EQ(buttons, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.port(), 60001);
}

TEST_F(AuthenticatorDialogTest, OkOnlyWithBothFieldsAndFocusOnTheUserName)
{
    bool okAtStart = true;
    bool focusAtStart = false;
    QTimer::singleShot(0, &dialog, [&] {
        okAtStart = ok()->isEnabled();
        focusAtStart = dialog.focusWidget() == child<QLineEdit>("username");
        child<QLineEdit>("username")->setText("user");
        EXPECT_FALSE(ok()->isEnabled()) << "a user name alone";
        child<QLineEdit>("password")->setText(" ");
        EXPECT_TRUE(ok()->isEnabled()) << "any character counts, blanks too";
        child<QLineEdit>("username")->setText(" ");
        EXPECT_TRUE(ok()->isEnabled());
        child<QLineEdit>("password")->clear();
        EXPECT_FALSE(ok()->isEnabled());
        dialog.reject();
    });
    ok()->setEnabled(true);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(okAtStart) << "disabled each time the dialog runs";
    EXPECT_TRUE(focusAtStart);
    EXPECT_EQ(dialog.userId(), "");
}

TEST_F(AuthenticatorDialogTest, RetranslationKeepsTheInputs)
{
    child<QLineEdit>("username")->setText("kept");
    child<QLabel>("usernameOk")->setText("x");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(child<QLineEdit>("username")->text(), "kept");
    EXPECT_EQ(child<QLabel>("usernameError")->text(), "error") << "the place-holder again";
    EXPECT_EQ(child<QLabel>("usernameOk")->text(), "");
}

// ---- Against the authentication service, at the fixed ports

struct DialogPeerCase {
    const char* name;
    uint16_t port;  // the HTTPS port the service listens on
    int status;
    std::string body;
    int delayMs;
    bool accepted;
};

class AuthenticatorDialog_peer_netns : public login_test::WithApp, public ::testing::TestWithParam<DialogPeerCase> {};

// One OK press in the dialog against the stand-in; what the dialog and the service saw, as text.
std::string authenticatorDialogRun(const DialogPeerCase& c, const vexor::test::TempDir& certificates)
{
    vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
    vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", nullptr);
    vexor::test::ScopedEnv bypass("VEXOR_BYPASS_HTTP_PROXY", c.port == 10000 ? "true" : nullptr);
    vexor::test::HttpStandin::Options options;
    options.port = c.port;
    options.certificate = certificates.file("server.pem");
    options.key = certificates.file("server.key");
    vexor::test::HttpStandin standin(options);
    if (!standin.ok()) {
        return "stand-in did not start";
    }
    standin.script("/authentication/v1/basic", c.status, c.body, "{}", c.delayMs);

    nlohmann::json report;
    {
        AuthenticatorDialog dialog("127.0.0.1", 60001);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QLineEdit*>("username")->setText("u");
            dialog.findChild<QLineEdit*>("password")->setText("p");
            dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
            report["error"] = dialog.findChild<QLabel*>("passwordError")->text().toStdString();
            report["visible"] = dialog.isVisible();
            report["user"] = dialog.findChild<QLineEdit*>("username")->text().toStdString();
            if (dialog.isVisible()) {
                dialog.reject();
            }
        });
        report["result"] = dialog.exec();
        report["userId"] = dialog.userId();
        report["username"] = dialog.username();
    }
    const auto requests = standin.requests();
    report["requests"] = requests.size();
    if (!requests.empty()) {
        report["method"] = requests[0].method;
        report["path"] = requests[0].path;
        report["body"] = requests[0].body;
        report["type"] = requests[0].header("Content-Type");
    }
    return report.dump();
}

TEST_P(AuthenticatorDialog_peer_netns, OneCheck)
{
    const DialogPeerCase& c = GetParam();
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir certificates;
    ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
    const auto run = vexor::test::runInNetworkNamespace([&] { return authenticatorDialogRun(c, certificates); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.text;
    ASSERT_EQ(report["requests"], 1) << run.text;
    EXPECT_EQ(report["method"], "POST");
    EXPECT_EQ(report["path"], "/authentication/v1/basic");
    EXPECT_EQ(report["body"], "{\n  \"password\": \"p\",\n  \"username\": \"u\"\n}");
    EXPECT_EQ(report["type"], "application/json");
    if (c.accepted) {
        EXPECT_EQ(report["result"], QDialog::Accepted);
        EXPECT_FALSE(report["visible"].get<bool>());
        EXPECT_EQ(report["userId"], "u7");
        EXPECT_EQ(report["username"], "Second User") << "the name as the service returned it";
    } else {
        EXPECT_EQ(report["result"], QDialog::Rejected) << run.text;
        EXPECT_TRUE(report["visible"].get<bool>()) << "the dialog stays open";
        EXPECT_EQ(report["error"], "Invalid credentials");
        EXPECT_EQ(report["user"], "u") << "the typed texts stay";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuthenticatorDialog_peer_netns,
    ::testing::Values(
        DialogPeerCase{"AcceptedAt443", 443, 200, kAnswerAll, 0, true},
        DialogPeerCase{"AcceptedAt10000", 10000, 200, kAnswerAll, 0, true},
        DialogPeerCase{"Forbidden", 443, 403, kAnswerAll, 0, false},
        DialogPeerCase{"NotJson", 443, 200, "Service unavailable", 0, false},
        DialogPeerCase{"MemberMissing", 443, 200,
                       R"({"success": true, "userId": "u7", "foreignKey": "fk", "username": "Second User"})", 0, false},
        DialogPeerCase{"Refused", 443, 200,
                       R"({"success": false, "userId": "u7", "foreignKey": "fk", "username": "S", "isAdmin": false})",
                       0, false},
        // The request gives up after 3 s.
        DialogPeerCase{"Stalled", 443, 200, kAnswerAll, 4000, false}),
    [](const ::testing::TestParamInfo<DialogPeerCase>& info) { return std::string(info.param.name); });

TEST_F(AuthenticatorDialogTest, TheErrorGoesAfterFiveSecondsAndTheTextsStay)
{
    // No service at the HTTPS port of an address nothing listens on: the check fails at once.
    AuthenticatorDialog unreachable("127.0.0.1", 1);
    vexor::test::ScopedEnv bypass("VEXOR_BYPASS_HTTP_PROXY", nullptr);
    auto* error = unreachable.findChild<QLabel*>("passwordError");
    QTimer::singleShot(0, &unreachable, [&] {
        unreachable.findChild<QLineEdit*>("username")->setText("u");
        unreachable.findChild<QLineEdit*>("password")->setText("p");
        unreachable.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(error->text(), "Invalid credentials");
        EXPECT_TRUE(unreachable.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->isEnabled())
            << "the user can edit and retry";
        EXPECT_TRUE(login_test::runUntil([error] { return error->text().isEmpty(); }, 8000ms));
        EXPECT_EQ(unreachable.findChild<QLineEdit*>("password")->text(), "p");
        unreachable.reject();
    });
    EXPECT_EQ(unreachable.exec(), QDialog::Rejected);
}

}  // namespace
