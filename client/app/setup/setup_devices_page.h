// The devices page of the setup mode over the devices page controller: what the setup-mode controller and
// the settings bar ask of "Devices", answered by SetupDevicesCtrl and its tabs. Made by the setup mode's
// makers:
//
//   factories.set<ISetupDevicesCtrl>([&views](const SetupPageContext&) { return makeSetupDevicesPage(views); });
//
// The page owns the controller; the views outlive both. Operations the controller has no counterpart for
// (previews, the server's state and notices, the camera server list) do nothing; the first such call is
// logged. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/setup/devices/setup_devices_ctrl.h"

#include <memory>

struct SetupPageContext;
struct SetupPageRow;

class DevicesPageViews;
class QWidget;

namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
}  // namespace vms_common::kova_core_client

// Every view of `views` must be there (as SetupDevicesCtrl needs); `widget` is what the page area places
// (null: nothing).
std::unique_ptr<ISetupDevicesCtrl> makeSetupDevicesPage(const SetupDevicesViews& views, QWidget* widget = nullptr);

// The same over the page's own views (DevicesPageViews) of the context's media and thumbnails, the setup
// mode's maker of the page. The page area places a host of the page frame: when the area goes first, the host
// gives the frame back to the views.
std::unique_ptr<ISetupDevicesCtrl> makeSetupDevicesPageWithViews(const SetupPageContext& context);
// The views of a page made by makeSetupDevicesPageWithViews; null for any other page.
DevicesPageViews* setupDevicesPageViews(ISetupDevicesCtrl* page);

// The controller behind a page made by makeSetupDevicesPage; null for any other page.
SetupDevicesCtrl* setupDevicesPageCtrl(ISetupDevicesCtrl* page);

// The "Devices" tab: with "ServerManagement", its edits applied rather than saved.
SetupPageRow setupDevicesPageRow();
