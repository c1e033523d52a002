// The setup mode's steps for two administration pages: the device groups editor and the users, roles and
// rights page are placed into the page area, hidden, and the device groups editor gets the setup mode's
// device list after every refill.
//
//   placeUserGroupPage(userGroups, area);      // placed, and hidden until its tab is chosen
//   placeDeviceGroupPage(deviceGroups, area);  // placed as it is
//   updateDeviceGroupPage(deviceGroups, cameraNames);
//
// None keeps a reference to what it is given; a null page or an area without layout places nothing.
// UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

class QWidget;

// The editor into the area's layout; shown or hidden as it was.
void placeDeviceGroupPage(ITfoDeviceGroup* editor, QWidget* area);
// The editor's stop step, then hidden.
void hideDeviceGroupPage(ITfoDeviceGroup* editor);
// The setup mode's device list, unchanged, to the editor.
void updateDeviceGroupPage(ITfoDeviceGroup* editor, DeviceNameList* devices);
// The page into the area's layout, then hidden.
void placeUserGroupPage(ITfoUserGroup* page, QWidget* area);
