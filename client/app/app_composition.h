// The program's composition: the makers of every part that the main controller owns but other libraries
// provide (the monitors, the servers, the live mode's and the setup mode's controllers and pages). The
// program's start-up and the composition test call this one function, so that a part the program leaves out
// is a part the test finds missing.
//
//   MainControllerParts parts = composeMainControllerParts(environment.directories);
//   TCtrlMain ctrlMain(commandPort, listenPort, httpPort, std::move(parts));
//
// UI thread only, after the application object and the client environment exist.
#pragma once

#include "client/app/main_controller_parts.h"

#include <functional>
#include <string>

class KovaEventFilter;
class TCtrlMain;

namespace vms_common::kova_core_client {
class BaseClientDirectories;
}

// Also installs the process-wide makers the parts' controllers reach without an owner (the user profile
// dialog of the setup mode, the user-scheme service of the timeline and event list panels and the export
// dialogs).
MainControllerParts composeMainControllerParts(const vms_common::kova_core_client::BaseClientDirectories& folders);

// Every maker of the parts by its name in the composition ("live.exportCtrl", "setup Devices", ...) and
// whether it is set. A maker added to one of the parts' records and not to this list fails to compile (the
// records' sizes are checked), and the setup pages' makers are named by the rows of the pages the setup mode
// makes, so the list cannot fall behind the records or the page table.
void forEachMainControllerPart(const MainControllerParts& parts,
                               const std::function<void(const char* name, bool set)>& visit);

// The application's event filter handing the posted messages and objects, the key presses and the operator's
// activity to the initialised main controller, which outlives the binding (the filter is unbound first).
void bindApplicationEvents(KovaEventFilter& filter, TCtrlMain& ctrlMain);
