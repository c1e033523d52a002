#include "common/repositories/repositories_openapi.h"

#include <exception>
#include <sstream>

#include "common/http/client/http_request.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/data_dict/data_dict_serialization.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/threads/worker_thread.h"

namespace vms_common::openapi {

using data_dict::ResourceFactory;
using data_dict::resources::ErrorResponse;
using data_dict::resources::Object;
using data_dict::serialization::createRequestContext;
using data_dict::serialization::createResponseContext;
using http::client::Request;
using http::client::Response;

namespace {

bool repositoryIsSuccess(int32_t status)
{
    return status / 100 == 2;
}

// The background operations run on the worker: nothing they throw may end it.
template <typename Step>
void repositoryGuarded(const char* what, Step&& step)
{
    try {
        step();
    } catch (...) {
        vms_common::logger::logCaughtException(what);
    }
}

}  // namespace

// ---- Store

Store::Store(std::shared_ptr<http::client::IClient> client) : client_(std::move(client))
{
}

bool Store::get(const std::string& url, RequestContext& request, ResponseContext& response)
{
    return send(Request::Get, url, request, response);
}

bool Store::post(const std::string& url, RequestContext& request, ResponseContext& response)
{
    return send(Request::Post, url, request, response);
}

bool Store::patch(const std::string& url, RequestContext& request, ResponseContext& response)
{
    return send(Request::Patch, url, request, response);
}

bool Store::put(const std::string& url, RequestContext& request, ResponseContext& response)
{
    return send(Request::Put, url, request, response);
}

bool Store::remove(const std::string& url, RequestContext& request, ResponseContext& response)
{
    return send(Request::Delete, url, request, response);
}

bool Store::send(int method, const std::string& url, RequestContext& requestContext, ResponseContext& responseContext)
{
    if (client_ == nullptr) {
        return false;
    }
    Request request(url);
    request.method = static_cast<Request::Method>(method);
    if (requestContext != nullptr && requestContext->body.size() > 0) {
        // The context's own type: a multipart upload names its boundary, a JSON body "application/json".
        request.setContentType(requestContext->contentType);
        http::client::SecureBuffer body;
        body.assign(requestContext->body.begin(), requestContext->body.end());
        request.setBody(std::move(body));
    }
    // The password leaves its stored form only inside this request, which wipes it when released.
    CurrentLogin::instance().update([&request](CurrentLogin::Record& login) {
        if (!login.token.empty()) {
            request.addHeader("authorization", "Bearer " + login.token);
        } else {
            request.userName = login.userName;
            request.password = crypto::decrypt(login.credential);
        }
    });
    Response response;
    if (client_->execute(request, response) != 0 || response.status == 0) {
        return false;
    }
    if (responseContext != nullptr) {
        responseContext->body.assign(response.body.begin(), response.body.end());
    }
    return repositoryIsSuccess(response.status);
}

// ---- Repository

// The contexts of one operation.
struct Repository::Exchange {
    repositories::IStoreContext::RequestContext request;
    repositories::IStoreContext::ResponseContext response;
    bool success = false;

    // The reply's resources made by factory; none for an empty or unreadable body.
    std::optional<data_dict::ResourceList> resources(const ResourceFactory& factory) const
    {
        if (response == nullptr) {
            return std::nullopt;
        }
        return response->deserialize(factory);
    }
    // A reply in the error form fills error whole; any other reply leaves it as it was.
    void readError(ErrorResponse& error) const
    {
        const auto parsed = resources([] { return std::make_shared<ErrorResponse>(); });
        if (parsed && !parsed->empty()) {
            if (const auto* first = dynamic_cast<const ErrorResponse*>(parsed->front().get())) {
                error = *first;
            }
        }
    }
};

Repository::Repository(std::unique_ptr<repositories::IStoreContext> store,
                       std::unique_ptr<repositories::IDataModel> model)
    : dataModel_(std::move(model)), storeContext_(std::move(store))
{
    // Each answers whether the model took the notification.
    actions_["create"] = [this](const std::shared_ptr<Object>& resource) { return dataModel_->add(resource) == 0; };
    actions_["update"] = [this](const std::shared_ptr<Object>& resource) { return dataModel_->update(resource) == 0; };
    actions_["delete"] = [this](const std::shared_ptr<Object>& resource) { return dataModel_->remove(resource) == 0; };
    worker_ = std::make_unique<WorkerThread>("RepositoryReloadAsync", false);
}

Repository::~Repository()
{
    worker_.reset();
}

repositories::IDataModel* Repository::model()
{
    return dataModel_.get();
}

void Repository::clear()
{
    dataModel_->clear();
}

bool Repository::send(int method, const Object* resource, const std::string& url, const std::string& contentType,
                      Exchange& exchange)
{
    exchange.request = createRequestContext(contentType);
    exchange.response = createResponseContext(contentType);
    if (exchange.request == nullptr || exchange.response == nullptr) {
        logger::Logger::instance().errorf("REST repository: no body form for the content type '%s'",
                                          contentType.c_str());
        return false;
    }
    if (resource != nullptr) {
        exchange.request->serialize(*resource);
    }
    switch (method) {
    case Request::Get:
        exchange.success = storeContext_->get(url, exchange.request, exchange.response);
        break;
    case Request::Post:
        exchange.success = storeContext_->post(url, exchange.request, exchange.response);
        break;
    case Request::Put:
        exchange.success = storeContext_->put(url, exchange.request, exchange.response);
        break;
    case Request::Patch:
        exchange.success = storeContext_->patch(url, exchange.request, exchange.response);
        break;
    case Request::Delete:
        exchange.success = storeContext_->remove(url, exchange.request, exchange.response);
        break;
    default:
        exchange.success = false;
        break;
    }
    return exchange.success;
}

bool Repository::fetchInto(bool clearFirst, const std::string& url, const std::string& contentType,
                           ErrorResponse& error)
{
    Exchange exchange;
    const bool success = send(Request::Get, nullptr, url, contentType, exchange);
    if (clearFirst) {
        dataModel_->clear();
    }
    if (!success) {
        exchange.readError(error);
        return false;
    }
    const auto resources = exchange.resources([this] { return dataModel_->create(); });
    if (resources && !resources->empty()) {
        dataModel_->addAll(*resources);
    }
    return true;
}

bool Repository::load(const std::string& url, const std::string& contentType, ErrorResponse& error)
{
    return fetchInto(false, url, contentType, error);
}

bool Repository::reload(const std::string& url, const std::string& contentType, ErrorResponse& error)
{
    return fetchInto(true, url, contentType, error);
}

bool Repository::write(int method, Object& resource, const std::string& url, const std::string& contentType,
                       Object& result, ErrorResponse& error)
{
    Exchange exchange;
    if (!send(method, &resource, url, contentType, exchange)) {
        exchange.readError(error);
        return false;
    }
    const auto resources = exchange.resources([this] { return dataModel_->create(); });
    if (resources && !resources->empty()) {
        const Object& first = *resources->front();
        result.id = first.id;
        result.type = first.type;
        result.href = first.href;
    }
    return true;
}

bool Repository::add(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                     ErrorResponse& error)
{
    return write(Request::Post, resource, url, contentType, result, error);
}

bool Repository::replace(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                         ErrorResponse& error)
{
    return write(Request::Put, resource, url, contentType, result, error);
}

bool Repository::update(Object& resource, const std::string& url, const std::string& contentType, Object& result,
                        ErrorResponse& error)
{
    return write(Request::Patch, resource, url, contentType, result, error);
}

bool Repository::remove(const std::string& url, const std::string& contentType, ErrorResponse& error)
{
    Exchange exchange;
    if (!send(Request::Delete, nullptr, url, contentType, exchange)) {
        exchange.readError(error);
        return false;
    }
    return true;
}

bool Repository::upload(std::istream& body, const std::string& url, const std::string& contentType,
                        ErrorResponse& error)
{
    Exchange exchange;
    exchange.request = createRequestContext(contentType);
    exchange.response = createResponseContext(contentType);
    if (exchange.request == nullptr || exchange.response == nullptr) {
        logger::Logger::instance().errorf("REST repository: no body form for the content type '%s'",
                                          contentType.c_str());
        return false;
    }
    exchange.request->setData(body);
    if (!storeContext_->post(url, exchange.request, exchange.response)) {
        exchange.readError(error);
        return false;
    }
    return true;
}

void Repository::uploadAsync(std::string body, const std::string& url, const std::string& contentType,
                             RemoveCallback callback)
{
    if (!callback) {
        logger::Logger::instance().errorf("REST repository: uploadAsync of '%s' without a callback skipped",
                                          url.c_str());
        return;
    }
    worker_->addTask([this, body = std::move(body), url, contentType, callback = std::move(callback)] {
        repositoryGuarded("RepositoryReloadAsync upload", [&] {
            std::istringstream stream(body);
            ErrorResponse error;
            const bool success = upload(stream, url, contentType, error);
            callback(success, error);
        });
    });
}

void Repository::reloadAsync(const std::string& url, const std::string& contentType, ReloadCallback callback)
{
    if (!callback) {
        logger::Logger::instance().errorf("REST repository: reloadAsync of '%s' without a callback skipped",
                                          url.c_str());
        return;
    }
    worker_->addTask([this, url, contentType, callback = std::move(callback)] {
        repositoryGuarded("RepositoryReloadAsync reload", [&] {
            Exchange exchange;
            ErrorResponse error;
            std::optional<ResourceList> resources;
            if (send(Request::Get, nullptr, url, contentType, exchange)) {
                resources = exchange.resources([this] { return dataModel_->create(); });
            } else {
                exchange.readError(error);
            }
            callback(exchange.success, resources, error);
        });
    });
}

void Repository::addAsync(const std::shared_ptr<Object>& resource, const std::string& url,
                          const std::string& contentType, AddCallback callback)
{
    if (!callback || resource == nullptr) {
        logger::Logger::instance().errorf("REST repository: addAsync of '%s' without a %s skipped", url.c_str(),
                                          callback ? "resource" : "callback");
        return;
    }
    worker_->addTask([this, resource, url, contentType, callback = std::move(callback)] {
        repositoryGuarded("RepositoryReloadAsync add", [&] {
            Exchange exchange;
            ErrorResponse error;
            std::optional<std::shared_ptr<Object>> created;
            if (send(Request::Post, resource.get(), url, contentType, exchange)) {
                const auto resources = exchange.resources([this] { return dataModel_->create(); });
                if (resources && !resources->empty()) {
                    created = resources->front();
                }
            } else {
                exchange.readError(error);
            }
            callback(exchange.success, created, error);
        });
    });
}

void Repository::removeAsync(const std::string& url, const std::string& contentType, RemoveCallback callback)
{
    if (!callback) {
        logger::Logger::instance().errorf("REST repository: removeAsync of '%s' without a callback skipped",
                                          url.c_str());
        return;
    }
    worker_->addTask([this, url, contentType, callback = std::move(callback)] {
        repositoryGuarded("RepositoryReloadAsync remove", [&] {
            Exchange exchange;
            ErrorResponse error;
            if (!send(Request::Delete, nullptr, url, contentType, exchange)) {
                exchange.readError(error);
            }
            callback(exchange.success, error);
        });
    });
}

bool Repository::notify(const std::string& action, const std::shared_ptr<Object>& resource)
{
    const auto found = actions_.find(action);
    if (found == actions_.end() || resource == nullptr) {
        return false;
    }
    return found->second(resource);
}

std::shared_ptr<repositories::IRepository> makeRepository(const std::shared_ptr<http::client::IClient>& client,
                                                          std::unique_ptr<repositories::IDataModel> model)
{
    return std::make_shared<Repository>(std::make_unique<Store>(client), std::move(model));
}

}  // namespace vms_common::openapi
