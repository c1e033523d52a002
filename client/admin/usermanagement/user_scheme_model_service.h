// The user schemes as the choices of one combo box: the user-scheme selector of the role form on the users
// and roles page. The first item "-" (data "") stands for no scheme, then one item per scheme in the order
// the collection loaded and grew (text the scheme's name, data its id), so that the page stores the chosen
// id in the role's "userScheme". It edits nothing:
//
//   auto schemes = std::make_shared<UserSchemeModelService>(client, page, "userscheme");
//   schemes->init({nullptr, nullptr, ui.userScheme});
//   // show: schemes->subscribe(); ... hide: schemes->unsubscribe();
//
// Each refill keeps the scheme that was chosen (when it still exists) and emits no index change. The
// receiver runs the posted functions (FunctionEvent::dispatch in its customEvent). UI thread only; made by
// std::make_shared (subscribe and unsubscribe throw std::bad_weak_ptr otherwise).
#pragma once

#include "client/views/rest/rest_marshalling_table_model.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <memory>
#include <optional>
#include <string>

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QObject;

// The widgets through which a page shows one collection; none is owned, each may be null.
struct ModelServiceMaster {
    QAbstractItemView* view = nullptr;
    QLineEdit* search = nullptr;
    QComboBox* comboBox = nullptr;
};

class UserSchemeModelService : public vms_common::rest_collection::IModelHandler,
                               public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    using Record = vms_common::data_dict::resources::UserScheme;

    // client: not owned, outlives the service. receiver: not owned, runs the posted functions. itemName:
    // the collection's kind ("userscheme"), also its websocket topic.
    UserSchemeModelService(vms_common::rest_collection::Client& client, QObject* receiver, std::string itemName);
    ~UserSchemeModelService() override;
    UserSchemeModelService(const UserSchemeModelService&) = delete;
    UserSchemeModelService& operator=(const UserSchemeModelService&) = delete;

    // Keeps the widgets; only the combo box is used.
    void init(const ModelServiceMaster& master);
    void subscribe();
    void unsubscribe();

    // ---- IModelHandler (UI thread, except post and name)
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    // Also refills: a removed scheme is no longer offered.
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    // Any thread.
    void post(std::function<void()> function) override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    // Refills the combo box.
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& id) override;
    // Any thread: never changes after construction.
    std::string name() const override;
    // "/usermanagement/v1/" + the item name + "s".
    std::string path() const override;

    MarshallingTableModel<Record>& model() { return *model_; }

private:
    vms_common::rest_collection::Client& client;  // Not owned.
    std::shared_ptr<MarshallingTableModel<Record>> model_;
    QObject* receiver;  // Not owned.
    const std::string itemName;
    ModelServiceMaster widgets;
};
