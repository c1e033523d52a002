// What the profiles controller needs of the "Profiles" page's form: the profile list with its search field,
// the device list filtered to the selected server, the page's read-only, shown and enabled states, and one
// callback per list event. The page's form implements it and is a view of the controller's profile list
// model (it refills its list from the model on every notification); the controller only drives it.
//
//   form.onProfileSelectionChanged = [&] { ctrl.profileSelectionChanged(); };
//   form.setDeviceServerFilter("42");   // lists server 42's devices and reports the first one
//
// UI thread only.
#pragma once

#include "common/base/models/generic_model.h"

#include <functional>
#include <string>

class TfoProfilesAdmin : public GenericView {
public:
    virtual ~TfoProfilesAdmin() = default;

    // The form's own initialisation, run once by the controller's init before it installs the callbacks.
    virtual void initForm() = 0;
    // Read-only: a double click and Delete or Backspace on the list do nothing.
    virtual void setReadOnly(bool readOnly) = 0;
    virtual void setShown(bool shown) = 0;
    virtual void setFormEnabled(bool enabled) = 0;

    // The current row of the profile list; -1 for none.
    virtual int currentProfileRow() const = 0;
    // The text of the profile search field as typed.
    virtual std::string searchText() const = 0;
    // Lists only the devices whose "ServerId" is the text and makes the first of them current, which the
    // form reports through onDeviceChosen.
    virtual void setDeviceServerFilter(const std::string& serverId) = 0;

    // ---- Events, installed by the controller's init; an empty one is skipped.
    std::function<void()> onProfileSelectionChanged;
    // Double click on a row (not while read-only).
    std::function<void()> onProfileDoubleClicked;
    // Delete or Backspace on the list (not while read-only).
    std::function<void()> onProfileDeleteKey;
    std::function<void()> onSearchChanged;
    // A device was made current in the device list, by its "CameraUid".
    std::function<void(const std::string& cameraUid)> onDeviceChosen;

protected:
    TfoProfilesAdmin() = default;
    TfoProfilesAdmin(const TfoProfilesAdmin&) = default;
    TfoProfilesAdmin& operator=(const TfoProfilesAdmin&) = default;
};
