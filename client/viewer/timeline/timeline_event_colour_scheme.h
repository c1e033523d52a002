// The colours the timeline marks events with, by event kind: the defaults, or those of the user scheme
// named by userSchemeId once the user-management service has loaded it. The scheme owns the REST client the
// service follows the schemes collection over, and follows it only while its panel is shown.
//
//   TimelineEventColourScheme scheme(panel, [&](const auto& colours) { detail.setEventColours(colours); });
//   scheme.follow();                        // on show: subscribe and connect
//   scheme.setUserSchemeId("day");          // the scheme's colours at once when loaded, else the defaults
//   scheme.stopFollowing();                 // on hide
//
// UI thread only; the REST client's callbacks arrive through post on the receiver's thread.
#pragma once

#include "common/http/rest_collection/rest_collection_client.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class IUserSchemeService;
class QObject;

class TimelineEventColourScheme : public vms_common::rest_collection::IConnectionHandler {
public:
    // Kind and colour text, in drawing order.
    using EventColours = std::vector<std::pair<std::string, std::string>>;

    // receiver runs the posted functions of the client and of the service (it dispatches FunctionEvent);
    // onColoursChanged hears every reload of the colours.
    TimelineEventColourScheme(QObject* receiver, std::function<void(const EventColours&)> onColoursChanged);
    ~TimelineEventColourScheme() override;

    static EventColours defaultEventColours();

    // Subscribes the service and connects the client / the reverse.
    void follow();
    void stopFollowing();
    // Replaces the service made at construction (makeUserSchemeService); a followed one is unsubscribed, the
    // new one subscribed. Null: schemes never replace the default colours.
    void setService(std::shared_ptr<IUserSchemeService> service);
    // Another scheme: its colours at once when it is loaded, else the defaults until it is.
    void setUserSchemeId(const std::string& id);
    // The user scheme's colours when userSchemeId names a loaded scheme, else the defaults.
    void loadEventColours();
    // The scheme's text for the kind at the row; "" when the kind is no column of the scheme.
    std::string schemeColour(int row, const std::string& kind) const;
    const EventColours& eventColours() const { return eventColours_; }
    // The client the service follows its collection over.
    vms_common::rest_collection::Client& restClient() { return *restClient_; }

    // ---- IConnectionHandler
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool lost) override { (void)lost; }
    // A message containing "load model" reloads the colours.
    void onError(int severity, int source, const std::string& text) override;

    // Id of the user scheme whose colours mark the events; empty: the defaults. Set directly, it takes effect
    // at the next reload.
    std::string userSchemeId;

private:
    QObject* receiver_;
    std::function<void(const EventColours&)> onColoursChanged_;
    bool following_ = false;
    std::unique_ptr<vms_common::rest_collection::Client> restClient_;
    std::shared_ptr<IUserSchemeService> userSchemes_;
    EventColours eventColours_;
};
