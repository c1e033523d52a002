// The REST repository over the project's HTTP client: Store sends one request per operation with the
// current login's credentials (its bearer token, or its user name and password when it has none);
// Repository runs the collection operations over a store and a data model and keeps one worker thread,
// "RepositoryReloadAsync", for the background ones, which run one at a time in the order asked.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "common/repositories/repositories_data_model.h"
#include "common/repositories/repositories_repository.h"

class WorkerThread;

namespace vms_common::http::client {
class IClient;
}

namespace vms_common::openapi {

class Store : public repositories::IStoreContext {
public:
    explicit Store(std::shared_ptr<http::client::IClient> client);

    bool get(const std::string& url, RequestContext& request, ResponseContext& response) override;
    bool post(const std::string& url, RequestContext& request, ResponseContext& response) override;
    bool patch(const std::string& url, RequestContext& request, ResponseContext& response) override;
    bool put(const std::string& url, RequestContext& request, ResponseContext& response) override;
    bool remove(const std::string& url, RequestContext& request, ResponseContext& response) override;

private:
    bool send(int method, const std::string& url, RequestContext& request, ResponseContext& response);

    std::shared_ptr<http::client::IClient> client_;
};

class Repository : public repositories::IRepository {
public:
    Repository(std::unique_ptr<repositories::IStoreContext> store, std::unique_ptr<repositories::IDataModel> model);
    // Stops the worker after the operation in progress; queued ones are dropped without their callbacks.
    ~Repository() override;

    repositories::IDataModel* model() override;
    void clear() override;
    bool load(const std::string& url, const std::string& contentType, ErrorResponse& error) override;
    bool reload(const std::string& url, const std::string& contentType, ErrorResponse& error) override;
    void reloadAsync(const std::string& url, const std::string& contentType, ReloadCallback callback) override;
    bool add(Object& resource, const std::string& url, const std::string& contentType, Object& result,
             ErrorResponse& error) override;
    void addAsync(const std::shared_ptr<Object>& resource, const std::string& url, const std::string& contentType,
                  AddCallback callback) override;
    bool replace(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                 ErrorResponse& error) override;
    bool update(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                ErrorResponse& error) override;
    bool remove(const std::string& url, const std::string& contentType, ErrorResponse& error) override;
    void removeAsync(const std::string& url, const std::string& contentType, RemoveCallback callback) override;
    bool upload(std::istream& body, const std::string& url, const std::string& contentType,
                ErrorResponse& error) override;
    void uploadAsync(std::string body, const std::string& url, const std::string& contentType,
                     RemoveCallback callback) override;
    bool notify(const std::string& action, const std::shared_ptr<Object>& resource) override;

    struct Exchange;

private:
    bool send(int method, const Object* resource, const std::string& url, const std::string& contentType,
              Exchange& exchange);
    bool write(int method, Object& resource, const std::string& url, const std::string& contentType, Object& result,
               ErrorResponse& error);
    bool fetchInto(bool clearFirst, const std::string& url, const std::string& contentType, ErrorResponse& error);

    std::unique_ptr<repositories::IDataModel> dataModel_;
    std::unique_ptr<repositories::IStoreContext> storeContext_;
    std::unordered_map<std::string, std::function<bool(const std::shared_ptr<Object>&)>> actions_;
    std::unique_ptr<WorkerThread> worker_;
};

// A repository over a store of its own on the shared client.
std::shared_ptr<repositories::IRepository> makeRepository(const std::shared_ptr<http::client::IClient>& client,
                                                          std::unique_ptr<repositories::IDataModel> model);

}  // namespace vms_common::openapi
