// The camera list that the devices page and the profiles page pick a camera from: the cameras'
// configuration records with their thumbnails, address and driver, without the list's own buttons.
//
//   if (prepareCameraPickerList(*form_->devices, delegate_, "ProfilesAdminPage")) {
//       form_->devices->addCurrentUidCallback([this](const QString& uid) { reportDevice(uid); });
//   }
//   prepareCameraPickerDelegate(delegate_, this, thumbnails_, "ProfilesAdminPage");
//
// UI thread only.
#pragma once

#include <memory>

class ClientListView;
class QObject;

namespace ryx::view {
class ResourceDelegate;
}
namespace vms_common::kova_core_client {
class ImageRequester;
}

// The list shows the cameras' records through delegate: the driver, address and location filters off, no
// buttons, the camera icon, sorted by name with name, id, address and driver as the sort keys offered. False,
// logged under owner, when no camera configuration controller is registered: the list then stays empty.
bool prepareCameraPickerList(ClientListView& list, ryx::view::ResourceDelegate& delegate, const char* owner);

// The delegate shows a camera's address and driver under its name, its thumbnail and its status; a missing
// thumbnail is asked of requester while the server link still holds it (else the row stays without one).
// context: the object whose life bounds the requests.
void prepareCameraPickerDelegate(ryx::view::ResourceDelegate& delegate, QObject* context,
                                 std::weak_ptr<vms_common::kova_core_client::ImageRequester> requester,
                                 const char* owner);
