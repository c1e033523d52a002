// The user schemes of the user-management service ("/usermanagement/v1/userschemes"): named sets of event
// colours, one per event category, and an export folder; every role names one. The service keeps the
// screen's copy of the collection in step (loads and notifications of the screen's REST collection client)
// in a table model behind a filtering, naturally sorted proxy.
//
// The user schemes page binds it to its list and detail form and edits through it:
//
//   auto schemes = std::make_shared<UserSchemeService>(client, page);
//   schemes->init({ui.list, ui.add, ui.remove, ui.copy, ui.search}, {{&name, &alarm, ..., &exportPath}});
//   // show: schemes->subscribe(); client.connect("/usermanagement/v1/notifications");
//   // hide: schemes->unsubscribe(); client.disconnect();
//
// Readers (the timeline and event list panels, the export dialogs) build one over their own client and
// never call init: they read through IUserSchemeService (a scheme's row, the column of an event kind, the
// cell's colour text), and loadedCallback tells them of every load.
//
// Requests only go out; rows change only when the server's notifications come back (a scheme this client
// added or copied is then selected). The receiver runs the posted functions: it hands FunctionEvent to
// FunctionEvent::dispatch in its customEvent. UI thread only; made by std::make_shared (requests hand the
// service itself to the client; without a shared owner they throw std::bad_weak_ptr). The client must
// outlive the service: the destructor closes the client's websocket.
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "client/views/rest/rest_user_proxy_model.h"
#include "client/views/rest/rest_user_scheme_interface.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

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
class ValidatorWidget;

// The list of the user schemes page; none is owned.
struct UserSchemeMaster {
    QAbstractItemView* view = nullptr;  // a QListView
    QAbstractButton* add = nullptr;
    QAbstractButton* remove = nullptr;
    QAbstractButton* copy = nullptr;
    QLineEdit* search = nullptr;
};

// The detail editors; each edits the scheme field its "field" property names. Not owned.
struct UserSchemeDetail {
    std::vector<ValidatorWidget*> fields;
};

class UserSchemeService : public QObject,
                          public vms_common::rest_collection::IModelHandler,
                          public IUserSchemeService,
                          public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
    Q_OBJECT

public:
    using Record = vms_common::data_dict::resources::UserScheme;

    static constexpr const char* kPath = "/usermanagement/v1/userschemes";

    // The modal questions of the service; tests replace them.
    struct Dialogs {
        // A warning with Yes and No; true for Yes. Default: a frameless QCustomMessageBox without parent.
        std::function<bool(const QString& text)> confirm;
        // The name of a new scheme; nothing when the operator cancelled. Default: UserSchemesAddView.
        std::function<std::optional<std::string>()> newSchemeName;
    };

    // client: not owned, outlives the service. receiver: not owned, runs the posted functions.
    UserSchemeService(vms_common::rest_collection::Client& client, QObject* receiver);
    // Disconnects the detail editors, then closes the client's websocket.
    ~UserSchemeService() override;
    UserSchemeService(const UserSchemeService&) = delete;
    UserSchemeService& operator=(const UserSchemeService&) = delete;

    // Once, before the first subscribe: the view shows the proxy's "name" column, the buttons add, delete
    // and copy, the search edit filters by name; the detail editors start disabled.
    void init(const UserSchemeMaster& master, const UserSchemeDetail& detail);
    // Asks and then deletes the selected schemes (one DELETE each); run by the delete button and the
    // page's Delete key.
    void deleteSelected();

    // ---- IUserSchemeService (and the reader operations of the scheme owner)
    void subscribe() override;
    void unsubscribe() override;
    // The model row of the first scheme whose id equals id byte for byte; the row count when none has it.
    int getUserSchemeIndex(const std::string& id) const override;
    int rowCount() const override;
    std::vector<std::string> columnNames() const override;
    QVariant displayData(int row, int column) const override;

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
    // Echoes "userschemes loaded", sorts by name and runs loadedCallback.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& id) override;
    std::string name() const override;
    std::string path() const override;

    MarshallingTableModel<Record>& model() { return model_; }
    const MarshallingTableModel<Record>& model() const { return model_; }
    UserProxyModel& proxy() { return proxy_; }
    // The last PATCH request id handed out (0 before the first) and the editors not yet confirmed.
    uint64_t lastRequestId() const { return requestCounter; }
    const std::map<uint64_t, ValidatorWidget*>& pendingEdits() const { return pending; }

    // Run at the end of every onLoaded when set.
    std::function<void()> loadedCallback;
    Dialogs dialogs;

private:
    void selectionChanged();
    void fieldEdited(const std::string& schemeId, ValidatorWidget* editor, const QVariant& value);
    void addScheme();
    void copyScheme();
    // The record of the view's current row; null when none.
    const Record* currentRecord() const;
    // Gives the view the focus and makes the proxy index of that source row current, whole rows selected.
    void selectSourceRow(int sourceRow);

    vms_common::rest_collection::Client& client;  // Not owned.
    QObject* receiver;  // Not owned.
    MarshallingTableModel<Record> model_;
    UserProxyModel proxy_;
    // The view's current position (proxy row and column) that saveViewState remembered; row -1: none.
    int rememberedRow = -1;
    int rememberedColumn = 0;
    // Not owned; the page may take its list down before the client releases the service.
    QPointer<QAbstractItemView> view;
    QAbstractButton* addButton = nullptr;  // Not owned.
    QAbstractButton* removeButton = nullptr;  // Not owned.
    QAbstractButton* copyButton = nullptr;  // Not owned.
    QLineEdit* searchEdit = nullptr;  // Not owned.
    std::vector<ValidatorWidget*> detailFields;  // Not owned.
    uint64_t requestCounter = 0;
    std::map<uint64_t, ValidatorWidget*> pending;
    std::vector<QMetaObject::Connection> detailConnections;
    std::vector<QMetaObject::Connection> widgetConnections;  // made by init
};
