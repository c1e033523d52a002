// IEnterpriseRequester is the question the System page asks the user server each time it is shown (the page
// holds only it); EnterpriseRequester answers it.
//
// Whether the user server the client is logged in to offers OpenID Connect ("oidc") among its identity
// provider types: the System page shows its enterprise host frame only then. One requester answers one
// question and is dropped:
//
//   auto requester = std::make_shared<EnterpriseRequester>();
//   bool offered = requester->hasOidcProvider();                     // blocks for one GET, at most 3 s
//   requester->oidcOffered([](bool offered) { ... });              // the same on a thread of its own
//
// The answer is true only when the first item of "/usermanagement/v1/providertypes" lists exactly "oidc";
// every failure (no answer, a status other than 200, no JSON, no items) is false, silently. The requester
// never opens the notification websocket; everything its client reports to it is dropped. Made by
// std::make_shared (both questions throw std::bad_weak_ptr otherwise).
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class IEnterpriseRequester {
public:
    virtual ~IEnterpriseRequester();

    // Asks without blocking; `answer` runs once, on any thread, with true only when the first provider-types
    // record lists "oidc". It may never run (the page gives up after its time-out).
    virtual void oidcOffered(std::function<void(bool)> answer) = 0;
};

class EnterpriseRequester : public vms_common::rest_collection::IConnectionHandler,
                            public vms_common::rest_collection::IModelHandler,
                            public IEnterpriseRequester,
                            public std::enable_shared_from_this<vms_common::rest_collection::IModelHandler> {
public:
    static constexpr const char* kPath = "/usermanagement/v1/providertypes";

    // The logged-in user server (currentConnectionSettings), asked anew for each request.
    EnterpriseRequester();
    // Where and as whom instead (tests).
    explicit EnterpriseRequester(std::function<vms_common::rest_collection::ConnectionInfo()> connection);
    ~EnterpriseRequester() override;
    EnterpriseRequester(const EnterpriseRequester&) = delete;
    EnterpriseRequester& operator=(const EnterpriseRequester&) = delete;

    // On the calling thread: one GET, bounded by the client's request time-out (3 s).
    bool hasOidcProvider();
    // What a reply body says: true when it reads as a collection whose first item's "types" hold "oidc".
    static bool offersOidc(const std::string& reply);

    // ---- IEnterpriseRequester
    // Runs hasOidcProvider on a thread of its own, which holds this requester (and so its client) until
    // the answer has been given; the answer runs on that thread, within the 3 s of the GET.
    void oidcOffered(std::function<void(bool)> answer) override;

    // ---- IConnectionHandler: only connectionInfo does anything.
    // Also the IModelHandler post: the function is dropped unrun.
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override;
    void onDisconnected(bool lost) override;
    void onError(int severity, int source, const std::string& text) override;

    // ---- IModelHandler: without effect, except name and path.
    void onLoad(const nlohmann::json& reply) override;
    void onCreated(const nlohmann::json& item, bool own) override;
    void onUpdated(const nlohmann::json& item, bool own) override;
    void onRemoved(const vms_common::rest_collection::VexorResource& resource) override;
    void clear() override;
    void requestFinished(int status, const std::string& text, uint64_t requestId) override;
    void onError(int kind, const vms_common::rest_collection::VexorError& error, uint64_t requestId) override;
    void saveViewState() override;
    void onLoaded() override;
    void restoreViewState(const std::optional<std::string>& id) override;
    std::string name() const override;
    std::string path() const override;

private:
    std::function<vms_common::rest_collection::ConnectionInfo()> connection_;
    vms_common::rest_collection::Client client_;
};
