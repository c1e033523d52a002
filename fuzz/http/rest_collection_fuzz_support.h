// What the collection client's fuzz targets share: an HTTP client that answers every request with the
// input's status and body on the calling thread, a model handler and an owner that run posted work at
// once and read everything they are handed, and a wait for the client's worker.
#pragma once

#include "common/http/client/http_request.h"
#include "common/http/rest_collection/details/rest_collection_client_impl.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace rest_collection_fuzz {

using namespace vms_common;

inline volatile size_t gSink = 0;

inline void touch(const nlohmann::json& value)
{
    gSink = gSink + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
}

inline void touch(const rest_collection::VexorError& error)
{
    gSink = gSink + error.type.size() + error.statusMsg.size() + error.message.size() + error.body.size() +
            static_cast<size_t>(error.status & 0xff);
}

// The reply every request gets; set by the target before each run.
class ScriptedHttpClient : public http::client::IClient {
public:
    void setReply(int status, std::string body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    int execute(http::client::Request& request, http::client::Response& response) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gSink = gSink + request.url.size() + request.body.size();
        response.reset();
        response.status = status_;
        response.write(body_.data(), body_.size());
        return status_ == 0 ? -1 : 0;
    }
    std::function<void()> execute(std::unique_ptr<http::client::Request>, http::client::ResponseCallback) override
    {
        std::abort();  // the collection client runs every request synchronously on its worker
    }
    std::function<void()> execute(std::unique_ptr<http::client::Request>,
                                  std::shared_ptr<http::client::stream::IConsumer>) override
    {
        std::abort();
    }
    void setLogLevel(int) override {}

private:
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
};

class Handler : public rest_collection::IModelHandler {
public:
    explicit Handler(std::string name) : name_(std::move(name)) {}
    void onLoad(const nlohmann::json& reply) override { touch(reply); }
    void onCreated(const nlohmann::json& item, bool) override { touch(item); }
    void onUpdated(const nlohmann::json& item, bool) override { touch(item); }
    void onRemoved(const rest_collection::VexorResource& resource) override
    {
        gSink = gSink + resource.id.size() + resource.type.size() + resource.href.size();
    }
    void clear() override {}
    void post(std::function<void()> function) override { function(); }
    void requestFinished(int status, const std::string& text, uint64_t) override
    {
        gSink = gSink + text.size() + static_cast<size_t>(status);
    }
    void onError(int, const rest_collection::VexorError& error, uint64_t) override { touch(error); }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>&) override {}
    std::string name() const override { return name_; }
    std::string path() const override { return "/usermanagement/v1/" + name_; }

private:
    std::string name_;
};

class Owner : public rest_collection::IConnectionHandler {
public:
    void post(std::function<void()> function) override { function(); }
    rest_collection::ConnectionInfo connectionInfo() override
    {
        rest_collection::ConnectionInfo info;
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = 9;
        info.rest.token = "t";
        return info;
    }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string& text) override { gSink = gSink + text.size(); }
};

// One client for the whole run: its worker and websocket client are made once.
struct Fixture {
    Fixture()
    {
        auto http = std::make_unique<ScriptedHttpClient>();
        scripted = http.get();
        impl = std::make_unique<rest_collection::Client::Impl>(owner, std::move(http));
        for (const char* name : {"users", "roles", "logger"}) {
            handlers.push_back(std::make_shared<Handler>(name));
            impl->subscribe(handlers.back());
        }
    }
    // Returns once every step queued so far, and the steps those queued, have run.
    void drain()
    {
        for (int round = 0; round < 3; ++round) {
            std::promise<void> done;
            impl->queue("fuzz barrier", [&done] { done.set_value(); });
            done.get_future().wait();
        }
    }

    Owner owner;
    ScriptedHttpClient* scripted = nullptr;
    std::vector<std::shared_ptr<Handler>> handlers;
    std::unique_ptr<rest_collection::Client::Impl> impl;
};

inline int statusOf(uint8_t byte)
{
    static const int kStatuses[] = {200, 201, 204, 299, 300, 400, 401, 404, 500, 0, 199, 1000};
    return kStatuses[byte % (sizeof kStatuses / sizeof kStatuses[0])];
}

}  // namespace rest_collection_fuzz
