// VexorClientApi: the client command API as the layout controller drives it: the monitors' layout changes it
// tells the listeners of, and what the main controller starts, stops and sets on it.
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/playback_controller.h"
#include "common/macros/client/api_action_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class MonitorsCtrl;
class TCtrlLayout;

namespace vms_common::kova_core {
class TAction;
}
namespace vms_common::network {
class LoginCommand;
}

// The client command API, as far as the layout controller tells it something.
class VexorClientApi {
public:
    virtual ~VexorClientApi() = default;
    // The device shown on the selected monitor changed (in video-wall mode the API sends the monitor's
    // layout state to its listeners).
    virtual void selectedMonitorStateChanged() = 0;
    // A monitor of this client shows another layout.
    virtual void monitorLayoutChanged(ILayoutMonitorView* monitor) = 0;
    // The two playback controllers the API's commands drive; not owned.
    virtual void setPlaybacks(std::array<TCtrlPlayback, 2>* playbacks) = 0;

    // ---- What the main controller drives
    // Registers the command handlers and starts listening (client mode only).
    virtual void init() = 0;
    // Stops listening and closes its clients.
    virtual void stop() = 0;
    virtual void setHostText(const std::string& host) = 0;
    virtual void setUser(const std::string& userName, const std::string& operatorName) = 0;
    // Logout: the user is forgotten.
    virtual void forgetUser() = 0;
    virtual void setSetupMode(bool setup) = 0;
    // Announces the local monitors (only in wall mode).
    virtual void announceMonitors() = 0;
    // The answer to a login command (0x40030112 with the result) to the connection that sent it.
    virtual void answerLoginCommand(uint32_t connection, bool result) = 0;
    // The macro engine's entry for a received macro action with the connection's macro and account; false:
    // refused.
    using ActionEntry = std::function<bool(const vms_common::kova_core::TAction&,
                                           const vms_common::kova_core_client::ApiActionSource&)>;
    // A reply text to the peer whose connection's macro ("API:<connection>") queued an action; nothing by
    // default and for any other macro.
    virtual void answerActionSource(const std::string& /*macroName*/, const std::string& /*text*/) {}
    // The monitors and the layout controller the commands drive (not owned; each may be null) and the macro
    // engine's entry for received macro actions; before init. The main controller's own API
    // implementations need none of them.
    virtual void setControllers(MonitorsCtrl* /*monitors*/, TCtrlLayout* /*layouts*/, ActionEntry /*executeApiAction*/)
    {
    }

    // Set by the main controller; each may be empty. A login command with the connection it came over.
    std::function<void(const vms_common::network::LoginCommand& command, uint32_t connection)> onLoginCommand;
    std::function<void()> onLogoutCommand;
    // On the UI thread, after every request the connection sent: a connection whose macro actions were
    // taken closed, and what it queued must not go on running.
    std::function<void(const vms_common::kova_core_client::ApiActionSource& source)> onConnectionClosed;
};
