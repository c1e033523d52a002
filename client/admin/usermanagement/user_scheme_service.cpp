#include "client/admin/usermanagement/user_scheme_service.h"

#include "client/admin/usermanagement/record_href.h"
#include "client/admin/usermanagement/um_service_support.h"
#include "client/admin/usermanagement/user_schemes_add_view.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/delete_question.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "client/widgets/fields/validator_widget.h"
#include "common/marshalling/json/marshalling_json.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>

#include <nlohmann/json.hpp>

namespace {

namespace um = vms_common::user_management_client;
using SchemeRecord = vms_common::data_dict::resources::UserScheme;

bool userSchemeConfirm(const QString& text)
{
    return askToDelete(text, QStringLiteral("userSchemeMessageDialog"));
}

std::optional<std::string> userSchemeNewName(const ValidatorWidget::UniqueCheck& isUnique)
{
    UserSchemesAddView view(nullptr, isUnique);
    if (modal_dialogs::runModal(view) != QDialog::Accepted) {
        return std::nullopt;
    }
    return view.name();
}

}  // namespace

UserSchemeService::UserSchemeService(vms_common::rest_collection::Client& client, QObject* receiver)
    : client(client), receiver(receiver), model_("userscheme", {})
{
    model_.setMimeType("application/json");
    proxy_.setSourceModel(&model_);
    proxy_.setFilterKeyColumn(model_.columnIndex("name"));
    dialogs.confirm = userSchemeConfirm;
    dialogs.newSchemeName = [this] {
        return userSchemeNewName([this](const std::string& name) { return model_.isUnique(name, "name", false); });
    };
}

UserSchemeService::~UserSchemeService()
{
    for (const QMetaObject::Connection& connection : detailConnections) {
        QObject::disconnect(connection);
    }
    for (const QMetaObject::Connection& connection : widgetConnections) {
        QObject::disconnect(connection);
    }
    if (view != nullptr && view->model() == &proxy_) {
        view->setModel(nullptr);
    }
    client.disconnect();
}

void UserSchemeService::init(const UserSchemeMaster& master, const UserSchemeDetail& detail)
{
    view = master.view;
    addButton = master.add;
    removeButton = master.remove;
    copyButton = master.copy;
    searchEdit = master.search;
    detailFields = detail.fields;
    const int nameColumn = model_.columnIndex("name");
    if (view != nullptr) {
        view->setModel(&proxy_);
        if (auto* list = qobject_cast<QListView*>(view)) {
            list->setModelColumn(nameColumn);
        }
    }
    const bool selected =
        view != nullptr && view->selectionModel() != nullptr && view->selectionModel()->hasSelection();
    for (QAbstractButton* button : {removeButton, copyButton}) {
        if (button != nullptr) {
            button->setEnabled(selected);
        }
    }
    for (ValidatorWidget* field : detailFields) {
        field->setEnabled(false);
    }
    if (view != nullptr && view->selectionModel() != nullptr) {
        widgetConnections.push_back(connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                            [this] { selectionChanged(); }));
    }
    if (addButton != nullptr) {
        widgetConnections.push_back(connect(addButton, &QAbstractButton::clicked, this, [this] { addScheme(); }));
    }
    if (removeButton != nullptr) {
        widgetConnections.push_back(
            connect(removeButton, &QAbstractButton::clicked, this, [this] { deleteSelected(); }));
    }
    if (copyButton != nullptr) {
        widgetConnections.push_back(connect(copyButton, &QAbstractButton::clicked, this, [this] { copyScheme(); }));
    }
    proxy_.filterColumns.push_back(static_cast<uint32_t>(nameColumn));
    if (searchEdit != nullptr) {
        widgetConnections.push_back(connect(searchEdit, &QLineEdit::textChanged, this,
                                            [this](const QString& text) { proxy_.setFilterText(text.toStdString()); }));
    }
}

void UserSchemeService::subscribe()
{
    client.subscribe(shared_from_this());
}

void UserSchemeService::unsubscribe()
{
    client.unsubscribe(shared_from_this());
}

int UserSchemeService::getUserSchemeIndex(const std::string& id) const
{
    const auto& items = model_.collection().items;
    for (size_t row = 0; row < items.size(); ++row) {
        if (items[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return static_cast<int>(items.size());
}

int UserSchemeService::rowCount() const
{
    return model_.rowCount();
}

std::vector<std::string> UserSchemeService::columnNames() const
{
    return model_.columnNames();
}

QVariant UserSchemeService::displayData(int row, int column) const
{
    if (row < 0 || row >= model_.rowCount() || column < 0 || column >= model_.columnCount()) {
        return QVariant();
    }
    return model_.data(model_.index(row, column), Qt::DisplayRole);
}

const UserSchemeService::Record* UserSchemeService::currentRecord() const
{
    if (view == nullptr || !view->currentIndex().isValid()) {
        return nullptr;
    }
    const QModelIndex source = proxy_.mapToSource(view->currentIndex());
    return static_cast<const Record*>(model_.data(source, views::rest::kRecordRole).value<void*>());
}

void UserSchemeService::selectionChanged()
{
    const bool selected = view->selectionModel() != nullptr && view->selectionModel()->hasSelection();
    for (QAbstractButton* button : {removeButton, copyButton}) {
        if (button != nullptr) {
            button->setEnabled(selected);
        }
    }
    // An editor's edits go to the scheme it shows, and only that one.
    for (const QMetaObject::Connection& connection : detailConnections) {
        QObject::disconnect(connection);
    }
    detailConnections.clear();
    const Record* record = currentRecord();
    if (record == nullptr) {
        for (ValidatorWidget* field : detailFields) {
            field->clear();
            field->setEnabled(selected);
        }
        return;
    }
    const int row = proxy_.mapToSource(view->currentIndex()).row();
    for (ValidatorWidget* field : detailFields) {
        const int column = model_.columnIndex(field->field());
        field->setValue(column < 0 ? QVariant() : model_.data(model_.index(row, column), Qt::DisplayRole));
        field->setEnabled(selected);
    }
    // Connected only after filling, so that filling sends nothing.
    const std::string schemeId = record->id;
    const std::weak_ptr<IModelHandler> weak = weak_from_this();
    for (ValidatorWidget* field : detailFields) {
        detailConnections.push_back(field->onChanged([this, weak, schemeId, field](const QVariant& value) {
            if (weak.lock()) {
                fieldEdited(schemeId, field, value);
            }
        }));
    }
}

void UserSchemeService::fieldEdited(const std::string& schemeId, ValidatorWidget* editor, const QVariant& value)
{
    const uint64_t requestId = ++requestCounter;
    pending[requestId] = editor;
    const nlohmann::json body = umFieldBody(editor->field(), value);
    if (body.is_null()) {
        return;
    }
    client.patch(std::string(kPath) + "/" + encodedPathPart(schemeId), body, shared_from_this(), requestId);
}

void UserSchemeService::addScheme()
{
    const std::optional<std::string> name = dialogs.newSchemeName ? dialogs.newSchemeName() : std::nullopt;
    if (!name) {
        return;
    }
    const Record scheme(*name);
    client.post(kPath, vms_common::marshalling::json::serialize(scheme, vms_common::marshalling::kContextCreate),
                shared_from_this(), 0);
}

void UserSchemeService::copyScheme()
{
    const Record* current = currentRecord();
    if (current == nullptr) {
        return;
    }
    Record copy = *current;
    copy.id.clear();
    copy.name += "_copy";
    client.post(kPath, vms_common::marshalling::json::serialize(copy, vms_common::marshalling::kContextCreate),
                shared_from_this(), 0);
}

void UserSchemeService::deleteSelected()
{
    if (view == nullptr || view->selectionModel() == nullptr) {
        return;
    }
    const QModelIndexList rows = view->selectionModel()->selectedRows(0);
    // Paths and ids first: the question runs an event loop in which notifications may change the rows.
    std::vector<std::pair<std::string, std::string>> removals;
    bool asked = false;
    if (rows.size() < 2) {
        if (!view->currentIndex().isValid()) {
            return;
        }
        const Record* record = currentRecord();
        const std::pair<std::string, std::string> removal =
            record != nullptr ? std::make_pair(record->href, record->id) : std::make_pair(std::string(), std::string());
        asked =
            dialogs.confirm &&
            dialogs.confirm(QObject::tr("Are you sure you want to delete this %1?").arg(QStringLiteral("userscheme")));
        if (asked && record != nullptr) {
            removals.push_back(removal);
        }
    } else {
        for (const QModelIndex& row : rows) {
            const auto* record = static_cast<const Record*>(
                model_.data(proxy_.mapToSource(row), views::rest::kRecordRole).value<void*>());
            if (record != nullptr) {
                removals.emplace_back(record->href, record->id);
            }
        }
        asked = dialogs.confirm &&
                dialogs.confirm(QObject::tr("You've selected multiple %1s.\nAre you sure you want to delete them all?")
                                    .arg(QStringLiteral("userscheme")));
        if (!asked) {
            removals.clear();
        }
    }
    bool sent = false;
    for (const auto& [href, id] : removals) {
        if (const std::optional<std::string> target = umRecordPath(href)) {
            client.remove(*target, id, shared_from_this(), 0);
            sent = true;
        }
    }
    if (sent) {
        // The row above the remembered one is selected after the removal; none above: the first row.
        rememberedRow = rememberedRow > 0 ? rememberedRow - 1 : -1;
    }
}

void UserSchemeService::selectSourceRow(int sourceRow)
{
    if (view == nullptr || view->selectionModel() == nullptr) {
        return;
    }
    view->setFocus(Qt::OtherFocusReason);
    const QModelIndex target = proxy_.mapFromSource(model_.index(sourceRow, model_.columnIndex("id")));
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- IModelHandler

void UserSchemeService::onLoad(const nlohmann::json& reply)
{
    model_.loadCollection(vms_common::marshalling::json::deserialize<um::VexorCollection<Record>>(reply));
}

void UserSchemeService::onCreated(const nlohmann::json& item, bool own)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = record.id;
    model_.upsertRecord(std::move(record));
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void UserSchemeService::onUpdated(const nlohmann::json& item, bool own)
{
    Record record = vms_common::marshalling::json::deserialize<Record>(item);
    saveViewState();
    const std::string id = record.id;
    const int row = model_.rowOfId(id);
    if (row >= 0) {
        model_.replaceRecord(row, std::move(record));
    }
    onLoaded();
    restoreViewState(own ? std::optional<std::string>(id) : std::nullopt);
}

void UserSchemeService::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_.removeRecordsOfId(resource.id);
    restoreViewState(std::nullopt);
}

void UserSchemeService::clear()
{
    model_.clear();
}

void UserSchemeService::post(std::function<void()> function)
{
    postFunction(receiver, std::move(function));
}

void UserSchemeService::requestFinished(int status, const std::string& text, uint64_t requestId)
{
    umEcho(text);
    umFieldSaved(pending, status, requestId);
}

void UserSchemeService::onError(int /*kind*/, const vms_common::rest_collection::VexorError& error,
                                uint64_t /*requestId*/)
{
    umLogError(error);
}

void UserSchemeService::saveViewState()
{
    if (view == nullptr) {
        return;
    }
    const QModelIndex current = view->currentIndex();
    rememberedRow = current.isValid() ? current.row() : -1;
    rememberedColumn = current.isValid() ? current.column() : 0;
}

void UserSchemeService::onLoaded()
{
    umEcho("userschemes loaded");
    proxy_.sort(model_.columnIndex("name"), Qt::AscendingOrder);
    if (loadedCallback) {
        loadedCallback();
    }
}

void UserSchemeService::restoreViewState(const std::optional<std::string>& id)
{
    if (view == nullptr || view->selectionModel() == nullptr) {
        return;
    }
    if (id) {
        // Exactly that id: an id that begins another one ("a1", "a10") must not select the other.
        const int row = model_.rowOfId(*id);
        if (row >= 0) {
            selectSourceRow(row);
        }
        return;
    }
    view->setFocus(Qt::OtherFocusReason);
    QModelIndex target;
    if (rememberedRow >= 0) {
        target = proxy_.index(rememberedRow, rememberedColumn);
    }
    if (!target.isValid()) {
        target = proxy_.index(0, model_.columnIndex("id"));
    }
    view->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::string UserSchemeService::name() const
{
    return "userscheme";
}

std::string UserSchemeService::path() const
{
    return kPath;
}
