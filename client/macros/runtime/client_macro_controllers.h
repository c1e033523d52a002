// The viewer's controllers that the client macro action handler drives: twelve pointers, none owned. The
// main controller fills the record once every controller exists and hands it to the viewer macro engine,
// which adds its own macro list and itself; the handler copies it whole.
//
//   VexorClientControllers controllers;
//   controllers.monitors = &monitorsCtrl;
//   controllers.layouts = &layoutCtrl;
//   ...
//   engine.init(controllers);             // the engine sets macros and macroEngine
//
// The servers, the system warnings and the system tab's microphone are reached through the narrow
// interfaces below, which their controllers' owners implement. UI thread only.
#pragma once

#include "common/base/lists/typed_list.h"

#include <cstdint>
#include <string>

class CtrlExport;
class MonitorsCtrl;
class MultiLayoutController;
class TCtrlLayout;
class TCtrlPlayback;

namespace vms_common::kova_core {
class TMacro;
class TSignalList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TCtrlUserServerConnection;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

namespace client_macros {

class ViewerMacroEngine;

// The recording servers of the session: their list and the host of the one the operator works with.
class MacroServers {
public:
    virtual ~MacroServers() = default;
    // Not owned; null when there is none.
    virtual vms_common::kova_core_client::TKovaServerList* serverList() = 0;
    // Empty when no server is current.
    virtual std::string currentHost() = 0;
};

class MacroSystemWarnings {
public:
    virtual ~MacroSystemWarnings() = default;
    virtual bool isViewVisible() = 0;
    virtual void showSystemEventView() = 0;
};

// The local microphone of the system tab.
class MacroMicrophone {
public:
    virtual ~MacroMicrophone() = default;
    // start: stream the microphone to the audio device (a conversation with another device stops first);
    // otherwise the running conversation stops.
    virtual void setConversation(const std::string& audioDevice, bool start) = 0;
};

using MacroList = kova::TSharedSafeTypedList<vms_common::kova_core::TMacro*>;

struct VexorClientControllers {
    // Whether all twelve are set.
    bool complete() const;

    MonitorsCtrl* monitors = nullptr;
    TCtrlLayout* layouts = nullptr;
    // The engine's viewer macros; not owning them.
    MacroList* macros = nullptr;
    MultiLayoutController* multiLayouts = nullptr;
    // The viewer's signal catalogue. (Qt reserves the word "signals".)
    vms_common::kova_core::TSignalList* signalList = nullptr;
    MacroServers* servers = nullptr;
    TCtrlPlayback* playback = nullptr;
    MacroSystemWarnings* systemWarnings = nullptr;
    CtrlExport* exporter = nullptr;
    ViewerMacroEngine* macroEngine = nullptr;
    MacroMicrophone* systemTab = nullptr;
    vms_common::kova_core_client::TCtrlUserServerConnection* userServer = nullptr;
};

}  // namespace client_macros
