// LayoutPanelDevices: the cameras on the panels of the layouts. The one way a camera is put on a panel, the
// panels the macro actions and the other controllers name, the device names and streams after the merged
// device list changed, and the layouts marked changed for the owner.
//
//   LayoutPanelDevices devices(context, steps);
//   devices.setDeviceOnPanelNumber("D-1", 2, serverId, deviceId);   // a camera dropped on panel 2 of D-1
//   devices.refreshDeviceNames();                                    // after the merged device list changed
//
// The lists, settings and callbacks are the layout controller's members (set and replaced by its owner); this
// class reads them when it runs. Sequences, timelines and full screen are the controller's: the steps given at
// construction. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class LayoutList;
class LayoutPlaybackButtons;
class LayoutScreens;
class TLayout;
class TLayoutRemote;
class TfoViewerPanel;
class TfoViewerPanelVideo;
class VexorClientApi;

namespace vms_common::kova_core_client {
class OperatorRights;
class SourceUpdateGuard;
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

class LayoutPanelDevices {
public:
    using ViewerCallback = std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&)>;
    // What the layout controller holds and these steps read (layoutsChanged is set by setModified).
    struct Context {
        const LayoutScreens& screens;
        LayoutPlaybackButtons& playbacks;
        LayoutList& layouts;
        const LayoutList& receivedLayouts;
        const std::unique_ptr<TLayoutRemote>& remoteLayout;
        vms_common::kova_core_client::TDeviceSettingsList* const& deviceList;
        const std::shared_ptr<const vms_common::kova_core_client::OperatorRights>& settings;
        // The operator, first field of every audit line.
        const std::string& userName;
        const bool& editMode;
        // 1 blocks the cameras chosen by number.
        const uint8_t& inputBlocked;
        bool& layoutsChanged;
        VexorClientApi* const& clientApi;
        const ViewerCallback& onViewerSelected;
        const std::function<void(bool changed)>& onLayoutsChanged;
    };
    // The layout controller's own steps; each must be set.
    struct Steps {
        // The camera sequence of the panel with that tag stops.
        std::function<void(const std::string& panelTag)> stopSequence;
        std::function<void()> syncTimelines;
        std::function<std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard>()> holdSourceUpdates;
        // Whether the layout is a monitor's full-screen layout standing in for the other layout.
        std::function<bool(const TLayout* fullScreen, const TLayout* behind)> fullScreenStandsInFor;
    };

    LayoutPanelDevices(Context context, Steps steps) : context_(context), steps_(std::move(steps)) {}

    // Sets layoutsChanged; tells the owner (onLayoutsChanged) in edit mode or for an operator with the right
    // "ViewerManagement".
    void setModified();
    // The one way a camera is put on a panel: nothing for a panel that is no video panel, is a target panel
    // or already streams that camera. Otherwise a "SelectDevice" audit line, the camera (a running playback
    // of the panel's controller is stopped around the change and started again), the layouts marked changed
    // (with markChanged, for an operator who may change layouts, never for a received layout), the owner told
    // of the selected viewer, the remote layout's peer told when the panel is its own (or of the full-screen
    // layout standing in for it), and the timelines brought in step.
    void setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId, bool markChanged);
    // The layout shown on a screen with that id (the active layout for an empty id); the panel of that
    // number when it is above 0, else the selected panel for a negative index, else the panel at the index.
    // The panel's camera sequence stops first.
    void setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                          const std::string& layoutId);
    // Nothing without a panel number (0 or less).
    void setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId, int32_t deviceId);
    // On the selected panel of the active layout; its camera sequence stops first.
    void setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId);
    // The device of the device configuration record of that uid on the active layout's selected panel;
    // nothing for an empty uid or "-".
    void setDeviceByUid(const std::string& uid);
    // The device at 1-based position number of the merged device list on the active layout's selected video
    // panel; nothing in edit mode, while input is blocked, or for a number outside the list.
    void cameraByNumber(int number);
    // The active layout's selected panel; null without one.
    TfoViewerPanel* getSelectedPanel() const;
    // Written only when the first selected panel is a playback panel (type 2 or 6).
    void selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const;
    // The panel (found as by setDeviceOnPanel) loses its camera; target and non-video panels are left alone.
    void clearPanel(const std::string& layoutId, int panelIndex, int panelNumber);
    // Every video panel of the layouts shows its device's display name, or nothing for a device not in the
    // merged list.
    void refreshDeviceNames();
    // Every video panel of every monitor's layout showing a device of the list asks for its stream again.
    void restartDeviceStreams();
    // The server left the list: the shown layouts drop its devices; video panels of the layouts lose its
    // captions.
    void onServerRemoved(uint64_t serverId);
    void restartPanelByTag(const std::string& tagText);
    // Every video panel of every monitor's layout draws regions (3D PTZ) instead of steering, or steers again.
    void setRegionDrawing(bool on);
    // In thousandths of the picture; (0, 0, 1000, 1000) is ignored.
    void zoomSelectedPanel(int x, int y, int width, int height);
    // Whether the panel's viewer counts as selected right after the panel got its camera.
    bool viewerSelectionState(const TfoViewerPanelVideo* panel) const;

private:
    // A layout shown on a screen with that id, the active layout for an empty id; null when none.
    TLayout* layoutForAction(const std::string& layoutId) const;
    // The panel of the layout: by number when above 0, else the selected one for a negative index, else by
    // index.
    static TfoViewerPanel* panelForAction(TLayout* layout, int panelIndex, int panelNumber);
    // The owner hears of the panel's viewer, which carries the panel's selection state meanwhile.
    void tellViewerSelected(TfoViewerPanelVideo* video);

    Context context_;
    Steps steps_;
};
