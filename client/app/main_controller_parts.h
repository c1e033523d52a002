// The makers of the controllers the main controller owns but other parts of the client provide, and the
// narrow interfaces it reaches them through. The client program passes the makers of what exists; a test
// passes recording fakes. An empty maker leaves its controller out: every step of construction, init, the
// timer, the login and the logout that needs it is skipped, and init lists the missing ones once in the log.
//
//   MainControllerParts parts;
//   parts.monitors = [] { return std::make_unique<MonitorsCtrl>(); };
//   parts.servers = [](int commandPort) { return std::make_unique<CtrlServers>(commandPort); };
//   TCtrlMain ctrlMain(51410, 51413, 51400, std::move(parts));
//
// UI thread only, as the controllers behind them.
#pragma once

#include "client/admin/servers/ctrl_servers.h"
#include "client/admin/usermanagement/login_role_scheme.h"
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_mode_interfaces.h"
#include "client/app/setup/setup_main_admin.h"
#include "client/app/viewer_macro_engine.h"
#include "client/monitors/monitors_ctrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace edge_recording {
class IPreviewImageRequester;
}
namespace kova {
class TDateTime;
}
namespace vms_common::kova_core {
class TAction;
class TSignal;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class IClipConfigConnections;
class IMacroApiClient;
class TCtrlUserServerConnection;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

struct MainControllerParts {
    std::function<std::unique_ptr<MonitorsCtrl>()> monitors;
    std::function<std::unique_ptr<VideoWallCtrl>()> videoWall;
    std::function<std::unique_ptr<ITfoUserGroup>()> userGroups;
    std::function<std::unique_ptr<CtrlServers>(int commandPort)> servers;
    // Over the server list of the servers controller (null without one).
    std::function<std::shared_ptr<edge_recording::IPreviewImageRequester>(
        vms_common::kova_core_client::TKovaServerList* servers)>
        previewImageRequester;
    std::function<std::unique_ptr<ViewerMacroEngine>()> viewerMacroEngine;
    std::function<std::unique_ptr<VexorClientApi>(int listenPort)> clientApi;
    // Over the server list of the servers controller, whose sessions' event-clip clients it uses.
    std::function<std::unique_ptr<vms_common::kova_core_client::IClipConfigConnections>(
        vms_common::kova_core_client::TKovaServerList* servers)>
        clipConnections;
    std::function<std::unique_ptr<vms_common::kova_core_client::IMacroApiClient>()> macroApiClient;
    // Follows the user scheme of the login's role while a user is logged in.
    std::function<std::unique_ptr<LoginRoleScheme>()> loginRoleScheme;
    // Handed to the live-mode and the setup-mode controllers.
    LiveModeParts live;
    SetupPageFactories setup;
};
