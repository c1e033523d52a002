// The dialog that makes users of the configured identity provider known to the system as foreign users:
// it searches the provider's users by user name (at least 3 characters, "<provider href>/users?username=")
// and adds the chosen ones, one by a double-click or Return, several with "Add". Users that already are
// foreign users are shown disabled and cannot be chosen; the dialog follows the system's foreign users
// while it is shown.
//
//   auto dialog = std::make_shared<IdentityProviderUserAddDlg>(client, page, provider);
//   dialog->exec();                                    // replies after the run find it gone
//
// The dialog is the REST handler of its searches and additions; their results come as functions posted to
// the receiver (the page), which hands FunctionEvent to FunctionEvent::dispatch. UI thread only.
#pragma once

#include "client/views/inputs/key_press_events.h"
#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/views/rest/rest_model_service.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QModelIndex;
class QMovie;
class QPushButton;
class Ui_IdentityProviderUserAddDlg;

class IdentityProviderUserAddDlg : public QDialog,
                                   public vms_common::rest_collection::IModelHandler,
                                   public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
    Q_OBJECT

public:
    static constexpr const char* kForeignUsersPath = "/usermanagement/v1/foreignusers";
    static constexpr const char* kBulkPath = "/usermanagement/v1/foreignusers/bulk";

    // client and receiver: not owned, outlive the dialog. Only the provider's href is used.
    IdentityProviderUserAddDlg(vms_common::rest_collection::Client& client, QObject* receiver,
                               std::shared_ptr<vms_common::user_management_client::IdentityProvider> provider);
    ~IdentityProviderUserAddDlg() override;

    // Loads the provider's users named like the search text.
    void search();
    // POSTs the user of that row (of the list's model) as a foreign user.
    void addUser(const QModelIndex& index);
    // POSTs the selected users at once.
    void addSelectedUsers();

    // ---- IModelHandler (UI thread, except post, name and path)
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

    MarshallingTableModel<vms_common::user_management_client::ForeignUser>& model() { return model_; }
    UserProxyModel& proxy() { return proxy_; }
    VexorModelService<vms_common::user_management_client::ForeignUser>& foreignUsers() { return *foreignUserService; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void resetBusy();
    void queryEdited();
    bool knownUser(const vms_common::user_management_client::ForeignUser& user) const;
    // The record behind a row of the list; null when none.
    const vms_common::user_management_client::ForeignUser* recordOf(const QModelIndex& index) const;
    // The system's foreign users changed: the rows' flags follow.
    void knownUsersChanged();

    Ui_IdentityProviderUserAddDlg* form;
    vms_common::rest_collection::Client& client;  // Not owned.
    QObject* receiver;  // Not owned.
    std::shared_ptr<vms_common::user_management_client::IdentityProvider> provider;
    UserProxyModel proxy_;
    MarshallingTableModel<vms_common::user_management_client::ForeignUser> model_;
    std::shared_ptr<VexorModelService<vms_common::user_management_client::ForeignUser>> foreignUserService;
    KeyPressEvents keyPressEvents;
    QMovie* movie;  // Owned.
    QPushButton* addButton = nullptr;  // Owned by the form.
};
