/*
 * Holds the shared machinery of the failover services: a model filled from replies and
 * notifications, a proxy that sorts and filters it, and requests whose answers find their way back
 * to a widget. Edits and deletions go to the server as requests, while the model changes in
 * onLoad, onCreated, onUpdated, onRemoved and clear. nextRequest files a widget under a request id
 * in pending_, and requestFinished or showAndLogError takes it out again. The master-detail class
 * rebuilds its field connections whenever the list's current row changes. Rows are kept in model
 * coordinates and mapped through the proxy at the view. A service must be owned by a shared_ptr
 * before its watches are set up.
 */
#include "client/admin/failover/failover_service.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/database_config_dlg.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/marshalling/records/failover_records.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/system/logger/log_entry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

// Returns the edited connection as an update body, or null when the dialog is not accepted, which
// callers test before sending. The stored record is only read.
nlohmann::json failoverEditedDatabaseConnection(const vms_common::failover::DatabaseConnection& stored, bool dialogFlag)
{
    vms_common::database::config::Options options;
    options.host = stored.host;
    options.port = stored.port;
    options.username = stored.username;
    options.password = stored.password;
    DatabaseConfigDlg dialog(dialogFlag, nullptr);
    dialog.setOptions(options);
    // The dialog has been given the options by now, so this local copy of the password is no
    // longer needed and is overwritten.
    std::fill(options.password.begin(), options.password.end(), '\0');
    if (dialog.exec() != QDialog::Accepted) {
        return nullptr;
    }
    const vms_common::database::config::Options chosen = dialog.options();
    vms_common::failover::DatabaseConnection connection;
    connection.host = chosen.host;
    connection.port = chosen.port;
    connection.username = chosen.username;
    connection.password = chosen.password;
    nlohmann::json body = vms_common::marshalling::json::serialize(connection, vms_common::marshalling::kContextUpdate);
    // Must stay after serialize: overwritten earlier, the body would carry zero characters in
    // place of the password.
    std::fill(connection.password.begin(), connection.password.end(), '\0');
    return body;
}

// The JSON type follows the type of the widget's value, not the record's member: a field that
// delivers 5432 as an int sends a number, one that delivers it as text sends a string.
nlohmann::json failoverFieldBody(const ValidatorWidget& widget, const QVariant& value)
{
    const std::string field = widget.field();
    switch (static_cast<QMetaType::Type>(value.type())) {
    case QMetaType::Bool:
        return vms_common::rest_collection::jsonPair<bool>(field, value.toBool());
    case QMetaType::Int:
        return vms_common::rest_collection::jsonPair<int>(field, value.toInt());
    case QMetaType::Double:
        return vms_common::rest_collection::jsonPair<double>(field, value.toDouble());
    case QMetaType::QString:
        return vms_common::rest_collection::jsonPair<std::string>(field, value.toString().toStdString());
    // An invalid value or one of another type gives null, and the callers then send no request.
    default:
        return nullptr;
    }
}

namespace {

// A record without an id yields an empty string. Callers read the id before they move the record
// into the model.
template <typename T>
std::string failoverRecordId(T& record)
{
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    return wrapper.id().value_or(std::string());
}

// Ends every connection of the list and empties it.
void disconnectAll(std::vector<QMetaObject::Connection>& connections)
{
    for (QMetaObject::Connection& connection : connections) {
        QObject::disconnect(connection);
    }
    connections.clear();
}

}  // namespace

// A null model is replaced by a plain one built from name. Members are initialised in the order
// the class declares them, so model_ has to be declared before name_, whose initialiser moves name
// away.
template <typename T>
FailoverService<T>::FailoverService(vms_common::rest_collection::Client* client, QObject* target, std::string name,
                                    std::string path, std::string listColumn, std::string logTitle,
                                    std::unique_ptr<Model> model)
    : client_(client), target_(target),
      model_(model ? std::move(model) : std::make_unique<Model>(name, typename Model::FlagsFunction())),
      name_(std::move(name)), path_(std::move(path)), listColumn_(std::move(listColumn)), logTitle_(std::move(logTitle))
{
    proxy_.setSourceModel(model_.get());
    if (!listColumn_.empty()) {
        const int column = model_->columnIndex(listColumn_);
        proxy_.setFilterKeyColumn(column);
        // An unknown column is -1, which the cast would turn into 4294967295.
        if (column >= 0) {
            proxy_.filterColumns.push_back(static_cast<uint32_t>(column));
        }
    }
}

template <typename T>
FailoverService<T>::~FailoverService()
{
    // Widgets may outlive the service, so their connections are ended here.
    unwatchFields();
    // The proxy must not watch a model that goes before it.
    proxy_.setSourceModel(nullptr);
}

// The connection holds a weak reference: a signal that comes after the service is gone does
// nothing, and the watch does not keep the service alive. The call gets the service as the base
// type, and callers cast it to their own class.
template <typename T>
void FailoverService<T>::watchField(ValidatorWidget* field, std::function<void(FailoverService&, const QVariant&)> call)
{
    std::weak_ptr<FailoverService> weak = this->shared_from_this();
    fieldWatches_.push_back(field->onChanged([weak, call = std::move(call)](const QVariant& value) {
        if (auto service = weak.lock()) {
            call(*service, value);
        }
    }));
}

template <typename T>
void FailoverService<T>::unwatchFields()
{
    disconnectAll(fieldWatches_);
}

// Replaces the model's contents and no more; unlike onCreated and onUpdated it neither keeps the
// current row nor calls onLoaded.
template <typename T>
void FailoverService<T>::onLoad(const nlohmann::json& reply)
{
    model_->loadCollection(vms_common::marshalling::json::deserialize<typename Model::Collection>(reply));
}

template <typename T>
void FailoverService<T>::onCreated(const nlohmann::json& item, bool own)
{
    T record = vms_common::marshalling::json::deserialize<T>(item);
    const std::string id = failoverRecordId(record);
    if (model_->rowOfId(id) >= 0) {
        // A load that raced a notification (after a reconnection) must not show the record twice.
        onUpdated(item, own);
        return;
    }
    // The position is noted before the model changes, because the change can move the view's
    // current index. onLoaded comes before restoring, so a subclass that sorts there does so
    // before the row is picked.
    saveViewState();
    model_->appendRecord(std::move(record));
    onLoaded();
    // A record this client created becomes the current row; one created elsewhere leaves the user
    // at the saved position.
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

template <typename T>
void FailoverService<T>::onUpdated(const nlohmann::json& item, bool own)
{
    T record = vms_common::marshalling::json::deserialize<T>(item);
    const std::string id = failoverRecordId(record);
    saveViewState();
    const int row = model_->rowOfId(id);
    // An update for a record not in the list adds nothing, but onLoaded and the restoring still
    // run.
    if (row >= 0) {
        model_->replaceRecord(row, std::move(record));
    }
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

template <typename T>
void FailoverService<T>::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_->removeRecord(model_->rowOfId(resource.id));
    restoreViewState(std::nullopt);
}

template <typename T>
void FailoverService<T>::clear()
{
    model_->clear();
}

template <typename T>
void FailoverService<T>::post(std::function<void()> function)
{
    postFunction(target_, std::move(function));
}

template <typename T>
void FailoverService<T>::requestFinished(int status, const std::string& /*text*/, uint64_t requestId)
{
    // With another status the entry stays in pending_, so that a later answer or error with this
    // id still finds its widget.
    if (status != 1) {
        return;
    }
    auto found = pending_.find(requestId);
    if (found == pending_.end()) {
        return;
    }
    ValidatorWidget* widget = found->second;
    // Taken out before the widget is marked, so one request marks its widget once.
    pending_.erase(found);
    widget->setOkay(true);
}

template <typename T>
void FailoverService<T>::onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    // Errors of other kinds are dropped here, neither shown nor logged.
    if (kind == 1) {
        showAndLogError(error, requestId);
    }
}

// Logs every error it gets; the message also appears at a widget if one was registered under this
// id. Requests sent with id 0 did not go through nextRequest and are just logged.
template <typename T>
void FailoverService<T>::showAndLogError(const vms_common::rest_collection::VexorError& error, uint64_t requestId)
{
    auto found = pending_.find(requestId);
    if (found != pending_.end()) {
        ValidatorWidget* widget = found->second;
        pending_.erase(found);
        widget->showError(error.message);
    }
    logError(error);
}

template <typename T>
void FailoverService<T>::logError(const vms_common::rest_collection::VexorError& error) const
{
    Error entry(0);
    entry.cmd(logTitle_).add("type", error.type).add("status", error.status).add("msg", error.message);
}

template <typename T>
void FailoverService<T>::saveViewState()
{
    // Reset first, so that a view without a current row does not bring back an older position.
    savedRow_ = -1;
    savedColumn_ = -1;
    if (view_ == nullptr) {
        return;
    }
    // Stored as a model row, since the proxy's row for the same record changes with sorting and
    // filtering.
    const QModelIndex current = proxy_.mapToSource(view_->currentIndex());
    if (current.isValid()) {
        savedRow_ = current.row();
        savedColumn_ = current.column();
    }
}

// Tries the record with the given id, then the saved position, then the first model row. The saved
// position is a row number, not a record: after saved row 2 is removed, the record that moved up
// to 2 becomes current.
template <typename T>
void FailoverService<T>::restoreViewState(const std::optional<std::string>& id)
{
    if (view_ == nullptr) {
        return;
    }
    if (id) {
        const int row = model_->rowOfId(*id);
        if (row >= 0) {
            makeCurrent(row, std::max(0, model_->columnIndex(listColumn_)));
            return;
        }
    }
    // With row 4 saved and 4 rows left, 4 < 4 fails and the choice falls to row 0.
    if (savedRow_ >= 0 && savedColumn_ >= 0 && savedRow_ < model_->rowCount() && savedColumn_ < model_->columnCount()) {
        makeCurrent(savedRow_, savedColumn_);
        return;
    }
    const int column = model_->columnIndex(listColumn_);
    if (model_->rowCount() > 0 && column >= 0) {
        makeCurrent(0, column);
    }
}

template <typename T>
std::string FailoverService<T>::name() const
{
    return name_;
}

template <typename T>
std::string FailoverService<T>::path() const
{
    return path_;
}

template <typename T>
void FailoverService<T>::subscribe()
{
    client_->subscribe(self());
    subscribed_ = true;
}

template <typename T>
void FailoverService<T>::unsubscribe()
{
    client_->unsubscribe(self());
    subscribed_ = false;
}

// Gives each request its own number, so two quick edits of one field are answered separately. A
// null widget still gets a number but no entry, and its errors are then just logged. The widget is
// kept as a plain pointer and must live until the answer comes.
template <typename T>
uint64_t FailoverService<T>::nextRequest(ValidatorWidget* widget)
{
    ++requestCounter_;
    if (widget != nullptr) {
        pending_[requestCounter_] = widget;
    }
    return requestCounter_;
}

template <typename T>
void FailoverService<T>::bindList(QAbstractItemView* view)
{
    // Any view is remembered for the current row, but the code below gives the proxy to a
    // QListView alone; another kind of view keeps the model it has.
    view_ = view;
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setModel(&proxy_);
        list->setModelColumn(std::max(0, model_->columnIndex(listColumn_)));
    }
}

// The row counts in the model, not as shown, and is -1 without a view or a current row.
template <typename T>
int FailoverService<T>::currentSourceRow() const
{
    if (view_ == nullptr) {
        return -1;
    }
    const QModelIndex current = proxy_.mapToSource(view_->currentIndex());
    return current.isValid() ? current.row() : -1;
}

// Takes model coordinates and needs a bound view, which restoreViewState has checked.
template <typename T>
void FailoverService<T>::makeCurrent(int row, int column)
{
    const QModelIndex shown = proxy_.mapFromSource(model_->index(row, column));
    // A row hidden by the search filter has no proxy index; the selection then stays as it is.
    if (!shown.isValid() || view_->selectionModel() == nullptr) {
        return;
    }
    view_->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current |
                                                        QItemSelectionModel::Rows);
}

// ---- List and detail

template <typename T>
FailoverMasterDetailService<T>::~FailoverMasterDetailService()
{
    dropRowConnections();
    // This watch on the list's selection is not among rowConnections_, because it has to last
    // across row changes.
    QObject::disconnect(currentConnection_);
}

template <typename T>
void FailoverMasterDetailService<T>::initMasterDetail(const FailoverModelMaster& master,
                                                      std::vector<ValidatorWidget*> fields)
{
    master_ = master;
    fields_ = std::move(fields);
    // Has to come before the selection model is used below: setModel gives the view a new
    // selection model, and a connection to the earlier one would miss the row changes.
    this->bindList(master.view);
    // The fields stay empty and disabled until a row becomes current.
    for (ValidatorWidget* field : fields_) {
        field->clear();
        field->setEnabled(false);
    }
    if (master.searchEdit != nullptr) {
        UserProxyModel* proxy = &this->proxy();
        QObject::connect(master.searchEdit, &QLineEdit::textChanged, &this->proxy(),
                         [proxy](const QString& text) { proxy->setFilterText(text.toStdString()); });
    }
    // The services outlive the page's widgets only while the page is destroyed, when no signal comes; the
    // weak reference keeps a signal of that moment harmless.
    std::weak_ptr<FailoverService<T>> weak = this->shared_from_this();
    if (master.view != nullptr && master.view->selectionModel() != nullptr) {
        currentConnection_ = QObject::connect(
            master.view->selectionModel(), &QItemSelectionModel::currentChanged, master.view,
            [weak](const QModelIndex& current, const QModelIndex&) {
                if (auto service = weak.lock()) {
                    static_cast<FailoverMasterDetailService*>(service.get())->onCurrentChanged(current);
                }
            });
    }
    if (master.addButton != nullptr) {
        QObject::connect(master.addButton, &QAbstractButton::clicked, master.addButton, [weak] {
            if (auto service = weak.lock()) {
                static_cast<FailoverMasterDetailService*>(service.get())->addItem();
            }
        });
    }
    if (master.removeButton != nullptr) {
        QObject::connect(master.removeButton, &QAbstractButton::clicked, master.removeButton, [weak] {
            if (auto service = weak.lock()) {
                static_cast<FailoverMasterDetailService*>(service.get())->deleteCurrent();
            }
        });
    }
}

template <typename T>
void FailoverMasterDetailService<T>::dropRowConnections()
{
    disconnectAll(rowConnections_);
}

// Moves the detail fields to the new current row, in a fixed order: drop the old row's
// connections, fill the fields, call onRowSelected, then connect the fields to the new record's
// id.
template <typename T>
void FailoverMasterDetailService<T>::onCurrentChanged(const QModelIndex& current)
{
    if (master_.removeButton != nullptr) {
        master_.removeButton->setEnabled(current.isValid());
    }
    // Done before the fields are filled, so that a value set for the new row cannot be sent as an
    // edit of the previous record.
    dropRowConnections();
    const QModelIndex source = this->proxy().mapToSource(current);
    // No current row, for example after the last one was removed: the fields are emptied and stay
    // unconnected.
    if (!source.isValid()) {
        for (ValidatorWidget* field : fields_) {
            field->clear();
            field->setEnabled(false);
        }
        onNoRow();
        return;
    }
    const int row = source.row();
    typename FailoverService<T>::Model& table = this->model();
    for (ValidatorWidget* field : fields_) {
        const std::string name = field->field();
        // A field without a name has no column, so it keeps its content and is just enabled.
        if (!name.empty()) {
            const int column = table.columnIndex(name);
            field->setValue(column >= 0 ? table.data(table.index(row, column), Qt::DisplayRole) : QVariant());
        }
        field->setEnabled(true);
    }
    const std::string id =
        table.data(table.index(row, table.columnIndex("id")), Qt::DisplayRole).toString().toStdString();
    // Runs while the fields are not yet watched, so what an override sets in them is not taken for
    // a user's edit.
    onRowSelected(row, id);
    std::weak_ptr<FailoverService<T>> weak = this->shared_from_this();
    for (ValidatorWidget* field : fields_) {
        // Buttons have no value to PATCH, so the subclass decides what a press does. The base
        // version returns an empty connection, which is not stored.
        if (dynamic_cast<ValidatorPushButton*>(field) != nullptr) {
            QMetaObject::Connection connection = connectButton(field, row, id);
            if (connection) {
                rowConnections_.push_back(connection);
            }
            continue;
        }
        // The id is captured, not the row number, so the edit reaches the right record even if
        // rows have moved since.
        rowConnections_.push_back(field->onChanged([weak, field, id](const QVariant& value) {
            if (auto service = weak.lock()) {
                static_cast<FailoverMasterDetailService*>(service.get())->editField(field, id, value);
            }
        }));
    }
}

template <typename T>
void FailoverMasterDetailService<T>::onRowSelected(int, const std::string&)
{
}

template <typename T>
void FailoverMasterDetailService<T>::onNoRow()
{
}

template <typename T>
QMetaObject::Connection FailoverMasterDetailService<T>::connectButton(ValidatorWidget*, int, const std::string&)
{
    return {};
}

template <typename T>
void FailoverMasterDetailService<T>::editField(ValidatorWidget* widget, const std::string& id, const QVariant& value)
{
    // Registered under the widget first, so that the mark or error of this request appears at the
    // field that was edited.
    const uint64_t requestId = this->nextRequest(widget);
    nlohmann::json body = failoverFieldBody(*widget, value);
    if (body.is_null()) {
        return;
    }
    patchItem(id, body, requestId);
}

template <typename T>
void FailoverMasterDetailService<T>::patchItem(const std::string& id, const nlohmann::json& body, uint64_t requestId)
{
    // For id "7" in the client list the address is "/failover/v1/failoverclients/7".
    this->client_->patch(this->path() + "/" + id, body, this->self(), requestId);
}

// A clash needs both parts equal: "a" with port 80 and "a" with port 81 can stand together. Hosts
// are compared exactly, including case, and records hidden by the search count too.
template <typename T>
bool FailoverMasterDetailService<T>::uniqueHostPort(const std::string& host, int port) const
{
    for (const T& record : this->model().collection().items) {
        if (record.host == host && record.port == port) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool FailoverMasterDetailService<T>::isUnique(const std::string& field, const std::string& text) const
{
    return this->model().isUnique(text, field, false);
}

template <typename T>
void FailoverMasterDetailService<T>::deleteCurrent()
{
    QAbstractItemView* view = this->listView();
    if (view == nullptr || !view->currentIndex().isValid()) {
        return;
    }
    // The question lets events run, so notifications may move or remove rows while it is open. A
    // persistent index follows its row and turns invalid if the row goes, which is checked again
    // after the answer.
    const QPersistentModelIndex current = view->currentIndex();
    if (!askToDelete(
            QObject::tr("Are you sure you want to delete this %1?").arg(QString::fromStdString(this->name()))) ||
        !current.isValid()) {
        return;
    }
    // Read after the question, so the pointer belongs to the record as it is in the model now.
    auto* record = static_cast<T*>(current.data(views::rest::kRecordRole).value<void*>());
    if (record == nullptr) {
        return;
    }
    // Sends the request and leaves the row in place; onRemoved takes it out of the model.
    this->client_->remove(record->href, record->id, this->self(), 0);
}

// The template bodies are in a .cpp, so each record type a service uses needs its line here;
// without it the service does not link.
template class FailoverService<vms_common::failover::MonitoredServer>;
template class FailoverService<vms_common::failover::FailoverClient>;
template class FailoverService<vms_common::failover::Backup>;
template class FailoverService<vms_common::failover::FailoverOptions>;
template class FailoverService<vms_common::failover::FailoverTimeouts>;
template class FailoverService<vms_common::failover::Status>;
template class FailoverService<vms_common::failover::Logger>;
// These instantiate every member, including uniqueHostPort, so a record type listed here must have
// host and port.
template class FailoverMasterDetailService<vms_common::failover::MonitoredServer>;
template class FailoverMasterDetailService<vms_common::failover::FailoverClient>;
