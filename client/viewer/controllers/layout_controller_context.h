// LayoutControllerContext: what a layout controller is given when it is made, one record for each part that
// gives it: the live mode's callbacks, the viewer macros' configuration, the session's services and this
// client's identity, the user server's sends, the layout editor's options and its forms.
//
//   LayoutControllerContext context;
//   context.live.onLayoutShown = [&](const std::string& name) { ... };
//   TCtrlLayout layouts(playbacks, std::move(context));
//
// A part made after the controller gives its whole record through the controller's replace (the services,
// the client's identity, the user-server sends, the editor's options) or setEditorForms, in place of the
// record given before. Every callback may be empty: the step that raises it does nothing.
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout_model.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLayout;
class TfoLiveControls;
class TfoViewerPanelTarget;
class TfoViewerPanelVideo;
class VexorClientApi;

namespace kova {
class StringList;
}  // namespace kova

namespace vms_common::kova_core_client {
class IMediaService;
class TDeviceViewer;
class TimelineCacheClient;
}  // namespace vms_common::kova_core_client

// The live mode's: what the layouts tell the viewer around them, and the timeline store their panels share.
struct LayoutLiveHooks {
    // Copied into every layout when it is wired.
    std::function<void(const std::string& text)> onLivePanelText;
    std::function<void()> onSaveLayouts;
    std::function<void(uint64_t serverId, int32_t deviceId)> onMapDeviceSignal;
    // The layout status text of the client and the monitors (the video wall's report).
    std::function<std::string(const std::string& clientId, const std::string& clientName,
                              const std::string& clientAddress, const std::vector<ILayoutMonitorView*>& monitors)>
        layoutStatusText;
    std::function<void(TfoViewerPanelVideo*)> onLiveVideoPanelAdded;
    std::function<void(TfoViewerPanelVideo*)> onLiveVideoPanelRemoved;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelAdded;
    std::function<void(TfoViewerPanelTarget*)> onTargetPanelRemoved;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerAttached;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerReleased;
    std::function<void(TfoLiveControls*)> onLiveControlsAdded;
    std::function<void(TfoLiveControls*)> onLiveControlsRemoved;
    std::function<void(const std::string& macroName)> executeMacro;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)> onViewerSelected;
    // Every edit to the layouts; the setup's layouts page gives its own through TCtrlLayout::setOnLayoutsChanged.
    std::function<void(bool changed)> onLayoutsChanged;
    std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool notify)> onBeforeMonitorLayoutChange;
    std::function<void(ILayoutMonitorView* monitor, bool byCommand)> onMonitorLayoutChanged;
    std::function<void(const std::string& name)> onLayoutShown;
    // A modal warning to the operator (a frameless box with an Ok button).
    std::function<void(const QString& text)> showWarning;
    // A modal question with Yes and No (a frameless box); true for Yes. Unset: the client's message box.
    std::function<bool(const QString& text)> askQuestion;
    // Given the layout of the built-in screens (the edge-recording ones) in their init.
    std::function<void(TLayout*)> onLayoutCreated;
    // The layouts are about to be read again and every panel of them deleted: raised first, so that the owner
    // lets go of the panels it holds (the event list's, playback 0's).
    std::function<void()> layoutsReset;
    std::function<void(bool visible)> onSetupTabsVisible;
    std::function<void(const std::string& name)> onLayoutNameAccepted;
    std::function<void(const std::string& title, const std::string& monitorId)> onMonitorRemoved;
    // The store every timeline panel gets; not owned, may be null.
    vms_common::kova_core_client::TimelineCacheClient* timelineContext = nullptr;
};

// The viewer macros' configuration: the macros of button panels and map items, and the macros and
// multi-layouts that name a layout (both asked before a delete, both told of a rename).
struct LayoutMacroHooks {
    std::function<QString(const std::string& key)> findButtonMacro;
    std::function<QString(const std::string& key, const QString& current)> editButtonMacro;
    std::function<QString(const std::string& key, const QString& current)> editMapItemMacro;
    std::function<void(const QString& macroUid)> onButtonMacroRemoved;
    std::function<bool(const std::string& name)> isLayoutInMultiLayout;
    std::function<kova::StringList(const std::string& name)> macrosUsingLayout;
    std::function<void(const std::string& oldName, const std::string& newName)> onLayoutRenamed;
    std::function<void(const std::string& name)> onLayoutDeleted;
};

// The session's services: the media service every new layout gets, and the command API (not owned; null:
// none).
struct LayoutServices {
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    VexorClientApi* clientApi = nullptr;
};

// This client's identity in the layout status.
struct LayoutClientIdentity {
    std::string clientId;
    std::string clientName;
    std::string clientAddress;
};

// The main controller's sends to the user server, handed on to the map panels and the layout editor: a map
// image's name asked for (0x40110111), a layout name to check (0x40110118), a map image stored with its bytes
// (0x4011010F).
struct LayoutUserServerSends {
    std::function<void(const std::string& text)> sendUserServerText1;
    std::function<void(const std::string& text)> sendUserServerText2;
    std::function<void(const std::string& text, const void* data, int size)> sendUserServerData;
};

// The client options "EnableAudioPanel" and "EnableTimelinePanel", and the client's resolution list; read by
// init.
struct LayoutEditorOptions {
    bool audioPanelsEnabled = false;
    bool timelinePanelEnabled = false;
    std::vector<Resolution> clientResolutions;
};

// The layout editor's forms (each may be null: its steps are skipped). The layout manager is the largest form
// of the client: the giver may leave it null and give the way to make it instead, and
// TCtrlLayout::layoutManagerForm makes it the first time the editor needs it.
struct LayoutEditorFormSet {
    std::unique_ptr<TfoLayoutManager> layoutManager;
    std::function<std::unique_ptr<TfoLayoutManager>()> makeLayoutManager;
    std::unique_ptr<TfoNewLayout> newLayoutDialog;
    std::unique_ptr<TfoAddItem> nameDialog;
    std::unique_ptr<TfoEventHistorySettings> eventHistorySettings;
};

struct LayoutControllerContext {
    LayoutLiveHooks live;
    LayoutMacroHooks macros;
    LayoutServices services;
    LayoutClientIdentity client;
    LayoutUserServerSends sends;
    LayoutEditorOptions editorOptions;
    LayoutEditorFormSet forms;
};
