// A REST repository keeps one server collection of data-dictionary resources and its data model in step:
// loads and reloads the collection into the model, creates, replaces, updates and deletes single resources,
// runs reloads, creations and deletions in the background, and applies the server's notifications. Its
// HTTP side is a store context, one request per operation.
//
//   auto repository = openapi::makeRepository(client, std::make_unique<TableModel<EdgeServers>>());
//   ErrorResponse error;
//   if (!repository->reload(url, "application/json", error)) { ... error.message ... }
//   repository->removeAsync(url + "/" + id, "application/json", [](bool ok, const ErrorResponse& error) {
//       ... on the repository's worker thread ...
//   });
//
// Every status 2xx is a success; a reply body becomes resources only on success, and fills the error only
// on failure (when it has the error form).
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/marshalling/data_dict/data_dict_resources.h"

namespace vms_common::data_dict {
class RequestDataContext;
class ResponseDataContext;
}  // namespace vms_common::data_dict

namespace vms_common::repositories {

class IDataModel;

// The HTTP side of a repository: one request per call, on the calling thread. True for a status 2xx; the
// response context receives the reply body whenever a reply came.
class IStoreContext {
public:
    using RequestContext = std::shared_ptr<data_dict::RequestDataContext>;
    using ResponseContext = std::shared_ptr<data_dict::ResponseDataContext>;

    virtual ~IStoreContext() = default;
    virtual bool get(const std::string& url, RequestContext& request, ResponseContext& response) = 0;
    virtual bool post(const std::string& url, RequestContext& request, ResponseContext& response) = 0;
    virtual bool patch(const std::string& url, RequestContext& request, ResponseContext& response) = 0;
    virtual bool put(const std::string& url, RequestContext& request, ResponseContext& response) = 0;
    virtual bool remove(const std::string& url, RequestContext& request, ResponseContext& response) = 0;
};

class IRepository {
public:
    using Object = data_dict::resources::Object;
    using ErrorResponse = data_dict::resources::ErrorResponse;
    using ResourceList = std::vector<std::shared_ptr<Object>>;
    // Completions of the background operations, called on the repository's worker thread. success tells
    // whether the server accepted the request; after a failure there are no resources and error holds the
    // server's error body when it had that form.
    using ReloadCallback =
        std::function<void(bool success, const std::optional<ResourceList>& resources, const ErrorResponse& error)>;
    using AddCallback = std::function<void(bool success, const std::optional<std::shared_ptr<Object>>& resource,
                                           const ErrorResponse& error)>;
    using RemoveCallback = std::function<void(bool success, const ErrorResponse& error)>;

    virtual ~IRepository() = default;

    // The collection's data model, owned by the repository.
    virtual IDataModel* model() = 0;
    virtual void clear() = 0;
    // GET; the resources of a successful reply are appended to the model.
    virtual bool load(const std::string& url, const std::string& contentType, ErrorResponse& error) = 0;
    // As load, with the model emptied first whatever the outcome.
    virtual bool reload(const std::string& url, const std::string& contentType, ErrorResponse& error) = 0;
    virtual void reloadAsync(const std::string& url, const std::string& contentType, ReloadCallback callback) = 0;
    // POST, PUT or PATCH of the resource; on success result takes the id, type and href of the reply's
    // first resource. The model is not touched (the server's notification does that).
    virtual bool add(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                     ErrorResponse& error) = 0;
    virtual void addAsync(const std::shared_ptr<Object>& resource, const std::string& url,
                          const std::string& contentType, AddCallback callback) = 0;
    virtual bool replace(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                         ErrorResponse& error) = 0;
    virtual bool update(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                        ErrorResponse& error) = 0;
    virtual bool remove(const std::string& url, const std::string& contentType, ErrorResponse& error) = 0;
    virtual void removeAsync(const std::string& url, const std::string& contentType, RemoveCallback callback) = 0;
    // POST of the stream's bytes as the body.
    virtual bool upload(std::istream& body, const std::string& url, const std::string& contentType,
                        ErrorResponse& error) = 0;
    // As upload, on the worker thread, which also runs the completion.
    virtual void uploadAsync(std::string body, const std::string& url, const std::string& contentType,
                             RemoveCallback callback) = 0;
    // A server notification ("create", "update", "delete") applied to the model: true when the model
    // took it; false for another action or a resource the model does not hold.
    virtual bool notify(const std::string& action, const std::shared_ptr<Object>& resource) = 0;
};

}  // namespace vms_common::repositories
