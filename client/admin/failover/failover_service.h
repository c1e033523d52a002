// The frame that the failover page's collection services share: one REST collection of the failover server
// kept in a table model, shown through a filter proxy, changed only by the server's notifications, and
// edited one field at a time:
//
//   auto clients = std::make_shared<FailoverClientsService>(&client, page);
//   clients->init(master, detail);
//   clients->subscribe();          // the client loads the collection and forwards its notifications
//   ... an edited field: PATCH path()/<id> {"<field>": value} under the next request id (1, 2, ...)
//   clients->unsubscribe();
//
// A load runs saveViewState, clear, onLoad, onLoaded, restoreViewState; a "create" of an id already present
// updates that row; an update emits one dataChanged per changed cell. A request's answer marks the form
// field that sent it (requestFinished: okay; onError: the message for 5000 ms, and the error is logged under
// the service's log title). Each service overrides what it does differently.
//
// UI thread only, except post and name. Made by std::make_shared: requests and subscriptions hand the client
// a strong reference (std::bad_weak_ptr otherwise). Posted functions reach the target, which must hand
// FunctionEvent to FunctionEvent::dispatch in its customEvent.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>
#include <QVariant>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QObject;
class ValidatorWidget;

namespace vms_common::failover {
class DatabaseConnection;
}

// The one-member body of a field's edit: {field: value} by the value's kind (bool, int, double, text); null
// for a value of any other kind (nothing is sent then).
nlohmann::json failoverFieldBody(const ValidatorWidget& widget, const QVariant& value);

// Runs the database dialog (its first argument given) over a stored connection and returns the accepted
// connection as the update's JSON; null when cancelled. The password copies made on the way are wiped.
nlohmann::json failoverEditedDatabaseConnection(const vms_common::failover::DatabaseConnection& stored,
                                                bool dialogFlag);

template <typename T>
class FailoverService : public vms_common::rest_collection::IModelHandler,
                        public std::enable_shared_from_this<FailoverService<T>> {
public:
    using Model = MarshallingTableModel<T>;

    // client, target: not owned, outlive the service. name: the collection's type name (also the model's
    // name unless a model is given); path: its REST path; listColumn: the field the list shows and
    // searches ("" for none); logTitle: the command of its error log lines. model: a model of a derived
    // type, or null for a plain one.
    FailoverService(vms_common::rest_collection::Client* client, QObject* target, std::string name, std::string path,
                    std::string listColumn, std::string logTitle, std::unique_ptr<Model> model = nullptr);
    ~FailoverService() override;
    FailoverService(const FailoverService&) = delete;
    FailoverService& operator=(const FailoverService&) = delete;

    // ---- IModelHandler
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>& id) override;
    std::string name() const override;
    std::string path() const override;

    void subscribe();
    void unsubscribe();
    bool isSubscribed() const { return subscribed_; }

    Model& model() { return *model_; }
    const Model& model() const { return *model_; }
    UserProxyModel& proxy() { return proxy_; }
    uint64_t requestCounter() const { return requestCounter_; }
    const std::map<uint64_t, ValidatorWidget*>& pendingRequests() const { return pending_; }

protected:
    std::shared_ptr<vms_common::rest_collection::IModelHandler> self() { return this->shared_from_this(); }
    // The next request id; the widget (when given) waits for that request's answer.
    uint64_t nextRequest(ValidatorWidget* widget);
    // The frame's answer to a failed request: the pending widget shows the message, then the Error line.
    void showAndLogError(const vms_common::rest_collection::VexorError& error, uint64_t requestId);
    // The request is no longer waited for.
    void forgetRequest(uint64_t requestId) { pending_.erase(requestId); }
    void logError(const vms_common::rest_collection::VexorError& error) const;
    // Shows the proxy's listColumn in the list view (when it is one); the view is used for the view state.
    void bindList(QAbstractItemView* view);
    // The current row of the list view in the table model; -1 when none.
    int currentSourceRow() const;
    // Makes the table model's cell current in the list view (through the proxy), selecting its row.
    void makeCurrent(int row, int column);
    QAbstractItemView* listView() const { return view_; }
    const std::string& listColumn() const { return listColumn_; }
    // Hands the field's finished changes to the call while the service lives (the call gets the service).
    void watchField(ValidatorWidget* field, std::function<void(FailoverService&, const QVariant&)> call);
    // Ends every watch of watchField (before the fields are watched anew, and when the service goes).
    void unwatchFields();

    vms_common::rest_collection::Client* client_;  // Not owned.
    QObject* target_;  // Not owned.

private:
    std::unique_ptr<Model> model_;
    UserProxyModel proxy_;
    const std::string name_;
    const std::string path_;
    const std::string listColumn_;
    const std::string logTitle_;
    QAbstractItemView* view_ = nullptr;  // Not owned.
    int savedRow_ = -1;
    int savedColumn_ = -1;
    uint64_t requestCounter_ = 0;
    std::map<uint64_t, ValidatorWidget*> pending_;  // Widgets not owned.
    bool subscribed_ = false;
    std::vector<QMetaObject::Connection> fieldWatches_;
};

// The list-and-detail services (monitored servers, failover clients): a list with search, add and remove
// buttons, and detail fields filled from the current row whose edits PATCH that row.
struct FailoverModelMaster {
    QAbstractItemView* view = nullptr;
    QAbstractButton* addButton = nullptr;
    QAbstractButton* removeButton = nullptr;
    QLineEdit* searchEdit = nullptr;
};

template <typename T>
class FailoverMasterDetailService : public FailoverService<T> {
public:
    using FailoverService<T>::FailoverService;
    ~FailoverMasterDetailService() override;

    // PATCH path()/id with the body.
    void patchItem(const std::string& id, const nlohmann::json& body, uint64_t requestId);
    // True when no record has exactly this host together with this port.
    bool uniqueHostPort(const std::string& host, int port) const;
    // True when no record holds the text in the field, ignoring case.
    bool isUnique(const std::string& field, const std::string& text) const;
    // Asks "Are you sure you want to delete this <name>?" and, on Yes, DELETEs the current record's href.
    void deleteCurrent();
    virtual void addItem() = 0;

protected:
    // Binds the list and its buttons and search, clears and disables the fields.
    void initMasterDetail(const FailoverModelMaster& master, std::vector<ValidatorWidget*> fields);
    void onCurrentChanged(const QModelIndex& current);
    // Hooks of the current-row change: a row (table-model row and id) is current, or none is.
    virtual void onRowSelected(int row, const std::string& id);
    virtual void onNoRow();
    // The change hook of a push button among the fields (nothing by default).
    virtual QMetaObject::Connection connectButton(ValidatorWidget* button, int row, const std::string& id);
    void editField(ValidatorWidget* widget, const std::string& id, const QVariant& value);
    // The connections of the current row's fields; dropped at every change of the current row.
    void keepRowConnection(QMetaObject::Connection connection) { rowConnections_.push_back(connection); }

    FailoverModelMaster master_;
    std::vector<ValidatorWidget*> fields_;  // Not owned.

private:
    void dropRowConnections();

    std::vector<QMetaObject::Connection> rowConnections_;
    QMetaObject::Connection currentConnection_;
};

extern template class FailoverService<vms_common::failover::MonitoredServer>;
extern template class FailoverService<vms_common::failover::FailoverClient>;
extern template class FailoverService<vms_common::failover::Backup>;
extern template class FailoverService<vms_common::failover::FailoverOptions>;
extern template class FailoverService<vms_common::failover::FailoverTimeouts>;
extern template class FailoverService<vms_common::failover::Status>;
extern template class FailoverService<vms_common::failover::Logger>;
extern template class FailoverMasterDetailService<vms_common::failover::MonitoredServer>;
extern template class FailoverMasterDetailService<vms_common::failover::FailoverClient>;
