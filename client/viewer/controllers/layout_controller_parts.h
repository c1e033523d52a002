// LayoutControllerParts: the layout controller's jobs that have classes of their own, and how they are tied
// together: the owner's hooks they read, and the steps one part takes through another or the controller.
//
// TCtrlLayout inherits it privately. The hooks come first, so the parts are built over hooks that exist,
// and go before them. A step calls the controller only when a part takes it, never while the parts are
// built; the controller's virtual functions are reached through the controller, so a subclass's createLayout
// and toggleFullScreen are the ones a part reaches.
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/kept_layout_sections.h"
#include "client/viewer/controllers/layout_controller_hooks.h"
#include "client/viewer/controllers/layout_display_styles.h"
#include "client/viewer/controllers/layout_editor.h"
#include "client/viewer/controllers/layout_map_actions.h"
#include "client/viewer/controllers/layout_monitor_placement.h"
#include "client/viewer/controllers/layout_panel_devices.h"
#include "client/viewer/controllers/layout_playback_buttons.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/layout_sequences.h"
#include "client/viewer/controllers/layout_target_panels.h"
#include "client/viewer/controllers/layout_timelines.h"
#include "client/viewer/controllers/layouts_store.h"
#include "client/viewer/controllers/playback_controller.h"

#include <array>

class TCtrlLayout;

struct LayoutControllerParts {
    LayoutControllerParts(TCtrlLayout& owner, std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context);

    // The context's records and what the owner reads (see TCtrlLayout::hooks()).
    LayoutControllerHooks hooks_;
    std::array<TCtrlPlayback, 2>& playbacks_;
    // Sections that did not load, as they came, in file order.
    KeptLayoutSections kept_;
    // Parses and writes the layouts text; after the layouts, so its worker stops before they go.
    LayoutsStore layoutsStore_;
    LayoutScreens screens_;
    LayoutPlaybackButtons playbackButtons_;
    LayoutDisplayStyles displayStyles_;
    LayoutSequences cameraSequences_;
    LayoutTargetPanels targetPanels_;
    LayoutTimelines timelines_;
    LayoutPanelDevices panelDevices_;
    LayoutMapActions mapActions_;
    LayoutEditor editor_;
    LayoutMonitorPlacement placement_;

private:
    LayoutTargetPanels::Steps targetPanelSteps(TCtrlLayout& owner);
    LayoutPanelDevices::Context panelDeviceContext(LayoutControllerHooks& hooks);
    LayoutPanelDevices::Steps panelDeviceSteps(TCtrlLayout& owner);
    static LayoutEditor::Context editorContext(LayoutControllerHooks& hooks);
    LayoutEditor::Steps editorSteps(TCtrlLayout& owner);
    static LayoutMonitorPlacement::Context placementContext(LayoutControllerHooks& hooks);
    LayoutMonitorPlacement::Steps placementSteps(TCtrlLayout& owner);
};
