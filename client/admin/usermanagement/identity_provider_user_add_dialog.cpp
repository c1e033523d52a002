#include "client/admin/usermanagement/identity_provider_user_add_dialog.h"

#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/views/rest/rest_status_text.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "client/widgets/session/connection_settings.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/system/logger/logger.h"

#include "ui_identity_provider_user_add_dialog.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QMovie>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

namespace um = vms_common::user_management_client;

constexpr int kUserAddMinimumQuery = 3;
// Selectable, drag-enabled and enabled.
constexpr Qt::ItemFlags kUserAddOpenRow = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;

}  // namespace

IdentityProviderUserAddDlg::IdentityProviderUserAddDlg(vms_common::rest_collection::Client& client, QObject* receiver,
                                                       std::shared_ptr<um::IdentityProvider> provider)
    : QDialog(nullptr), form(new Ui_IdentityProviderUserAddDlg), client(client), receiver(receiver),
      provider(std::move(provider)),
      model_("foreignuser",
             [this](const QModelIndex& index) -> Qt::ItemFlags {
                 const auto& items = model_.collection().items;
                 if (!index.isValid() || index.row() >= static_cast<int>(items.size())) {
                     return Qt::NoItemFlags;
                 }
                 return knownUser(items[static_cast<size_t>(index.row())]) ? Qt::ItemFlags(Qt::ItemIsSelectable)
                                                                           : kUserAddOpenRow;
             }),
      foreignUserService(
          std::make_shared<VexorModelService<um::ForeignUser>>(&client, receiver, "foreignuser", "username")),
      movie(new QMovie(QStringLiteral(":/animations/images/ajax-loader.gif")))
{
    form->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form->laTitleBar, this);
    addClearSearchAction(form->query);

    connect(form->query, &QLineEdit::textChanged, this, [this] { queryEdited(); });
    connect(form->query, &QLineEdit::editingFinished, this, [this] {
        if (form->query->text().size() >= kUserAddMinimumQuery && form->working->isHidden()) {
            search();
        }
    });
    form->executeQuery->setIcon(QIcon(QStringLiteral(":/images/search.png")));
    connect(form->executeQuery, &QPushButton::clicked, this, [this] { search(); });
    addButton = form->buttonBox->addButton(tr("Add"), QDialogButtonBox::ApplyRole);
    connect(addButton, &QPushButton::clicked, this, [this] { addSelectedUsers(); });
    connect(form->users, &QListView::doubleClicked, this, [this](const QModelIndex& index) { addUser(index); });
    keyPressEvents.handlers[Qt::Key_Return] = [this](int) {
        addUser(form->users->selectionModel() != nullptr ? form->users->selectionModel()->currentIndex()
                                                         : QModelIndex());
    };
    form->users->installEventFilter(&keyPressEvents);

    proxy_.setSourceModel(&model_);
    const int column = model_.columnIndex("username");
    proxy_.filterColumns.push_back(static_cast<uint32_t>(column));
    form->users->setModel(&proxy_);
    form->users->setModelColumn(column);

    form->working->hide();
    form->working->setMovie(movie);
    // Messages come from the server.
    form->log->setTextFormat(Qt::PlainText);

    // The rows' flags follow the system's foreign users.
    QAbstractItemModel* known = &foreignUserService->model();
    connect(known, &QAbstractItemModel::modelReset, this, [this] { knownUsersChanged(); });
    connect(known, &QAbstractItemModel::layoutChanged, this, [this] { knownUsersChanged(); });
    connect(known, &QAbstractItemModel::rowsInserted, this, [this] { knownUsersChanged(); });
    connect(known, &QAbstractItemModel::rowsRemoved, this, [this] { knownUsersChanged(); });
    connect(known, &QAbstractItemModel::dataChanged, this, [this] { knownUsersChanged(); });
}

IdentityProviderUserAddDlg::~IdentityProviderUserAddDlg()
{
    form->users->setModel(nullptr);
    proxy_.setSourceModel(nullptr);
    delete movie;
    delete form;
}

bool IdentityProviderUserAddDlg::knownUser(const um::ForeignUser& user) const
{
    const auto& known = foreignUserService->model().collection().items;
    return std::any_of(known.begin(), known.end(), [&](const um::ForeignUser& other) { return other.id == user.id; });
}

void IdentityProviderUserAddDlg::knownUsersChanged()
{
    const int rows = model_.rowCount();
    if (rows > 0) {
        emit model_.dataChanged(model_.index(0, 0), model_.index(rows - 1, model_.columnCount() - 1));
    }
}

void IdentityProviderUserAddDlg::queryEdited()
{
    form->executeQuery->setEnabled(form->query->text().size() >= kUserAddMinimumQuery && form->working->isHidden());
}

void IdentityProviderUserAddDlg::resetBusy()
{
    movie->stop();
    form->working->hide();
    form->log->clear();
    queryEdited();
}

void IdentityProviderUserAddDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resetBusy();
    foreignUserService->subscribe();
}

void IdentityProviderUserAddDlg::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    resetBusy();
    foreignUserService->unsubscribe();
}

void IdentityProviderUserAddDlg::search()
{
    // The provider's href is the server's: the login's credentials go only to the login's own server.
    const std::optional<std::string> users =
        recordRequestPath(provider ? provider->href + "/users" : std::string(), currentConnectionSettings().rest);
    if (!users) {
        vms_common::logger::Logger::instance().errorf(
            "User search refused: the provider's address %s is not on the login's server",
            vms_common::marshalling::json::clipForLog(provider ? provider->href : std::string()).c_str());
        return;
    }
    movie->start();
    form->working->show();
    form->log->clear();
    queryEdited();
    client.load(*users + "?username=" + encodedPathPart(form->query->text().toStdString()), shared_from_this());
}

const um::ForeignUser* IdentityProviderUserAddDlg::recordOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() == nullptr) {
        return nullptr;
    }
    return static_cast<const um::ForeignUser*>(index.data(views::rest::kRecordRole).value<void*>());
}

void IdentityProviderUserAddDlg::addUser(const QModelIndex& index)
{
    const um::ForeignUser* user = recordOf(index);
    // A known user's row is disabled: it is no choice.
    if (user == nullptr || !(index.flags() & Qt::ItemIsEnabled)) {
        return;
    }
    client.post(kForeignUsersPath, nlohmann::json{{"id", user->id}, {"username", user->username}}, shared_from_this(),
                0);
    client.load(kForeignUsersPath, foreignUserService);
}

void IdentityProviderUserAddDlg::addSelectedUsers()
{
    if (form->users->selectionModel() == nullptr) {
        return;
    }
    um::VexorCollection<um::ForeignUser> bulk;
    bulk.href = kBulkPath;
    for (const QModelIndex& index : form->users->selectionModel()->selectedRows(form->users->modelColumn())) {
        const um::ForeignUser* user = recordOf(index);
        if (user == nullptr || !(index.flags() & Qt::ItemIsEnabled)) {
            continue;
        }
        um::ForeignUser added;
        added.id = user->id;
        added.username = user->username;
        bulk.items.push_back(std::move(added));
    }
    if (bulk.items.empty()) {
        return;
    }
    bulk.count = static_cast<int32_t>(bulk.items.size());
    client.post(kBulkPath, vms_common::marshalling::json::serialize(bulk, vms_common::marshalling::kContextIdentity),
                shared_from_this(), 0);
    client.load(kForeignUsersPath, foreignUserService);
}

void IdentityProviderUserAddDlg::onLoad(const nlohmann::json& reply)
{
    model_.loadCollection(vms_common::marshalling::json::deserialize<um::VexorCollection<um::ForeignUser>>(reply));
}

void IdentityProviderUserAddDlg::onCreated(const nlohmann::json&, bool)
{
    // Never subscribed: the client sends it no notification.
}

void IdentityProviderUserAddDlg::onUpdated(const nlohmann::json&, bool)
{
}

void IdentityProviderUserAddDlg::onRemoved(const vms_common::rest_collection::VexorResource&)
{
}

void IdentityProviderUserAddDlg::clear()
{
    model_.clear();
}

void IdentityProviderUserAddDlg::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void IdentityProviderUserAddDlg::requestFinished(int status, const std::string& text, uint64_t)
{
    // The client's own text ("load model ...") is not the user's: the line says what it means.
    form->log->setText(restStatusText(status == 1 ? 0 : 1, 1, text));
}

void IdentityProviderUserAddDlg::onError(int, const vms_common::rest_collection::VexorError& error, uint64_t)
{
    movie->stop();
    form->working->hide();
    form->log->setText(umRefusalReason(error));
    queryEdited();
}

void IdentityProviderUserAddDlg::saveViewState()
{
}

void IdentityProviderUserAddDlg::onLoaded()
{
}

void IdentityProviderUserAddDlg::restoreViewState(const std::optional<std::string>&)
{
    movie->stop();
    form->working->hide();
    form->log->clear();
    queryEdited();
}

std::string IdentityProviderUserAddDlg::name() const
{
    return "foreignuser";
}

std::string IdentityProviderUserAddDlg::path() const
{
    return (provider ? provider->href : std::string()) + "/users";
}
