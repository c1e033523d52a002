// The devices page of the setup mode over the devices page controller: what the setup-mode controller and
// the settings bar ask of "Devices", answered by SetupDevicesCtrl and its tabs. Made for
// SetupPageFactories::devices:
//
//   factories.devices = [&views](SetupPageFactories::Media, const SetupPageFactories::Thumbnails&) {
//       return makeSetupDevicesPage(views);
//   };
//
// The page owns the controller; the views outlive both. Operations the controller has no counterpart for
// (previews, the server's state and notices, the camera server list) do nothing; the first such call is
// logged. UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"
#include "client/setup/devices/setup_devices_ctrl.h"

#include <memory>

class QWidget;

// Every view of `views` must be there (as SetupDevicesCtrl needs); `widget` is what the page area places
// (null: nothing).
std::unique_ptr<ISetupDevicesCtrl> makeSetupDevicesPage(const SetupDevicesViews& views, QWidget* widget = nullptr);

// The controller behind a page made by makeSetupDevicesPage; null for any other page.
SetupDevicesCtrl* setupDevicesPageCtrl(ISetupDevicesCtrl* page);
