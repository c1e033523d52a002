// The servers page of the setup mode over the servers controller: what the settings bar and the setup-mode
// controller ask of "Servers", answered by CtrlServers and its page. Not copied; the controller outlives it.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <memory>

struct SetupPageRow;

class CtrlServers;
class QWidget;

std::unique_ptr<ICtrlServers> makeSetupServersPage(CtrlServers& servers);

// Puts the servers controller's server picker into the frame above the setup pages (the main window's
// server picker frame, which the settings bar shows on the server-bound tabs). The frame holds a host of
// the picker: when the frame goes first, the host hands the picker back to the controller, which owns it.
// Nothing happens without a picker or a frame with a layout.
void placeSetupServerPicker(CtrlServers& servers, QWidget* frame);

// The "Servers" tab: with "ServerManagement"; its page follows the connection of its servers itself, and its
// row asks the chosen server for the macros again.
SetupPageRow setupServersPageRow();
