// The identity provider dialog against the OpenID Connect stand-in (tests/peers/oidc_provider_standin.py):
// the offered choices, the discovery of the endpoints with its failures, and the copy the dialog edits,
// which reaches the caller's record only when the dialog is accepted.
#include "client/admin/usermanagement/identity_provider_dialog.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/peers/peer_process.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
namespace um = vms_common::user_management_client;

const std::vector<std::string> kIpdAllTypes = {"vexor", "keycloak", "oidc"};

template <typename T>
T* ipdChild(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

class ProviderDialog : public ::testing::Test {
protected:
    void SetUp() override { adminTestApp(); }
};

TEST_F(ProviderDialog, OnlyTheOfferedChoicesAreShownAndEachShowsItsPage)
{
    struct ChoiceCase {
        std::vector<std::string> types;
        bool keycloak;
        bool oidc;
    };
    const ChoiceCase cases[] = {{kIpdAllTypes, true, true},
                                {{"vexor", "keycloak"}, true, false},
                                {{"vexor"}, false, false},
                                {{}, false, false}};
    for (const ChoiceCase& choice : cases) {
        um::IdentityProvider record;
        IdentityProviderDialog dialog(record, choice.types);
        dialog.show();
        EXPECT_TRUE(ipdChild<QRadioButton>(dialog, "providerTypeNone")->isVisible());
        EXPECT_EQ(ipdChild<QRadioButton>(dialog, "providerTypeKeycloak")->isVisible(), choice.keycloak);
        EXPECT_EQ(ipdChild<QRadioButton>(dialog, "providerTypeOidc")->isVisible(), choice.oidc);
        EXPECT_TRUE(ipdChild<QRadioButton>(dialog, "providerTypeNone")->isChecked()) << "own accounts by default";
    }
    um::IdentityProvider record;
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    auto* pages = ipdChild<QStackedWidget>(dialog, "pages");
    EXPECT_EQ(pages->currentIndex(), 0);
    ipdChild<QRadioButton>(dialog, "providerTypeOidc")->setChecked(true);
    EXPECT_EQ(pages->currentIndex(), 2);
    ipdChild<QRadioButton>(dialog, "providerTypeKeycloak")->setChecked(true);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ProviderDialog, ARecordTheServerNoLongerOffersIsShownAsOwnAccountsButStaysAsItWasOnCancel)
{
    um::IdentityProvider record;
    record.enabled.vexor = false;
    record.enabled.oidc = true;
    record.oidc.authorityUri = "http://127.0.0.1:9/never";
    IdentityProviderDialog dialog(record, {"vexor", "keycloak"});
    EXPECT_TRUE(ipdChild<QRadioButton>(dialog, "providerTypeNone")->isChecked());
    EXPECT_TRUE(dialog.edited().enabled.vexor);
    EXPECT_FALSE(dialog.edited().enabled.oidc);
    EXPECT_TRUE(record.enabled.oidc) << "the caller's record changes only on accept";
    QTimer::singleShot(0, [&] { dialog.reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(record.enabled.oidc);
    EXPECT_FALSE(record.enabled.vexor);
}

TEST_F(ProviderDialog, AcceptKeepsBothPagesAndNeverReadsTheRedirectBack)
{
    um::IdentityProvider record;
    record.tokenUri = "http://idp:8080/token";
    record.clientSecret = "s3cret";
    record.oidc.redirectUri = "http://127.0.0.1:10003/authorized";
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    EXPECT_EQ(ipdChild<QLineEdit>(dialog, "keycloakTokenUri")->text(), QStringLiteral("http://idp:8080/token"));
    auto* secret = ipdChild<QLineEdit>(dialog, "keycloakClientSecret");
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << "masked until asked for";
    dialog.revealButton()->click();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    dialog.revealButton()->click();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    auto* redirect = ipdChild<QLineEdit>(dialog, "oidcRedirectUri");
    EXPECT_TRUE(redirect->isReadOnly());
    EXPECT_EQ(redirect->text(), QStringLiteral("http://127.0.0.1:10003/authorized"));
    redirect->setText(QStringLiteral("http://elsewhere/"));

    // The Keycloak page edited while own accounts stay chosen.
    ipdChild<QLineEdit>(dialog, "keycloakClientId")->setText(QStringLiteral("vexor-app"));
    ipdChild<QLineEdit>(dialog, "keycloakQueryUri")->setText(QStringLiteral("http://idp:8080/users"));
    ipdChild<QLineEdit>(dialog, "oidcClientId")->setText(QStringLiteral("oidc-app"));
    QTimer::singleShot(0, [&] { dialog.okButton()->click(); });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(record.enabled.vexor);
    EXPECT_FALSE(record.enabled.keycloak);
    EXPECT_EQ(record.clientId, "vexor-app");
    EXPECT_EQ(record.queryUri, "http://idp:8080/users");
    EXPECT_EQ(record.tokenUri, "http://idp:8080/token");
    EXPECT_EQ(record.clientSecret, "s3cret");
    EXPECT_EQ(record.oidc.clientId, "oidc-app");
    EXPECT_EQ(record.oidc.redirectUri, "http://127.0.0.1:10003/authorized");
}

TEST_F(ProviderDialog, TheBrowserPathIsOnlyANote)
{
    um::IdentityProvider record;
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    ipdChild<QRadioButton>(dialog, "providerTypeOidc")->setChecked(true);
    auto* path = ipdChild<QLineEdit>(dialog, "oidcPathToBrowser");
    auto* note = ipdChild<QLabel>(dialog, "oidcPathToBrowserErr");
    path->setText(QStringLiteral("C:\\Program Files\\Browser\\browser.exe"));
    emit path->editingFinished();
    EXPECT_EQ(note->text(), QStringLiteral("File does not exist"));
    EXPECT_TRUE(dialog.okButton()->isEnabled()) << "kept for the clients that use it";
    path->setText(QStringLiteral("/bin/sh"));
    emit path->editingFinished();
    EXPECT_EQ(note->text(), QString());
    QTimer::singleShot(0, [&] { dialog.okButton()->click(); });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(record.oidc.pathToBrowser, "/bin/sh");
}

// The stand-in provider, one per test.
class ProviderDialog_peer : public ProviderDialog {
protected:
    void SetUp() override
    {
        ProviderDialog::SetUp();
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        provider = std::make_unique<vexor::test::PeerProcess>(
            "/usr/bin/python3", std::vector<std::string>{vexor::test::peersDir() + "/oidc_provider_standin.py"});
        const std::string line = provider->waitForLine("PORT ", 20s);
        ASSERT_FALSE(line.empty()) << provider->output();
        port = static_cast<uint16_t>(std::stoi(line.substr(5)));
        base = "http://127.0.0.1:" + std::to_string(port);
    }
    nlohmann::json seen()
    {
        int status = 0;
        std::string body;
        vexor::test::plainHttpExchange(port, "GET", "/_log", "", status, body);
        return nlohmann::json::parse(body, nullptr, false);
    }

    std::unique_ptr<vexor::test::PeerProcess> provider;
    uint16_t port = 0;
    std::string base;
};

TEST_F(ProviderDialog_peer, DiscoveryWithOrWithoutTheSlashFillsBothEndpoints)
{
    um::IdentityProvider record;
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    dialog.show();
    ipdChild<QRadioButton>(dialog, "providerTypeOidc")->setChecked(true);
    auto* authority = ipdChild<QLineEdit>(dialog, "oidcAuthorityUri");
    for (const std::string& typed : {base + "/realms/site", base + "/realms/site/"}) {
        authority->setText(QString::fromStdString(typed));
        emit authority->editingFinished();
        EXPECT_EQ(ipdChild<QLabel>(dialog, "authorizeEndpoint")->text().toStdString(), base + "/realms/site/auth");
        EXPECT_EQ(ipdChild<QLabel>(dialog, "tokenEndpoint")->text().toStdString(), base + "/realms/site/token");
        EXPECT_EQ(ipdChild<QLabel>(dialog, "oidcAuthorityUriOk")->property("type").toString(), QStringLiteral("okay"));
        EXPECT_TRUE(dialog.okButton()->isEnabled());
    }
    EXPECT_EQ(seen()["paths"], (nlohmann::json{"/realms/site/.well-known/openid-configuration",
                                               "/realms/site/.well-known/openid-configuration"}));
    EXPECT_EQ(dialog.edited().oidc.configuration.endSessionEndpoint, base + "/realms/site/logout");
    EXPECT_EQ(record.oidc.configuration.tokenEndpoint, "") << "not before the dialog is accepted";
    QTimer::singleShot(0, [&] { dialog.okButton()->click(); });
    dialog.hide();
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(record.oidc.configuration.tokenEndpoint, base + "/realms/site/token");
    EXPECT_EQ(record.oidc.authorityUri, base + "/realms/site/");
    EXPECT_TRUE(record.enabled.oidc);
    EXPECT_FALSE(record.enabled.vexor);
}

TEST_F(ProviderDialog_peer, FailedDiscoveriesShowTheirErrorAndHoldOk)
{
    um::IdentityProvider record;
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    dialog.show();
    ipdChild<QRadioButton>(dialog, "providerTypeOidc")->setChecked(true);
    auto* authority = ipdChild<QLineEdit>(dialog, "oidcAuthorityUri");
    auto* error = ipdChild<QLabel>(dialog, "oidcAuthorityUriError");
    const std::pair<std::string, const char*> failures[] = {{"/broken", "json parse error"},
                                                            {"/missing", "status error: 404"}};
    for (const auto& [prefix, message] : failures) {
        authority->setText(QString::fromStdString(base + prefix));
        emit authority->editingFinished();
        EXPECT_EQ(error->text().toStdString(), message) << prefix;
        EXPECT_FALSE(dialog.okButton()->isEnabled()) << prefix;
        EXPECT_EQ(ipdChild<QLabel>(dialog, "authorizeEndpoint")->text(), QStringLiteral("-"));
    }
    // Another choice does not wait for the provider; coming back does.
    ipdChild<QRadioButton>(dialog, "providerTypeKeycloak")->setChecked(true);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    ipdChild<QRadioButton>(dialog, "providerTypeOidc")->setChecked(true);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    authority->setText(QString::fromStdString(base + "/realms/site"));
    emit authority->editingFinished();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

TEST_F(ProviderDialog_peer, ShowingAnOidcRecordDiscoversAndCancelLeavesTheCallersRecord)
{
    um::IdentityProvider record;
    record.enabled.vexor = false;
    record.enabled.oidc = true;
    record.oidc.authorityUri = base + "/realms/shown";
    record.oidc.configuration.tokenEndpoint = "as stored";
    const um::IdentityProvider before = record;
    IdentityProviderDialog dialog(record, kIpdAllTypes);
    EXPECT_EQ(ipdChild<QStackedWidget>(dialog, "pages")->currentIndex(), 2);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(ipdChild<QLabel>(dialog, "tokenEndpoint")->text().toStdString(), base + "/realms/shown/token");
        ipdChild<QLineEdit>(dialog, "oidcClientId")->setText(QStringLiteral("changed"));
        ipdChild<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(seen()["paths"], (nlohmann::json{"/realms/shown/.well-known/openid-configuration"}));
    EXPECT_EQ(record.oidc.configuration.tokenEndpoint, "as stored");
    EXPECT_EQ(record.oidc.clientId, before.oidc.clientId);
    EXPECT_TRUE(record.enabled.oidc);
}

}  // namespace
