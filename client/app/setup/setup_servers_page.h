// The servers page of the setup mode over the servers controller: what the settings bar and the setup-mode
// controller ask of "Servers", answered by CtrlServers and its page. Not copied; the controller outlives it.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <memory>

class CtrlServers;

std::unique_ptr<ICtrlServers> makeSetupServersPage(CtrlServers& servers);
