// The identity provider service and the provider types against the collection stand-ins over TLS and a
// real collection client: the first record drives the switch and the menu button, the switch opens the
// provider dialog, an accepted dialog is one PATCH of the record, a cancelled one changes nothing, and the
// menu opens the user import.
#include "client/admin/usermanagement/identity_provider_dialog.h"
#include "client/admin/usermanagement/identity_provider_service.h"
#include "client/admin/usermanagement/identity_provider_user_add_dialog.h"
#include "client/widgets/fields/validator_kinds.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/common/recording_log_sink.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
namespace um = vms_common::user_management_client;

const char* const kIpPath = "/usermanagement/v1/providers";
const char* const kIpTypesPath = "/usermanagement/v1/providertypes";

nlohmann::json ipRecord(const std::string& id, bool vexor, bool keycloak, bool oidc, const std::string& href = "")
{
    return {
        {"id", id},
        {"type", "provider"},
        {"href", href.empty() ? std::string(kIpPath) + "/" + id : href},
        {"enabled", {{"vexor", vexor}, {"keycloak", keycloak}, {"oidc", oidc}}},
        {"tokenUri", "http://idp:8080/token"},
        {"queryUri", "http://idp:8080/users"},
        {"clientId", "vexor-app"},
        {"clientSecret", "s3cret"},
        {"oidc",
         {{"pathToBrowser", ""}, {"authorityUri", ""}, {"clientId", ""}, {"configuration", nlohmann::json::object()}}}};
}

class Providers_peer : public umtest::PageFixture {
protected:
    void SetUp() override
    {
        umtest::PageFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        switchButton.setCheckable(true);
        providerSwitch = ValidatorPushButton(&switchButton, &switchError, &switchOkay);
        service = std::make_shared<IdentityProviderService>(*client, &receiver);
        service->init({&providerSwitch, &menuButton, &menu});
    }
    void TearDown() override
    {
        service.reset();
        umtest::PageFixture::TearDown();
    }
    // Scripts the collection and the types, starts the service and connects; waits for the provider.
    void startWith(const std::vector<nlohmann::json>& providers,
                   const std::string& types = R"({"items":[{"types":["vexor","keycloak","oidc"]}]})")
    {
        ASSERT_TRUE(standins.rest->script(kIpPath, 200, umtest::collection(kIpPath, providers)));
        ASSERT_TRUE(standins.rest->script(kIpTypesPath, 200, types));
        testing::internal::CaptureStdout();
        service->start();
        client->connect("/relay");
        const bool loaded = waitFor([&] { return service->current() != nullptr; });
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }
    bool settle()
    {
        client->post("/marker", nlohmann::json::object(), service->types().shared_from_this(), 0);
        return waitFor([&] {
            const auto requests = standins.rest->requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const auto& request) { return request.path == "/marker"; });
        });
    }

    QPushButton switchButton;
    QLabel switchError;
    QLabel switchOkay;
    ValidatorPushButton providerSwitch;
    QPushButton menuButton;
    QMenu menu;
    std::shared_ptr<IdentityProviderService> service;
};

TEST_F(Providers_peer, OnlyTheFirstRecordDrivesTheButtons)
{
    startWith({ipRecord("p1", false, true, false), ipRecord("p2", true, false, false)});
    EXPECT_EQ(service->current()->id, "p1");
    EXPECT_TRUE(switchButton.isChecked()) << "an outside provider is in use";
    EXPECT_EQ(menuButton.menu(), &menu);
    EXPECT_EQ(menuButton.maximumWidth(), 45);
    EXPECT_EQ(service->model().rowCount(), 2);
    EXPECT_EQ(service->types().types, (std::vector<std::string>{"vexor", "keycloak", "oidc"}));
    EXPECT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Identity Provider ..."));

    // An update notification of the first record: an OpenID Connect provider has no menu.
    ASSERT_TRUE(standins.rest->script(std::string(kIpPath) + "/p1", 200, ipRecord("p1", false, false, true).dump()));
    umtest::NotificationSender server;
    ASSERT_TRUE(server.open(standins.notifications->url("/relay")));
    server.send("update", "someone", "provider", "p1", std::string(kIpPath) + "/p1");
    ASSERT_TRUE(waitFor([&] { return service->current()->enabled.oidc; }));
    EXPECT_TRUE(switchButton.isChecked());
    EXPECT_EQ(menuButton.menu(), nullptr);
    EXPECT_EQ(menuButton.maximumWidth(), 25);
}

TEST_F(Providers_peer, AnEmptyCollectionGivesTheDefaultProvider)
{
    startWith({});
    EXPECT_TRUE(service->current()->enabled.vexor);
    EXPECT_FALSE(switchButton.isChecked());
    EXPECT_EQ(menuButton.menu(), nullptr);
    EXPECT_EQ(menuButton.maximumWidth(), 25);
    EXPECT_NE(service->current()->tokenUri.find(":8080/auth/realms/vexor/protocol/openid-connect/token"),
              std::string::npos);
}

TEST_F(Providers_peer, AClickBeforeAnyCollectionShowsTheErrorAndSendsNothing)
{
    std::string error;
    std::string message;
    umtest::whenModalNamed(QStringLiteral("ApiErrorDialog"), [&](QWidget& dialog) {
        error = dialog.findChild<QLabel*>(QStringLiteral("error"))->text().toStdString();
        message = dialog.findChild<QLabel*>(QStringLiteral("message"))->text().toStdString();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    switchButton.click();
    EXPECT_EQ(error, "400 - ");
    EXPECT_EQ(message, "Default provider not received");
    // The menu does nothing either.
    service->importAction()->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(settle());
    EXPECT_EQ(standins.rest->requests().size(), 1u) << "only the marker";
}

TEST_F(Providers_peer, AnAcceptedDialogIsOnePatchOfTheRecordWithoutItsIdentity)
{
    startWith({ipRecord("p1", true, false, false)});
    ASSERT_FALSE(switchButton.isChecked());
    ASSERT_TRUE(standins.rest->script(std::string(kIpPath) + "/p1", 200, ipRecord("p1", false, true, false).dump()));
    umtest::whenModal<IdentityProviderDialog>([](IdentityProviderDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("providerTypeKeycloak"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("keycloakClientId"))->setText(QStringLiteral("new-app"));
        dialog.okButton()->click();
    });
    switchButton.click();
    // Until the server says so, the switch shows the saved state.
    EXPECT_FALSE(switchButton.isChecked());
    ASSERT_TRUE(standins.waitForRequests("PATCH", 1));
    ASSERT_TRUE(waitFor([&] { return service->pendingCount() == 0; }));
    EXPECT_EQ(switchOkay.property("type").toString(), QStringLiteral("okay"));
    const auto patch = standins.requestsOf("PATCH").at(0);
    EXPECT_EQ(patch.path, std::string(kIpPath) + "/p1");
    const nlohmann::json body = nlohmann::json::parse(patch.body);
    EXPECT_FALSE(body.contains("id"));
    EXPECT_FALSE(body.contains("type"));
    EXPECT_FALSE(body.contains("href"));
    EXPECT_EQ(body["clientId"], "new-app");
    EXPECT_EQ(body["clientSecret"], "s3cret");
    EXPECT_EQ(body["enabled"], (nlohmann::json{{"vexor", false}, {"keycloak", true}, {"oidc", false}}));
    EXPECT_FALSE(switchButton.isChecked());

    // The server's update notification sets the switch.
    umtest::NotificationSender server;
    ASSERT_TRUE(server.open(standins.notifications->url("/relay")));
    server.send("update", "someone", "provider", "p1", std::string(kIpPath) + "/p1");
    ASSERT_TRUE(waitFor([&] { return switchButton.isChecked(); }));
    EXPECT_EQ(menuButton.menu(), &menu);
    EXPECT_EQ(standins.requestsOf("PATCH").size(), 1u);
}

TEST_F(Providers_peer, ACancelledDialogLeavesSwitchAndRecord)
{
    startWith({ipRecord("p1", true, false, false)});
    umtest::whenModal<IdentityProviderDialog>([](IdentityProviderDialog& dialog) {
        dialog.findChild<QRadioButton*>(QStringLiteral("providerTypeKeycloak"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("keycloakClientId"))->setText(QStringLiteral("never"));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    switchButton.click();
    EXPECT_FALSE(switchButton.isChecked());
    EXPECT_TRUE(service->current()->enabled.vexor);
    EXPECT_EQ(service->current()->clientId, "vexor-app");
    EXPECT_EQ(service->pendingCount(), 0u);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(standins.requestsOf("PATCH").empty());
}

TEST_F(Providers_peer, TypesThatAreNoJsonOfferOwnAccountsAndKeycloak)
{
    startWith({ipRecord("p1", false, false, true)}, "this is no JSON");
    EXPECT_EQ(service->types().types, (std::vector<std::string>{"vexor", "keycloak"}));
    bool oidcShown = true;
    bool noneChosen = false;
    umtest::whenModal<IdentityProviderDialog>([&](IdentityProviderDialog& dialog) {
        oidcShown = dialog.findChild<QRadioButton*>(QStringLiteral("providerTypeOidc"))->isVisible();
        noneChosen = dialog.findChild<QRadioButton*>(QStringLiteral("providerTypeNone"))->isChecked();
        dialog.reject();
    });
    switchButton.click();
    EXPECT_FALSE(oidcShown);
    EXPECT_TRUE(noneChosen);
    EXPECT_TRUE(service->current()->enabled.oidc) << "the record stays as the server has it";
    EXPECT_TRUE(switchButton.isChecked());
}

TEST_F(Providers_peer, ARecordAddressedElsewhereIsNotSent)
{
    startWith({ipRecord("p1", true, false, false, "https://elsewhere.example/usermanagement/v1/providers/p1")});
    vexor::test::ScopedLogCapture log;
    umtest::whenModal<IdentityProviderDialog>([](IdentityProviderDialog& dialog) { dialog.okButton()->click(); });
    switchButton.click();
    EXPECT_TRUE(log->contains("elsewhere.example"));
    EXPECT_EQ(service->pendingCount(), 0u);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(standins.requestsOf("PATCH").empty());
}

TEST_F(Providers_peer, TheMenuOpensTheUserImportOfTheProvider)
{
    startWith({ipRecord("p1", false, true, false)});
    std::string shownPath;
    umtest::whenModal<IdentityProviderUserAddDlg>([&](IdentityProviderUserAddDlg& dialog) {
        shownPath = dialog.path();
        dialog.reject();
    });
    service->importAction()->trigger();
    EXPECT_EQ(shownPath, std::string(kIpPath) + "/p1/users");
}

TEST(ProviderTypes_parser, RepliesGiveTheTypesOfTheFirstItem)
{
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {R"({"items":[{"types":["vexor","oidc"]},{"types":["keycloak"]}]})", {"vexor", "oidc"}},
        {R"({"items":[]})", {"kept"}},
        {R"({"items":"no list"})", {"kept"}},
        {R"([1,2])", {"kept"}},
        {"", {"vexor", "keycloak"}},
        {"{not json", {"vexor", "keycloak"}},
        {R"({"items":[{"types":[1,"oidc",null,""]}]})", {"oidc"}},
        {R"({"items":[7,{"types":["oidc"]}]})", {"kept"}},
    };
    for (const auto& [reply, expected] : cases) {
        std::vector<std::string> types = {"kept"};
        ProviderTypesModelHandler::readTypes(reply, types);
        EXPECT_EQ(types, expected) << reply;
    }
}

TEST(ProviderTypes, OperationsOfTheHandler)
{
    adminTestApp();
    umtest::Receiver receiver;
    umtest::Owner owner(receiver);
    vms_common::rest_collection::Client client(owner);
    const auto types = std::make_shared<ProviderTypesModelHandler>(client);
    EXPECT_EQ(types->name(), "providertype");
    EXPECT_EQ(types->path(), "/usermanagement/v1/providertypes");
    types->types = {"vexor"};
    types->onLoad(nlohmann::json::parse(R"({"items":[{"types":["oidc"]}]})"));
    types->onCreated(nlohmann::json::object(), true);
    types->onUpdated(nlohmann::json::object(), true);
    types->onRemoved({});
    types->clear();
    bool ran = false;
    types->post([&] { ran = true; });
    types->requestFinished(1, "x", 0);
    types->onError(1, {}, 0);
    types->saveViewState();
    types->onLoaded();
    types->restoreViewState(std::nullopt);
    EXPECT_FALSE(ran);
    EXPECT_EQ(types->types, (std::vector<std::string>{"vexor"})) << "only its own fetch changes the list";
    ProviderTypesModelHandler unowned(client);
    EXPECT_THROW(unowned.fetchTypes(), std::bad_weak_ptr);

    IdentityProviderService providers(client, &receiver);
    EXPECT_EQ(providers.name(), "provider");
    EXPECT_EQ(providers.path(), "/usermanagement/v1/providers");
    providers.onLoad(nlohmann::json::parse(umtest::collection(kIpPath, {ipRecord("p1", true, false, false)})));
    EXPECT_EQ(providers.model().rowCount(), 1);
    providers.clear();
    EXPECT_EQ(providers.model().rowCount(), 0);
}

}  // namespace
