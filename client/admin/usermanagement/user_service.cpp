/*
 * Keeps a table model of the server's users and turns the page's actions into REST requests.
 * Selecting a user fills the detail editors and then connects their change handlers. Edits,
 * additions, deletions and password changes only send requests; the rows change when the client
 * reports back through onLoad, onCreated, onUpdated, onRemoved or clear. Edits and password
 * requests take a number from one counter, which leads a reply back to its editor and to a waiting
 * password dialog. The dialogs run event loops of their own, in which rows can move and the
 * service can lose its last owner, so handlers hold copies and a weak pointer.
 */
#include "client/admin/usermanagement/user_service.h"

#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/reset_password_dialog.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/admin/usermanagement/user_add_dialog.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/validator_widget.h"
#include "common/base/text/text_conversions.h"
#include "common/http/login/http_current_login.h"
#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include <QAbstractButton>
#include <QAction>
#include <QColor>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

namespace um = vms_common::user_management_client;
using UserRecord = um::VexorUser;

// A non-empty foreign key is the whole test. Such users get their own colour and font weight in
// the list, and their username and password editors stay disabled.
bool userIsForeign(const UserRecord& user)
{
    return !user.foreignKey.empty();
}

// Goes by the username, not by the isAdmin flag: another user with isAdmin set can still be
// deleted and have that flag changed.
bool userIsAdministrator(const UserRecord& user)
{
    return kova::sameText(user.username, "Administrator");
}

// Gives nothing when the dialog is cancelled, and addUser then sends no request.
std::optional<UserService::NewUser>
userAddAsk(const std::function<bool(const std::string&, const std::string&, bool)>& isUnique)
{
    UserAddDlg dialog(isUnique);
    if (modal_dialogs::runModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    UserService::NewUser user;
    user.userName = dialog.userName();
    user.password = dialog.password();
    return user;
}

void userRefuse(const QString& text)
{
    QCustomMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, nullptr, Qt::FramelessWindowHint);
    box.setObjectName(QStringLiteral("userMessageDialog"));
    box.exec();
}

bool userConfirm(const QString& text)
{
    return askToDelete(text, QStringLiteral("userMessageDialog"));
}

std::optional<std::string> userResetAsk(ResetPasswordDlg::Source source)
{
    ResetPasswordDlg dialog(std::move(source), nullptr);
    // An accepted dialog with an empty password counts as cancelled, so no reset goes out with an
    // empty value.
    if (dialog.exec() != QDialog::Accepted || dialog.password().empty()) {
        return std::nullopt;
    }
    return dialog.password();
}

// The dialog passes each confirmed password to submit, which sends it. The returned string
// therefore reports a change that has already been made and must not be sent again.
std::optional<std::string> userChangeAsk(const std::string& userName, const std::vector<std::string>& history,
                                         int options, UserPasswordDlg::Submit submit)
{
    UserPasswordDlg dialog(userName, history, options);
    dialog.setSubmit(std::move(submit));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.newPassword();
}

}  // namespace

UserService::NewUser::~NewUser()
{
    // Runs for each NewUser that goes out of scope, so the password is also wiped when addUser
    // leaves early.
    crypto::wipe(password);
}

UserService::UserService(vms_common::rest_collection::Client& client,
                         const std::shared_ptr<PasswordHistoryService>& passwordHistory, QObject* eventTarget)
    : client(client), eventTarget(eventTarget), model_("user", {}), passwordHistory(passwordHistory)
{
    model_.setMimeType("application/json");
    model_.setForegroundFunction([](const Record& user) {
        // An empty QVariant leaves the view's default colour in place; the font function below
        // uses it in the same way.
        return userIsForeign(user) ? QVariant(QColor(kForeignRed, kForeignGreen, kForeignBlue, 255)) : QVariant();
    });
    model_.setFontFunction([](const Record& user) {
        if (!userIsForeign(user)) {
            return QVariant();
        }
        QFont font;
        font.setWeight(75);
        return QVariant(font);
    });
    proxy_.setSourceModel(&model_);
    // The search text is compared with the username and the id, so a user can be found by either.
    proxy_.filterColumns = {static_cast<uint32_t>(model_.columnIndex("username")),
                            static_cast<uint32_t>(model_.columnIndex("id"))};
    // These defaults can be replaced from outside. A question whose function is empty counts as
    // cancelled or answered with No.
    dialogs.addUser = userAddAsk;
    dialogs.refuse = userRefuse;
    dialogs.confirm = userConfirm;
    dialogs.resetPassword = userResetAsk;
    dialogs.changePassword = userChangeAsk;
}

UserService::~UserService()
{
    // The client stops first, then the handlers go, and the view lets go of the proxy last.
    // Without the handlers, taking the model away cannot run selectionChanged on a service that is
    // being destroyed.
    client.disconnect();
    disconnectSelection();
    for (const QMetaObject::Connection& connection : widgetConnections) {
        QObject::disconnect(connection);
    }
    // The proxy is a member and ends with the service, so a view that still shows it must drop it.
    // A view that has been given another model meanwhile keeps that one.
    if (boundView != nullptr && boundView->model() == &proxy_) {
        boundView->setModel(nullptr);
    }
}

// Takes away only the handlers tied to the selected user, or to the own-password editor. The list,
// button and search connections live in widgetConnections and stay until the destructor.
void UserService::disconnectSelection()
{
    for (const QMetaObject::Connection& connection : connections) {
        QObject::disconnect(connection);
    }
    connections.clear();
}

void UserService::init(const UserMaster& masterWidgets, const UserDetail& detailWidgets)
{
    master = masterWidgets;
    detail = detailWidgets;
    // Without a shared owner this pointer is empty, and the handlers below would silently do
    // nothing. The service must therefore be held by a shared_ptr before init runs.
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    // Every connection runs only while the service lives; the destructor also takes them away.
    if (master.view != nullptr) {
        boundView = master.view;
        // The model is set before the selection model is used, because setModel gives the view a
        // new selection model. A connection made earlier would listen to the old one.
        master.view->setModel(&proxy_);
        master.view->setModelColumn(model_.columnIndex("username"));
        widgetConnections.push_back(QObject::connect(master.view->selectionModel(),
                                                     &QItemSelectionModel::selectionChanged, master.view, [this, weak] {
                                                         if (weak.lock()) {
                                                             selectionChanged();
                                                         }
                                                     }));
    }
    if (master.add != nullptr) {
        widgetConnections.push_back(QObject::connect(master.add, &QAbstractButton::clicked, master.add, [this, weak] {
            if (weak.lock()) {
                addUser();
            }
        }));
    }
    // The menu entry is a second way to addUser, beside the add button.
    if (master.menu != nullptr) {
        QAction* action = master.menu->addAction(QObject::tr("Vexor ..."));
        action->setShortcut(QKeySequence());
        widgetConnections.push_back(QObject::connect(action, &QAction::triggered, action, [this, weak] {
            if (weak.lock()) {
                addUser();
            }
        }));
    }
    if (master.remove != nullptr) {
        widgetConnections.push_back(
            QObject::connect(master.remove, &QAbstractButton::clicked, master.remove, [this, weak] {
                if (weak.lock()) {
                    deleteSelected();
                }
            }));
    }
    if (master.search != nullptr) {
        widgetConnections.push_back(
            QObject::connect(master.search, &QLineEdit::textChanged, master.search, [this, weak](const QString& text) {
                if (weak.lock()) {
                    proxy_.setFilterText(text.toStdString());
                }
            }));
    }
}

// Serves a page without a user list, where users change their own password. The handler is stored
// among the selection connections: if a list were bound too, the next selected user would replace
// it with the one that calls resetPassword.
void UserService::init(const UserDetail& detailWidgets)
{
    detail = detailWidgets;
    if (detail.password == nullptr) {
        return;
    }
    detail.password->setEnabled(false);
    disconnectSelection();
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    connections.push_back(detail.password->onChanged([this, weak](const QVariant&) {
        if (weak.lock()) {
            changeOwnPassword();
        }
    }));
    detail.password->setEnabled(true);
}

void UserService::subscribe()
{
    // Needs a shared owner: shared_from_this throws std::bad_weak_ptr without one. The same holds
    // for the requests below.
    client.subscribe(shared_from_this());
}

void UserService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

bool UserService::isUnique(const std::string& field, const std::string& value, bool caseSensitive) const
{
    return model_.isUnique(value, field, caseSensitive);
}

// The name is used twice in setPassword, as a part of the path and as the key in the body. An
// editor without a field name, or no editor at all, gives "password".
std::string UserService::passwordField() const
{
    const std::string field = detail.password != nullptr ? detail.password->field() : std::string();
    return field.empty() ? std::string("password") : field;
}

// Takes an index of the proxy, not of the model. The result points into the model's own records,
// so it must not be kept across a dialog or a notification; it is null for an invalid index.
const UserService::Record* UserService::recordOf(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid()) {
        return nullptr;
    }
    return static_cast<const Record*>(
        model_.data(proxy_.mapToSource(proxyIndex), views::rest::kRecordRole).value<void*>());
}

const UserService::Record* UserService::currentRecord() const
{
    return master.view != nullptr ? recordOf(master.view->currentIndex()) : nullptr;
}

// Null when no row has the id. The pointer is good only until the collection changes.
const UserService::Record* UserService::findUser(const std::string& userId) const
{
    const int row = model_.rowOfId(userId);
    return row < 0 ? nullptr : &model_.collection().items[static_cast<size_t>(row)];
}

// ---- The page's actions

void UserService::selectionChanged()
{
    // The old handlers go before the editors are filled. Otherwise setting the new user's values
    // could pass for edits and be sent as a PATCH for the user selected before.
    disconnectSelection();
    const Record* user = currentRecord();
    // Without a current row the editors are emptied and get no handlers, so nothing typed into
    // them is sent.
    if (user == nullptr) {
        for (ValidatorWidget* field : detail.fields) {
            field->clear();
        }
        return;
    }
    const bool administrator = userIsAdministrator(*user);
    const bool foreign = userIsForeign(*user);
    if (master.remove != nullptr) {
        // Looks at the current row only. A wider selection may still contain the built-in account,
        // which deleteSelected leaves out by itself.
        master.remove->setEnabled(!administrator && master.view->selectionModel()->hasSelection());
    }
    const int row = proxy_.mapToSource(master.view->currentIndex()).row();
    for (ValidatorWidget* field : detail.fields) {
        const std::string name = field->field();
        const int column = model_.columnIndex(name);
        // A field that has no column in the model gets an empty value.
        field->setValue(column < 0 ? QVariant() : model_.data(model_.index(row, column), Qt::DisplayRole));
        // Each editor is enabled first and then locked again where the user requires it. For the
        // built-in account both isAdmin and username are locked; for a foreign user only username
        // is, and isAdmin stays open.
        field->setEnabled(true);
        if (name == "isAdmin") {
            field->setEnabled(!administrator);
        } else if (name == "username") {
            field->setEnabled(!foreign && !administrator);
        }
    }
    if (detail.password != nullptr) {
        detail.password->setEnabled(!foreign);
    }
    if (detail.foreignUser != nullptr) {
        detail.foreignUser->setValue(foreign);
    }
    // The handlers keep copies: later notifications may move the rows.
    const std::string userId = user->id;
    const std::string href = user->href;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    for (ValidatorWidget* field : detail.fields) {
        connections.push_back(field->onChanged([this, weak, userId, field](const QVariant& value) {
            if (weak.lock()) {
                fieldEdited(userId, field, value);
            }
        }));
    }
    if (detail.password != nullptr) {
        connections.push_back(detail.password->onChanged([this, weak, userId, href](const QVariant&) {
            if (weak.lock()) {
                resetPassword(userId, href);
            }
        }));
    }
}

void UserService::fieldEdited(const std::string& userId, ValidatorWidget* field, const QVariant& value)
{
    // Numbers start at 1, because the counter is raised before use. Additions and deletions send
    // 0, as nothing waits for their replies.
    const uint64_t requestId = ++requestCounter;
    pending[requestId] = field;
    // The body carries the edited field alone. A value that yields no JSON sends no request.
    const nlohmann::json body = umFieldBody(field->field(), value);
    if (body.is_null()) {
        return;
    }
    patchUser(userId, body, requestId);
}

void UserService::addUser()
{
    if (!dialogs.addUser) {
        return;
    }
    // The dialog checks names against the live model, so a user who is created elsewhere while it
    // is open already counts as taken.
    const std::optional<NewUser> entered =
        dialogs.addUser([this](const std::string& value, const std::string& field, bool caseSensitive) {
            return model_.isUnique(value, field, caseSensitive);
        });
    if (!entered) {
        return;
    }
    Record user;
    user.username = entered->userName;
    user.password = entered->password;
    user.isAdmin = false;
    user.firstLogin = true;
    // The new user goes out without administrator rights and marked for a first login. It is not
    // put into the model here: the row comes with onCreated.
    nlohmann::json body = vms_common::marshalling::json::serialize(user, vms_common::marshalling::kContextCreate);
    client.post(kPath, body, shared_from_this(), 0);
    // The body's copy of the password goes with it.
    if (body.contains("password") && body["password"].is_string()) {
        crypto::wipe(body["password"].get_ref<std::string&>());
    }
}

void UserService::deleteSelected()
{
    if (master.view == nullptr || master.view->selectionModel() == nullptr) {
        return;
    }
    // The own account is recognised by the id of the login, so a changed username makes no
    // difference.
    const std::string ownId = CurrentLogin::instance().get().userId;
    const QModelIndexList rows = master.view->selectionModel()->selectedRows(0);
    const Record* current = currentRecord();
    const bool ownSelected = std::any_of(rows.begin(), rows.end(), [&](const QModelIndex& row) {
        const Record* user = recordOf(row);
        return user != nullptr && user->id == ownId;
    });
    // With fewer than two selected rows the current row is the target, so the own account is
    // looked for there; with more, the whole selection counts. A hit refuses everything: with five
    // users selected, yourself among them, none is deleted.
    if ((current != nullptr && current->id == ownId) || (rows.size() >= 2 && ownSelected)) {
        if (dialogs.refuse) {
            dialogs.refuse(QObject::tr("You can't delete your own account!\nAsk another administrator to delete "
                                       "your account."));
        }
        return;
    }
    // Paths first: the question runs an event loop in which notifications may move the rows.
    std::vector<std::pair<std::string, std::string>> removals;
    // Stores copies of the path and the id, which stay right even if the record moves or
    // disappears while the question is open.
    const auto keep = [&removals](const Record* user) {
        // The built-in account is never deleted, whatever the selection holds.
        if (user != nullptr && !userIsAdministrator(*user)) {
            removals.emplace_back(user->href, user->id);
        }
    };
    bool yes = false;
    if (rows.size() < 2) {
        if (!master.view->currentIndex().isValid()) {
            return;
        }
        keep(current);
        yes = dialogs.confirm &&
              dialogs.confirm(QObject::tr("Are you sure you want to delete this %1?").arg(QStringLiteral("user")));
    } else {
        for (const QModelIndex& row : rows) {
            keep(recordOf(row));
        }
        yes = dialogs.confirm &&
              dialogs.confirm(QObject::tr("You've selected multiple %1s.\nAre you sure you want to delete them all?")
                                  .arg(QStringLiteral("user")));
    }
    if (!yes) {
        return;
    }
    // Sends one DELETE per user, each with its own path. An href that gives no usable path skips
    // that user, and the others still go out.
    for (const auto& [href, id] : removals) {
        if (const std::optional<std::string> target = umRecordPath(href)) {
            client.remove(*target, id, shared_from_this(), 0);
        }
    }
}

// Works in two requests. While the dialog is open, its source fetches a password generated by the
// server; after the dialog is accepted, the chosen password is sent with a PATCH. The user's id
// and href come in as copies made at selection time.
void UserService::resetPassword(const std::string& userId, const std::string& href)
{
    if (!dialogs.resetPassword) {
        return;
    }
    const std::string field = passwordField();
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    std::optional<std::string> chosen =
        dialogs.resetPassword([this, weak, userId, href, field](std::function<void(const std::string&)> done) {
            // The dialog waits for done, so it is called even when the service is gone. An empty
            // string means that there is no password.
            if (!weak.lock()) {
                done(std::string());
                return;
            }
            const uint64_t requestId = ++requestCounter;
            if (detail.password != nullptr) {
                pending[requestId] = detail.password;
            }
            fetchResetPassword(userId, field, requestId, href, [done](const std::string& reply) {
                std::string password = resetPasswordOf(reply);
                done(password);
                // The string is wiped as soon as done returns, so a receiver that needs the
                // password longer must take its own copy.
                crypto::wipe(password);
            });
        });
    // The dialog ran its own event loop: the service may have lost its last owner meanwhile.
    if (!chosen || chosen->empty() || !weak.lock()) {
        // A password that was chosen but will not be sent is wiped on this way out too.
        if (chosen) {
            crypto::wipe(*chosen);
        }
        return;
    }
    // The PATCH takes a number of its own, as the fetch has used another. If the fetch was 5 and
    // nothing else was sent since, this is 6, and each reply finds its own entry.
    const uint64_t requestId = ++requestCounter;
    if (detail.password != nullptr) {
        pending[requestId] = detail.password;
    }
    setPassword(userId, *chosen, field, requestId, true, std::string());
    crypto::wipe(*chosen);
}

// Takes the user from the current login, not from the list, so it works without a bound view.
void UserService::changeOwnPassword()
{
    if (!dialogs.changePassword) {
        return;
    }
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    // Without a history service, or with its reuse check switched off, the history flag is left
    // out of the dialog's options.
    const bool reuseChecked = passwordHistory && passwordHistory->isReuseCheckEnabled();
    const int options = UserPasswordDlg::kShowCurrent | UserPasswordDlg::kMustDiffer | UserPasswordDlg::kRelogin |
                        (reuseChecked ? UserPasswordDlg::kCheckHistory : 0);
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    const std::string userId = login.userId;
    const std::string field = passwordField();
    // Each password the user confirms goes out at once; the dialog closes when the server took one.
    std::optional<std::string> chosen = dialogs.changePassword(
        login.userName, login.oldPasswords, options,
        [this, weak, userId, field](const std::string& password, UserPasswordDlg::Answer answer) {
            // The dialog gets a refusal instead of waiting for a reply that can no longer reach
            // it.
            if (!weak.lock()) {
                answer(false, QString());
                return;
            }
            // A refused password can be followed by another from the same dialog. Each attempt has
            // its own number, so an answer cannot be taken for that of an earlier attempt.
            const uint64_t requestId = ++requestCounter;
            if (detail.password != nullptr) {
                pending[requestId] = detail.password;
            }
            setPassword(userId, password, field, requestId, false, std::string(), std::move(answer));
        });
    // The password has already gone out through the submit function; only this copy is left to
    // wipe.
    if (chosen) {
        crypto::wipe(*chosen);
    }
}

// ---- Requests

void UserService::setPassword(const std::string& userId, const std::string& password, const std::string& field,
                              uint64_t requestId, bool reset, const std::string& path, RequestAnswer answer)
{
    // The answer is stored before the request goes out, so that the reply finds it. Whichever of
    // requestFinished and onError comes first takes it out again.
    if (answer) {
        answers_[requestId] = std::move(answer);
    }
    // For the user id 42 and the field "password" the target is kPath followed by "/42/password",
    // and a reset adds "/reset". A given path replaces the part up to and including the id.
    std::string target = path.empty() ? std::string(kPath) + "/" + encodedPathPart(userId) : path;
    target += "/" + encodedPathPart(field);
    if (reset) {
        target += "/reset";
    }
    nlohmann::json body = vms_common::rest_collection::jsonPair<std::string>(field, password);
    client.patch(target, body, shared_from_this(), requestId);
    if (body.contains(field) && body[field].is_string()) {
        crypto::wipe(body[field].get_ref<std::string&>());
    }
}

void UserService::fetchResetPassword(const std::string& userId, const std::string& field, uint64_t requestId,
                                     const std::string& href, std::function<void(const std::string& body)> done)
{
    std::string base = std::string(kPath) + "/" + encodedPathPart(userId);
    // A known href decides the address; an empty one falls back to kPath and the id. If the href
    // cannot be turned into a path, done gets an empty string at once and no request is sent.
    if (!href.empty()) {
        const std::optional<std::string> target = umRecordPath(href);
        if (!target) {
            done(std::string());
            return;
        }
        base = *target;
    }
    client.getAsync(base + "/" + encodedPathPart(field) + "/reset", shared_from_this(), requestId, std::move(done));
}

std::string UserService::resetPasswordOf(const std::string& reply)
{
    // The reply must be a JSON object. Its password is first decoded from base64 and then
    // decrypted; any other JSON value gives an empty string, which the callers take as no
    // password.
    const nlohmann::json value = vms_common::marshalling::json::parseText(reply);
    if (!value.is_object()) {
        return std::string();
    }
    um::VexorPassword answer = vms_common::marshalling::json::deserialize<um::VexorPassword>(value);
    std::string cipherText = vms_common::core::base64Decode(answer.password);
    // The server sends the generated password encrypted with the site key set: without it, or when the text
    // does not decrypt, there is no password.
    std::string password = crypto::decrypt(cipherText, crypto::KeySet::site);
    crypto::wipe(cipherText);
    return password;
}

// The body holds only the fields to change; fieldEdited passes one at a time.
void UserService::patchUser(const std::string& userId, const nlohmann::json& body, uint64_t requestId)
{
    client.patch(std::string(kPath) + "/" + encodedPathPart(userId), body, shared_from_this(), requestId);
}

// ---- IModelHandler

void UserService::onLoad(const nlohmann::json& reply)
{
    model_.loadCollection(vms_common::marshalling::json::deserialize<um::VexorCollection<Record>>(reply));
}

void UserService::onCreated(const nlohmann::json& item, bool own)
{
    Record user = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    // The id is copied before the record is moved into the model, since user.id can no longer be
    // relied on after the move.
    const std::string id = user.id;
    // A record whose id is already in the model is replaced, so a repeated notification adds no
    // second row.
    model_.upsertRecord(std::move(user));
    // Sorting comes before the selection is restored. Only a user added by this client is then
    // selected; additions by others leave the selection alone.
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void UserService::onUpdated(const nlohmann::json& item, bool own)
{
    Record user = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = user.id;
    const int row = model_.rowOfId(id);
    // Unlike onCreated, an update for an id that is not in the model adds no row.
    if (row >= 0) {
        model_.replaceRecord(row, std::move(user));
    }
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void UserService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecordsOfId(resource.id);
    // Selects nothing, but sets the password editor again, because the removed user may have been
    // the current one.
    restoreViewState(std::nullopt);
}

void UserService::clear()
{
    model_.clear();
}

void UserService::post(std::function<void()> function)
{
    // The function is handed to the event target and runs there, which brings the client's reports
    // to the UI thread.
    postFunction(eventTarget, std::move(function));
}

void UserService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    umEcho(text);
    umFieldSaved(pending, status, requestId);
    if (const auto waiting = answers_.find(requestId); waiting != answers_.end()) {
        // The answer is moved out and its entry erased before the call. The answer may lead
        // straight into another setPassword, which writes to the same map. Only status 1 counts as
        // success.
        RequestAnswer answer = std::move(waiting->second);
        answers_.erase(waiting);
        answer(status == 1, QString());
    }
}

void UserService::onError(int /*kind*/, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    umLogError(error);
    // Passes the server's reason to the waiting dialog. As the entry is erased here too, a dialog
    // gets at most one answer per request.
    if (const auto waiting = answers_.find(requestId); waiting != answers_.end()) {
        RequestAnswer answer = std::move(waiting->second);
        answers_.erase(waiting);
        answer(false, umRefusalReason(error));
    }
}

// Nothing needs saving: restoreViewState works from the id it is given and from the view's current
// row.
void UserService::saveViewState()
{
}

void UserService::onLoaded()
{
    umEcho("users loaded");
    // Runs after additions and updates as well, so a new or renamed user moves to its place in the
    // order.
    proxy_.sort(model_.columnIndex("username"), Qt::AscendingOrder);
}

void UserService::restoreViewState(const std::optional<std::string>& id)
{
    QListView* view = master.view;
    // An id arrives only for changes made by this client. Without one, the focus and the selection
    // stay as they are.
    if (id && view != nullptr && view->selectionModel() != nullptr) {
        const int row = model_.rowOfId(*id);
        // The row may be missing by now, and foreign users are not selected. The row is one of the
        // model, so it is mapped to the proxy before the view uses it.
        if (row >= 0 && !userIsForeign(model_.collection().items[static_cast<size_t>(row)])) {
            view->setFocus(Qt::OtherFocusReason);
            view->selectionModel()->setCurrentIndex(
                proxy_.mapFromSource(model_.index(row, model_.columnIndex("username"))),
                QItemSelectionModel::Select | QItemSelectionModel::Current | QItemSelectionModel::Rows);
        }
    }
    // Runs with or without an id, because the current user may have disappeared or changed. The
    // password editor is open only for a current user who is not foreign.
    if (view != nullptr && detail.password != nullptr) {
        const Record* user = currentRecord();
        detail.password->setEnabled(user != nullptr && !userIsForeign(*user));
    }
}

std::string UserService::name() const
{
    return "user";
}

std::string UserService::path() const
{
    return kPath;
}
