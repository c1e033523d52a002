// What the user-group (role) and device-group services share: a collection of the user-management service
// shown as a tree of records, each with its lists and their entries under it, behind a filter proxy, with an
// add and a remove button, a filter edit and a detail form for the record shown. The page's REST collection
// client loads the collection and delivers the server's notifications; the service only sends requests
// (a detail field's PATCH, a new record, deletes, dropped entries) and the tree follows when the
// notification comes back.
//
// A group service derives from it with its record type and the type of the entries in its lists, and
// supplies what differs: the add and remove actions, the body of a field's edit, where a dropped entry may go
// and how the tree follows the notifications (onCreated, onUpdated, onError, onLoaded, restoreViewState).
//
//   class DeviceGroupModelService
//       : public UmGroupTreeService<um::VexorDeviceGroup, um::DeviceGroupItem> { ... };
//
// The members are defined in um_group_tree_service_impl.h and instantiated by each service's .cpp. The
// receiver runs the functions the client posts (FunctionEvent::dispatch in its customEvent); everything else
// runs on the UI thread. Made by std::make_shared: requests throw std::bad_weak_ptr otherwise.
#pragma once

#include "client/admin/usermanagement/tree_proxy_model.h"
#include "client/admin/usermanagement/treeview_state.h"
#include "client/admin/usermanagement/vexor_data_dropped_handler.h"
#include "client/views/tree/tree_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QMetaObject>
#include <Qt>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QObject;
class QTreeView;
class QVariant;
class ValidatorWidget;

// A group page's tree and its controls; none is owned. Any may be null.
struct UmGroupTreeWidgets {
    QAbstractItemView* treeView = nullptr;
    QAbstractButton* addButton = nullptr;
    QAbstractButton* removeButton = nullptr;
    QLineEdit* filterEdit = nullptr;
};

// A group page's detail form: each field edits the record field its "field" property names. Not owned.
struct UmGroupTreeDetail {
    std::vector<ValidatorWidget*> fields;
};

template <class Record, class Item>
class UmGroupTreeService : public vms_common::rest_collection::IModelHandler,
                           public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    UmGroupTreeService(const UmGroupTreeService&) = delete;
    UmGroupTreeService& operator=(const UmGroupTreeService&) = delete;

    // Once, before subscribe, with the page's widgets: the tree shows the proxy and takes drops; the detail
    // fields start disabled.
    void init(const UmGroupTreeWidgets& widgets, const UmGroupTreeDetail& detail);
    void subscribe();
    void unsubscribe();
    // The remove action (also the page's Delete key): the selected records and list entries.
    virtual void removeSelected() = 0;

    // ---- IModelHandler
    void onLoad(const nlohmann::json& reply) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread.
    void post(std::function<void()> function) override;
    // Echoes the text; a success confirms the detail field whose edit it sent.
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void saveViewState() override;
    // Any thread.
    std::string name() const override;
    std::string path() const override;

    TreeModel<Record>& model() { return model_; }
    TreeProxyModel& proxy() { return proxy_; }
    // The last PATCH request id handed out (0 before the first).
    uint64_t lastRequestId() const { return requestCounter_; }

protected:
    // client: not owned, outlives the service. receiver: not owned, runs the posted functions. modelName: the
    // tree model's record name and the handler's name; path: the collection's.
    UmGroupTreeService(vms_common::rest_collection::Client& client, QObject* receiver, const char* modelName,
                       const char* path);
    // The derived service disconnects the client first (its handlers may still be called until then).
    ~UmGroupTreeService() override;

    // The add button.
    virtual void addRecord() = 0;
    // A detail field of the record recordId was edited to value.
    virtual void fieldEdited(const std::string& recordId, ValidatorWidget* field, const QVariant& value) = 0;
    // A dropped entry's request: path is the collection's href of the target list.
    virtual void postDropped(const std::string& path, const nlohmann::json& body) = 0;
    // Before the detail fields show the record.
    virtual void showingRecord(TreeNode& record) { (void)record; }

    // The node behind an index of the proxy; null when none.
    TreeNode* nodeOf(const QModelIndex& proxyIndex) const;
    // The record node of an index of the proxy (or of its list or entry); null when none.
    TreeNode* recordOf(const QModelIndex& proxyIndex) const;
    // The value of a field of a node of that type: at the field's column plus one (column 0 is the display
    // column); invalid when the node has no such column.
    template <class T>
    static QVariant nodeValue(const TreeNode& node, const std::string& field);

    // PATCH of the record.
    void patchRecord(const std::string& recordId, const nlohmann::json& body, uint64_t requestId);
    // Whether the remove action may run: the button is there and enabled, the tree has a selection model.
    bool removeAllowed() const;
    // The distinct nodes of the selection, in its order.
    std::vector<const TreeNode*> selectedNodes() const;
    // The DELETE of each record (path and its id) and of each list entry (path and no id); the paths are
    // built first, since a dialog's nested loop may rebuild the tree.
    std::vector<std::pair<std::string, std::string>> removalsOf(const std::vector<const TreeNode*>& nodes) const;
    void sendRemovals(const std::vector<std::pair<std::string, std::string>>& removals);
    // Makes the record row with that id (compared by flags) current and selected.
    void selectRecordRow(const std::string& id, Qt::MatchFlags flags);
    QTreeView* treeViewAsTree() const;

    vms_common::rest_collection::Client& client_;  // Not owned.
    VexorDataDroppedHandler dropHandler_;
    TreeModel<Record> model_;
    TreeProxyModel proxy_;
    QObject* receiver_;  // Not owned.
    const char* name_;
    const char* path_;
    UmGroupTreeWidgets widgets_;
    std::vector<ValidatorWidget*> details_;  // Not owned.
    std::vector<QMetaObject::Connection> detailConnections_;  // the detail fields' edits of the record shown
    std::vector<QMetaObject::Connection> widgetConnections_;  // made by init
    TreeviewState viewState_;
    uint64_t requestCounter_ = 0;
    std::map<uint64_t, ValidatorWidget*> pending_;  // the detail field of each PATCH not yet confirmed

private:
    void currentChanged(const QModelIndex& current);
};
