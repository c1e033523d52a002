// How a layout binds the panels it makes, by their kind: each panel's hooks call back into the layout, and
// the panel takes copies of the owner's callbacks (LayoutCallbacks) it uses when it is bound, so the owner
// sets its callbacks before the first panel exists. Each setter does nothing for another class or a null
// panel.
//
//   TfoViewerPanel* panel = makeViewerPanel(code, mediaService, background);
//   layout.binding().bindPanel(panel, code);   // createPanel does this through setFormProperties
//
// Owned by its layout. UI thread only.
#pragma once

#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_target_action.h"

#include <functional>

class TfoLiveControls;
class TfoPlayback;
class TfoViewerPanel;
class TLayout;

class LayoutBinding {
public:
    using DisplayType = vms_common::kova_core_types::TDisplayType;

    explicit LayoutBinding(TLayout& layout);
    LayoutBinding(const LayoutBinding&) = delete;
    LayoutBinding& operator=(const LayoutBinding&) = delete;

    // Connects the panel's snapping, guide lines, selection and change hooks to the layout, relays its
    // mouseDown to the background's, and binds it by the kind of the code.
    void bindPanel(TfoViewerPanel* panel, DisplayType code);

    void setVideoPanelProperties(TfoViewerPanel* panel);
    void setLivePanelProperties(TfoViewerPanel* panel);
    void setDewarpingPanelProperties(TfoViewerPanel* panel);
    void setTimelinePanelProperties(TfoViewerPanel* panel);
    void setCounterPanelProperties(TfoViewerPanel* panel);
    void setGeoMapPanelProperties(TfoViewerPanel* panel);
    void setEventListPanelProperties(TfoViewerPanel* panel);
    void setEventLivePanelProperties(TfoViewerPanel* panel);
    void setTargetPanelProperties(TfoViewerPanel* panel);
    void setEventHistoryPanelProperties(TfoViewerPanel* panel);
    void setAudioPanelProperties(TfoViewerPanel* panel);
    void setDeviceListPanelProperties(TfoViewerPanel* panel);
    void setButtonPanelProperties(TfoViewerPanel* panel);
    void setControlsPanelProperties(TfoViewerPanel* panel);
    // Hands a controls panel's playback and live parts to the callbacks (attach or detach).
    void bindControlsPanel(TfoViewerPanel* panel, const std::function<void(TfoPlayback*)>& playback,
                           const std::function<void(TfoLiveControls*)>& live);
    // Tells the owner that a controls, live, target or timeline panel goes away.
    void releasePanel(TfoViewerPanel* panel);
    // Fills in the layout's tag; nothing more without target mode. The special layouts ("Full Screen",
    // "Vexor Search", "Video Tags", "Edge Recordings") hand the action to onTargetAction when it is set; any
    // other action is posted to the main controller.
    void handleTargetAction(TargetActionInfo& info);

private:
    TLayout& layout_;  // Owns this binding.
};
