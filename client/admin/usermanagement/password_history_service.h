// The password-reuse policy of the user server ("/usermanagement/v1/passwordhistories"): one record for the
// whole system, whether reuse of earlier passwords is refused ("enabled") and how many earlier passwords are
// remembered ("count"). The service keeps the screen's copy in step and lets an administrator change it: a
// click on the bound button opens PasswordHistoryDlg over a copy of the policy, and an accepted dialog is
// sent as a PATCH of exactly "enabled" and "count". The stored policy changes only when the server's update
// notification comes back, so a refused PATCH leaves the policy as it was:
//
//   auto history = std::make_shared<PasswordHistoryService>(client, page);
//   history->init(&historyButton);            // the button shows whether the policy is enabled
//   // show: history->subscribe(); ... hide: history->unsubscribe();
//   if (history->isReuseCheckEnabled()) { ... } // the user service's own-password change
//
// The receiver runs the posted functions (FunctionEvent::dispatch in its customEvent). UI thread only; made
// by std::make_shared (requests throw std::bad_weak_ptr otherwise). The client must outlive the service:
// the destructor closes the client's websocket.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QObject;
class ValidatorPushButton;
class ValidatorWidget;

class PasswordHistoryService : public vms_common::rest_collection::IModelHandler,
                               public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Record = vms_common::user_management_client::PasswordHistory;

    static constexpr const char* kPath = "/usermanagement/v1/passwordhistories";

    // client: not owned, outlives the service. receiver: not owned, runs the posted functions.
    PasswordHistoryService(vms_common::rest_collection::Client& client, QObject* receiver);
    ~PasswordHistoryService() override;
    PasswordHistoryService(const PasswordHistoryService&) = delete;
    PasswordHistoryService& operator=(const PasswordHistoryService&) = delete;

    // Once: a click on the button edits the policy; the button's checked state follows the policy.
    void init(ValidatorPushButton* button);
    void subscribe();
    void unsubscribe();
    // The policy as the server last sent it (row 0); nothing before the first load with a row.
    std::optional<Record> policy() const;
    // Whether a new password is compared with the user's earlier ones: the first row's "enabled".
    bool isReuseCheckEnabled() const;
    // The edit of a click: the dialog over a copy of the policy, then the PATCH. Nothing before a policy
    // was loaded.
    void editPolicy();

    // ---- IModelHandler (UI thread, except post and name)
    void onLoad(const nlohmann::json& reply) override;
    // Creations and removals of policies change nothing.
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread.
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // Takes row 0 as the current policy and shows it on the button.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& id) override;
    std::string name() const override;
    std::string path() const override;

    MarshallingTableModel<Record>& model() { return model_; }
    uint64_t lastRequestId() const { return requestCounter; }

    // The dialog over the policy; the edited copy when accepted. Default: PasswordHistoryDlg without parent.
    std::function<std::optional<Record>(const Record& policy)> askPolicy;

private:
    vms_common::rest_collection::Client& client;  // Not owned.
    QObject* receiver;  // Not owned.
    MarshallingTableModel<Record> model_;
    ValidatorPushButton* button = nullptr;  // Not owned.
    QMetaObject::Connection buttonConnection;
    std::shared_ptr<Record> current;  // the policy of the last load or update; null before
    uint64_t requestCounter = 0;
    std::map<uint64_t, ValidatorWidget*> pending;
};
