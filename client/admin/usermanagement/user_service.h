// The users of the user-management service ("/usermanagement/v1/users") as the users and roles page lists
// and edits them, and the password changes of users: the service keeps a table model of the users in step
// with the screen's REST collection client (loads and notifications) behind a search filter sorted by user
// name, and turns the administrator's actions into requests: add a user, edit one field, delete users,
// reset a user's password to a generated one, change the own password.
//
//   auto users = std::make_shared<UserService>(client, passwordHistory, page);
//   users->init({ui.users, ui.add, ui.remove, ui.search, &addMenu}, {fields, &resetButton, &foreignMark});
//   // show: users->subscribe(); client.connect("/usermanagement/v1/notifications");
//   // the profile dialog: users->init(UserDetail{{}, &changeButton, nullptr});   // own password only
//   // the login controller: users->setPassword(userId, password, "password", 1, false, "");
//
// Rules: a user whose foreign key is set comes from an identity provider: listed bold in RGB(194, 205, 35),
// its user name and password not editable here. "Administrator" (any case) keeps its name and administrator
// flag and is never deleted; nobody deletes the own account. Requests only go out; rows change when the
// server's notifications come back, and a user this client added is then selected.
//
// Secrets: passwords go only into request bodies, never into logs or the standard-output echo; the copies
// held here are wiped. The receiver runs the posted functions (FunctionEvent::dispatch in its customEvent).
// UI thread only; no request waits on it (the reset's GET runs on the client's worker). Made by std::make_shared (requests throw std::bad_weak_ptr otherwise); the client must
// outlive the service: the destructor closes the client's websocket.
#pragma once

#include "client/admin/usermanagement/reset_password_dialog.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PasswordHistoryService;
class QAbstractButton;
class QLineEdit;
class QMenu;
class QObject;
class ValidatorWidget;

// The user list of the users and roles page; none is owned.
struct UserMaster {
    QListView* view = nullptr;
    QAbstractButton* add = nullptr;
    QAbstractButton* remove = nullptr;
    QLineEdit* search = nullptr;
    QMenu* menu = nullptr;  // of the add button
};

// The detail form; none is owned. Each field edits the user field its "field" property names; password
// is the reset-password button (its field names the password field of requests, "password"), foreignUser
// the mark of a user of an identity provider.
struct UserDetail {
    std::vector<ValidatorWidget*> fields;
    ValidatorWidget* password = nullptr;
    ValidatorWidget* foreignUser = nullptr;
};

class UserService : public vms_common::rest_collection::IModelHandler,
                    public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Record = vms_common::user_management_client::VexorUser;

    static constexpr const char* kPath = "/usermanagement/v1/users";
    // Foreign users are listed in this colour, bold.
    static constexpr int kForeignRed = 194;
    static constexpr int kForeignGreen = 205;
    static constexpr int kForeignBlue = 35;

    // A new user as the add-user dialog gives it; the password is wiped when released.
    struct NewUser {
        NewUser() = default;
        NewUser(const NewUser&) = default;
        NewUser& operator=(const NewUser&) = default;
        ~NewUser();
        std::string userName;
        std::string password;
    };
    // The modal dialogs and boxes of the service; tests replace them.
    struct Dialogs {
        // UserAddDlg with the uniqueness check.
        std::function<std::optional<NewUser>(
            const std::function<bool(const std::string&, const std::string&, bool)>& isUnique)>
            addUser;
        // A critical box with Ok.
        std::function<void(const QString& text)> refuse;
        // A warning with Yes and No; true for Yes.
        std::function<bool(const QString& text)> confirm;
        // ResetPasswordDlg over the password source; the password shown when accepted.
        std::function<std::optional<std::string>(ResetPasswordDlg::Source source)> resetPassword;
        // UserPasswordDlg sending through submit; the new password once the server took it.
        std::function<std::optional<std::string>(const std::string& userName, const std::vector<std::string>& history,
                                                 int options, UserPasswordDlg::Submit submit)>
            changePassword;
    };

    // client: not owned, outlives the service. passwordHistory: the reuse policy of own-password changes
    // (may be null: no history check). eventTarget: not owned, runs the posted functions.
    UserService(vms_common::rest_collection::Client& client,
                const std::shared_ptr<PasswordHistoryService>& passwordHistory, QObject* eventTarget);
    ~UserService() override;
    UserService(const UserService&) = delete;
    UserService& operator=(const UserService&) = delete;

    // The users page: the list, its buttons and search field, and the detail form.
    void init(const UserMaster& master, const UserDetail& detail);
    // The profile dialog: only the password button, which then changes the logged-in user's own password.
    void init(const UserDetail& detail);
    void subscribe();
    void unsubscribe();
    // Whether no user holds the value in the field (without regard to letter case unless caseSensitive).
    bool isUnique(const std::string& field, const std::string& value, bool caseSensitive) const;
    // The outcome of one request: taken, or refused with the reason in the user's words.
    using RequestAnswer = std::function<void(bool taken, const QString& reason)>;

    // PATCH of "<path or the user's path>/<field>[/reset]" with {field: password}; answer (when given) runs on
    // the UI thread once the server answered.
    void setPassword(const std::string& userId, const std::string& password, const std::string& field,
                     uint64_t requestId, bool reset, const std::string& path, RequestAnswer answer = {});
    // The GET of "<href or the user's path>/<field>/reset" on the client's worker: done runs on the UI thread
    // with the reply body, "" on failure (then reported to onError too).
    void fetchResetPassword(const std::string& userId, const std::string& field, uint64_t requestId,
                            const std::string& href, std::function<void(const std::string& body)> done);
    // What the reset's GET answer means: {"password": base64 of the site-encrypted password} gives the
    // plain password; anything else (no JSON, no text, a cipher text that fails, no site key) "".
    static std::string resetPasswordOf(const std::string& reply);
    void patchUser(const std::string& userId, const nlohmann::json& body, uint64_t requestId);
    // The loaded user of that id; null when none.
    const Record* findUser(const std::string& userId) const;
    // The delete action of the remove button: refuses the own account, asks, skips "Administrator".
    void deleteSelected();

    // ---- IModelHandler (UI thread, except post and name)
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
    // Echoes "users loaded" and sorts by user name.
    void onLoaded() override;
    // With an id: selects that user (not a foreign one). Then the reset button follows the current user.
    void restoreViewState(const std::optional<std::string>& id) override;
    std::string name() const override;
    std::string path() const override;

    MarshallingTableModel<Record>& model() { return model_; }
    UserProxyModel& proxy() { return proxy_; }
    uint64_t lastRequestId() const { return requestCounter; }
    const std::map<uint64_t, ValidatorWidget*>& pendingWidgets() const { return pending; }

    Dialogs dialogs;

private:
    void selectionChanged();
    void fieldEdited(const std::string& userId, ValidatorWidget* field, const QVariant& value);
    void addUser();
    void resetPassword(const std::string& userId, const std::string& href);
    void changeOwnPassword();
    // The user of the view's current row; null when none.
    const Record* currentRecord() const;
    const Record* recordOf(const QModelIndex& proxyIndex) const;
    // The field name of the password button; "password" without one.
    std::string passwordField() const;
    void disconnectSelection();

    vms_common::rest_collection::Client& client;  // Not owned.
    QObject* eventTarget;  // Not owned.
    MarshallingTableModel<Record> model_;
    UserProxyModel proxy_;
    UserMaster master;
    UserDetail detail;
    // The list the model was given to, watched: the page may take it down before the client releases the
    // service.
    QPointer<QListView> boundView;
    uint64_t requestCounter = 0;
    std::map<uint64_t, ValidatorWidget*> pending;  // the widget each request marks okay when it succeeds
    std::map<uint64_t, RequestAnswer> answers_;  // who waits for each request's outcome
    std::vector<QMetaObject::Connection> connections;  // of the current selection, or of the own password
    std::vector<QMetaObject::Connection> widgetConnections;  // made by the first init
    std::shared_ptr<PasswordHistoryService> passwordHistory;
};
