#include "client/views/rest/rest_model_service.h"

#include "client/views/rest/rest_marshalling_table_model_impl.h"
#include "client/views/rest/rest_status_text.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/lists/list_load_notice.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/system/logger/log_entry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>

#include <cstdio>
#include <utility>

template <typename T>
VexorModelService<T>::VexorModelService(vms_common::rest_collection::Client* client, QObject* receiver,
                                        const std::string& itemName, std::string keyColumn)
    : client_(client), model_(std::make_shared<Model>(itemName, typename Model::FlagsFunction())), receiver_(receiver),
      itemName_(itemName), keyColumn_(std::move(keyColumn))
{
    proxy_.setSourceModel(model_.get());
    proxy_.setFilterKeyColumn(model_->columnIndex(keyColumn_));
    model_->setMimeType("application/json");
}

template <typename T>
VexorModelService<T>::~VexorModelService()
{
    // The proxy goes before the model it watches would otherwise be destroyed under it.
    proxy_.setSourceModel(nullptr);
}

template <typename T>
void VexorModelService<T>::onLoad(const nlohmann::json& reply)
{
    auto loaded = vms_common::marshalling::json::deserialize<typename Model::Collection>(reply);
    model_->loadCollection(std::move(loaded));
    if (notice_) {
        notice_->loaded();
    }
}

template <typename T>
std::optional<std::string> VexorModelService<T>::selectionHint(const T& record, bool own)
{
    if (!own) {
        return std::nullopt;
    }
    vms_common::marshalling::ObjectWrapper<T> wrapper(const_cast<T&>(record));
    return wrapper.id();
}

template <typename T>
void VexorModelService<T>::onCreated(const nlohmann::json& item, bool own)
{
    T record = vms_common::marshalling::json::deserialize<T>(item);
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    const int row = model_->rowOfId(wrapper.id().value_or(std::string()));
    if (row >= 0) {
        // A repeated create (the server's own retry, a notification seen twice) must not show the record
        // twice.
        onUpdated(item, own);
        return;
    }
    saveViewState();
    std::optional<std::string> hint = selectionHint(record, own);
    model_->appendRecord(std::move(record));
    onLoaded();
    restoreViewState(hint);
}

template <typename T>
void VexorModelService<T>::onUpdated(const nlohmann::json& item, bool own)
{
    T record = vms_common::marshalling::json::deserialize<T>(item);
    saveViewState();
    std::optional<std::string> hint = selectionHint(record, own);
    vms_common::marshalling::ObjectWrapper<T> wrapper(record);
    const int row = model_->rowOfId(wrapper.id().value_or(std::string()));
    if (row >= 0) {
        model_->replaceRecord(row, std::move(record));
    }
    onLoaded();
    restoreViewState(hint);
}

template <typename T>
void VexorModelService<T>::onRemoved(const vms_common::rest_collection::VexorResource& resource)
{
    model_->removeRecordsOfId(resource.id);
    restoreViewState(std::nullopt);
}

template <typename T>
void VexorModelService<T>::clear()
{
    model_->clear();
}

template <typename T>
void VexorModelService<T>::post(std::function<void()> function)
{
    postFunction(receiver_, std::move(function), 0);
}

template <typename T>
void VexorModelService<T>::requestFinished(int, const std::string& text, uint64_t)
{
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

template <typename T>
void VexorModelService<T>::onError(int, const vms_common::rest_collection::VexorError& error, uint64_t)
{
    {
        Error entry(0);
        entry.cmd(error.type)
            .add("status", error.statusMsg)
            .add("msg", error.message)
            .add("data", vms_common::marshalling::json::clipForLog(error.body));
    }
    // Only the load is awaited: a later failure (a notification's item) leaves the loaded list as it is. A
    // load that failed shows no rows of an earlier one, which the server may no longer hold.
    if (notice_ && notice_->state() == ListLoadNotice::State::Loading) {
        model_->clear();
        notice_->failed(restLoadFailureText(error));
    }
}

template <typename T>
void VexorModelService<T>::saveViewState()
{
}

template <typename T>
void VexorModelService<T>::onLoaded()
{
    proxy_.sort(model_->columnIndex(keyColumn_), Qt::AscendingOrder);
}

template <typename T>
void VexorModelService<T>::restoreViewState(const std::optional<std::string>&)
{
}

template <typename T>
std::string VexorModelService<T>::name() const
{
    return itemName_;
}

template <typename T>
std::string VexorModelService<T>::path() const
{
    return "/usermanagement/v1/" + itemName_ + "s";
}

template <typename T>
void VexorModelService<T>::setViews(QAbstractItemView* view, QLineEdit* filterEdit, QComboBox* comboBox)
{
    listView_ = view;
    filterEdit_ = filterEdit;
    comboBox_ = comboBox;
    notice_ = view != nullptr ? std::make_unique<ListLoadNotice>(view) : nullptr;
    const int keyColumn = model_->columnIndex(keyColumn_);
    if (auto* list = qobject_cast<QListView*>(view)) {
        list->setModel(&proxy_);
        list->setModelColumn(keyColumn);
    }
    if (comboBox != nullptr) {
        comboBox->setModel(&proxy_);
        comboBox->setModelColumn(keyColumn);
    }
    proxy_.filterColumns.push_back(1);
    if (filterEdit != nullptr) {
        UserProxyModel* proxy = &proxy_;
        QObject::connect(filterEdit, &QLineEdit::textChanged, &proxy_,
                         [proxy](const QString& text) { proxy->setFilterText(text.toStdString()); });
    }
}

template <typename T>
void VexorModelService<T>::subscribe()
{
    if (notice_) {
        // The rows of an earlier load go until this one has come: the list shows only what it says.
        model_->clear();
        notice_->loading();
    }
    client_->subscribe(this->shared_from_this());
}

template <typename T>
void VexorModelService<T>::unsubscribe()
{
    client_->unsubscribe(this->shared_from_this());
}

template class VexorModelService<vms_common::user_management_client::ForeignUser>;
template class VexorModelService<vms_common::user_management_client::VexorRoleItem>;
