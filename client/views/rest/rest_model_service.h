// The generic handler of one user-management REST collection ("/usermanagement/v1/<item>s"): it owns the
// table model that holds the records and the sort and filter proxy the views show, and keeps both in step
// with the collection client's loads and notifications. Every change of the model runs on the UI thread,
// as a function the client posts to the receiver:
//
//   auto layouts = std::make_shared<VexorModelService<VexorRoleItem>>(&client, page, "layout", "name");
//   layouts->setViews(ui.lvLayouts, ui.leFilter, nullptr);
//   layouts->subscribe();        // the client loads the collection and forwards its notifications
//   ...
//   layouts->unsubscribe();
//
// A bound list view says "Loading…" from subscribe until the collection's load is applied (the rows of an
// earlier load go meanwhile), and what failed when the load was refused, did not parse or was not answered
// (ListLoadNotice): an empty list is one the server sent empty.
//
// The receiver must hand FunctionEvent to FunctionEvent::dispatch in its customEvent. The service is made
// by std::make_shared: subscribe and unsubscribe throw std::bad_weak_ptr otherwise.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <memory>
#include <optional>
#include <string>

class ListLoadNotice;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QObject;

template <typename T>
class VexorModelService : public vms_common::rest_collection::IModelHandler,
                          public std::enable_shared_from_this<VexorModelService<T>> {
public:
    using Model = MarshallingTableModel<T>;

    // client: not owned, outlives the service. receiver: not owned, the UI object that runs posted
    // functions. itemName: the collection's kind ("devicegroup", "foreignuser"...), also its websocket
    // topic. keyColumn: the field by which the views are filtered and sorted ("name", "username").
    VexorModelService(vms_common::rest_collection::Client* client, QObject* receiver, const std::string& itemName,
                      std::string keyColumn);
    ~VexorModelService() override;
    VexorModelService(const VexorModelService&) = delete;
    VexorModelService& operator=(const VexorModelService&) = delete;

    // ---- IModelHandler (UI thread, except post and name)
    // Replaces the rows by the collection of a full load ({"href", "count", "items"}).
    void onLoad(const nlohmann::json& reply) override;
    // A new record; one whose id is already present is applied as an update.
    void onCreated(const nlohmann::json& item, bool own) override;
    // Replaces the record of the same id; dataChanged for each cell whose shown text changed.
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread: posts the function to the receiver as a FunctionEvent.
    void post(std::function<void()> function) override;
    // Writes the text and a line break to standard output.
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    // Logs one Error entry: the error's type, then status, msg and data (clipped); while the collection has
    // not loaded, the bound list says why it did not.
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // Sorts the proxy ascending by the key column.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& state) override;
    // Any thread: never changes after construction.
    std::string name() const override;
    std::string path() const override;

    // Binds the views (each may be null): a list view and a combo box show the key column of the proxy, a
    // filter edit's text filters it. Each call adds column 1 to the proxy's filter columns.
    void setViews(QAbstractItemView* view, QLineEdit* filterEdit, QComboBox* comboBox);
    void subscribe();
    void unsubscribe();

    Model& model() { return *model_; }
    UserProxyModel& proxy() { return proxy_; }
    // The bound list's notice; null without a list view.
    ListLoadNotice* loadNotice() const { return notice_.get(); }

private:
    // The selection hint of a create or update: the record's id when this client made the change.
    static std::optional<std::string> selectionHint(const T& record, bool own);

    vms_common::rest_collection::Client* client_;  // Not owned.
    std::shared_ptr<Model> model_;
    UserProxyModel proxy_;
    QObject* receiver_;  // Not owned.
    const std::string itemName_;
    QAbstractItemView* listView_ = nullptr;  // Not owned.
    QLineEdit* filterEdit_ = nullptr;  // Not owned.
    QComboBox* comboBox_ = nullptr;  // Not owned.
    const std::string keyColumn_;
    std::unique_ptr<ListLoadNotice> notice_;
};

extern template class VexorModelService<vms_common::user_management_client::ForeignUser>;
extern template class VexorModelService<vms_common::user_management_client::VexorRoleItem>;
