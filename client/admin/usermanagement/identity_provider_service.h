// How users of the installation sign in, as the users page shows and changes it: the user server's
// identity-provider collection ("/usermanagement/v1/providers"), whose first record is the system's
// provider. A checkable switch shows whether an outside provider is in use and opens the provider dialog;
// an accepted dialog is sent as a PATCH of the record, and the switch follows the server's update
// notification. With Keycloak in use, a menu beside the switch imports the provider's users.
//
//   auto providers = std::make_shared<IdentityProviderService>(client, page);
//   providers->init({&providerSwitch, ui.providerMenuButton, &menu});
//   // show: providers->start(); client.connect("/usermanagement/v1/notifications");
//   // hide: providers->stop();
//
// ProviderTypesModelHandler asks the server which kinds it offers ("/usermanagement/v1/providertypes"), a
// blocking GET of at most 3 s on the UI thread; the provider dialog offers only those.
//
// The receiver (the page) runs the functions the client posts: it hands FunctionEvent to
// FunctionEvent::dispatch. UI thread only; both handlers are made by std::make_shared.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QPushButton;
class ValidatorPushButton;

// The page's widgets; none is owned.
struct ProviderDetail {
    ValidatorPushButton* providerButton = nullptr;  // on: an outside identity provider is in use
    QPushButton* menuButton = nullptr;
    QMenu* menu = nullptr;
};

class ProviderTypesModelHandler : public vms_common::rest_collection::IModelHandler,
                                  public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    static constexpr const char* kPath = "/usermanagement/v1/providertypes";

    // client: not owned, outlives the handler.
    explicit ProviderTypesModelHandler(vms_common::rest_collection::Client& client);

    // Blocks for one GET. A reply that is no JSON (or none) offers "vexor" and "keycloak"; a collection
    // offers the types of its first item; an empty collection keeps the types as they were.
    void fetchTypes();
    // What fetchTypes makes of a reply text.
    static void readTypes(const std::string& reply, std::vector<std::string>& types);

    // ---- IModelHandler: without effect, except name and path.
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    std::string name() const override;
    std::string path() const override;

    // The type names offered; empty until the first fetch.
    std::vector<std::string> types;

private:
    vms_common::rest_collection::Client& client;  // Not owned.
};

class IdentityProviderService : public vms_common::rest_collection::IModelHandler,
                                public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Record = vms_common::user_management_client::IdentityProvider;

    static constexpr const char* kPath = "/usermanagement/v1/providers";

    // client: the page's, not owned, outlives the service. parent: not owned, runs the posted functions and
    // receives those of the user import dialog.
    IdentityProviderService(vms_common::rest_collection::Client& client, QObject* parent);
    ~IdentityProviderService() override;
    IdentityProviderService(const IdentityProviderService&) = delete;
    IdentityProviderService& operator=(const IdentityProviderService&) = delete;

    // Once: the switch opens the provider dialog, the menu gets "Identity Provider ...".
    void init(const ProviderDetail& detail);
    // Subscribes the collection and fetches the provider types (blocking).
    void start();
    void stop();

    // ---- IModelHandler
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread.
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // The first record becomes the current provider (a default one while there is none); the switch and the
    // menu button follow it.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    // Any thread.
    std::string name() const override;
    std::string path() const override;

    MarshallingTableModel<Record>& model() { return model_; }
    // The system's provider: empty until the first onLoaded, never empty afterwards.
    const std::shared_ptr<Record>& current() const { return currentProvider; }
    ProviderTypesModelHandler& types() { return *providerTypes; }
    // PATCHes not yet confirmed.
    size_t pendingCount() const { return pendingRequests.size(); }
    QAction* importAction() const { return importAction_; }

private:
    void switchClicked();
    void openUserImport();
    void showSwitch();

    vms_common::rest_collection::Client& client;  // Not owned.
    QObject* parent;  // Not owned.
    MarshallingTableModel<Record> model_;
    ProviderDetail detail;
    std::shared_ptr<Record> currentProvider;
    std::shared_ptr<ProviderTypesModelHandler> providerTypes;
    uint64_t requestCounter = 0;
    std::map<uint64_t, ValidatorPushButton*> pendingRequests;
    std::vector<QMetaObject::Connection> connections;
    QAction* importAction_ = nullptr;  // Owned by the menu.
};
