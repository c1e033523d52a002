// The "POS" page of the setup mode over the POS setup controller: what the setup-mode controller and the
// settings bar ask of "POS", answered by SetupPosCtrl. Made by the setup mode's makers:
//
//   factories.set<ISetupPosCtrl>(makeSetupPosPage);
//
// The page owns the controller, which owns the POS page and the pump dialog. The page area places a host
// of the POS page: when the area goes first, the host gives the POS page back to the controller. UI thread
// only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/setup/pos/setup_pos_ctrl.h"

#include <memory>

struct SetupPageContext;
struct SetupPageRow;

namespace vms_common::kova_core_client {
class IMediaService;
}  // namespace vms_common::kova_core_client

// With the live preview of the pump dialog over the context's media service: the setup mode's maker of the
// page.
std::unique_ptr<ISetupPosCtrl> makeSetupPosPage(const SetupPageContext& context);

// The same with the given preview and pad clock (the clock: as PumpDeviceSettingsCtrl's).
std::unique_ptr<ISetupPosCtrl> makeSetupPosPageWithPreview(std::unique_ptr<IPumpPreview> preview,
                                                           PumpDeviceSettingsCtrl::Clock clock = {});

// The controller behind a page made here; null for any other page.
SetupPosCtrl* setupPosPageCtrl(ISetupPosCtrl* page);

// The "POS" tab: with "ServerManagement", in while the chosen server is there, after "Server Macros"; it
// previews the chosen device in the page's own panel.
SetupPageRow setupPosPageRow();
