// LayoutTargetPanels: full screen and the target panels. An event's camera is shown on the target panels that
// watch the monitor of the layout that raised it, or full screen on that monitor; a second action for the
// camera shown full screen returns to the layout behind it. Keeps, per monitor, what its full-screen layout
// stands in for.
//
//   LayoutTargetPanels targets(context, steps);
//   targets.handleTargetAction(info);          // on a watching target panel, else full screen
//   targets.fullScreenLayoutBehind(monitor);   // what toggling returns to
//
// Showing a layout, wiring it and the selection are the layout controller's: the steps given at construction.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class ILayoutMonitorView;
class LayoutDisplayStyles;
class LayoutPlaybackButtons;
class LayoutScreens;
class TLayout;
class TfoViewerPanel;
class TfoViewerPanelTarget;
struct PanelDisplaySettings;
struct TargetActionInfo;

namespace vms_common::kova_core_client {
class OperatorRights;
class SourceUpdateGuard;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

class LayoutTargetPanels {
public:
    using ViewerCallback = std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&)>;
    // What the layout controller holds and these steps read (applyingCommand is set around a full-screen
    // toggle a target action makes).
    struct Context {
        const LayoutScreens& screens;
        LayoutPlaybackButtons& playbacks;
        const LayoutDisplayStyles& styles;
        const std::shared_ptr<const vms_common::kova_core_client::OperatorRights>& settings;
        const std::string& userSchemeId;
        const std::string& userName;
        const bool& editMode;
        const uint8_t& inputBlocked;
        bool& applyingCommand;
        const ViewerCallback& onViewerSelected;
    };
    // The layout controller's own steps.
    struct Steps {
        // The one way a monitor gets a layout.
        std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)> showLayout;
        // The full-screen layout gets the controller's layout events before it is shown.
        std::function<void(TLayout* layout)> wireLayout;
        std::function<void(TfoViewerPanel* panel)> panelSelected;
        std::function<std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard>()> holdSourceUpdates;
        // Whether the layout is still one the controller knows (it may have gone while shown full screen).
        std::function<bool(const TLayout* layout)> knowsLayout;
        // The controller's toggle, which a subclass may replace; a target action toggles through it.
        std::function<void(const PanelDisplaySettings& settings, ILayoutMonitorView* monitor)> toggleFullScreen;
    };

    LayoutTargetPanels(Context context, Steps steps) : context_(context), steps_(std::move(steps)) {}

    // Shows one camera full screen on the monitor (its full-screen layout), or, when that is shown, returns
    // to the layout behind it.
    void toggleFullScreen(const PanelDisplaySettings& settings, ILayoutMonitorView* monitor);
    // The event's camera on the target panels that watch the monitor of the layout that raised it, or full
    // screen on it (kind 4 always full screen; a second action for the camera shown full screen returns).
    void handleTargetAction(TargetActionInfo& info);
    void showOnTargetPanels(const TargetActionInfo& info, ILayoutMonitorView* monitor, int playbackIndex);
    void showDeviceOnTargetPanel(TfoViewerPanelTarget* panel, uint64_t serverId, int32_t deviceId, int displayType,
                                 int32_t osdStyleId, const std::string& osmId, int playbackIndex);
    // Over the screens that show a layout, in order: their layout's first panel of type 4 when it is a target
    // panel watching the monitor's number (1 to 4); null when none.
    TfoViewerPanelTarget* findTargetPanel(const ILayoutMonitorView* monitor) const;
    // The first target panel of every screen's layout loses its camera.
    void clearAllTargetPanels();
    // The n-th visible video panel of the selected screen's layout in reading order (modulo their number).
    void selectPanelByNumber(int number);
    // The live-and-playback controls panels of that playback index show the live tab (display types 1 and
    // 5) or the playback tab (2 and 6).
    void showControlsTab(int displayType, int playbackIndex);
    // Whether the monitor shows its full-screen layout now.
    bool showsFullScreen(const ILayoutMonitorView* monitor) const;
    // The layout behind the monitor's full-screen layout while that is shown and the layout is still known;
    // null otherwise.
    TLayout* fullScreenLayoutBehind(const ILayoutMonitorView* monitor) const;
    // Whether the layout is a monitor's full-screen layout standing in for the other layout.
    bool fullScreenStandsInFor(const TLayout* fullScreen, const TLayout* behind) const;

private:
    // What a monitor's full-screen layout stands in for.
    struct FullScreenReturn {
        TLayout* layoutBehind = nullptr;  // Not owned.
        int32_t panelId = 0;
    };

    Context context_;
    Steps steps_;
    std::map<const ILayoutMonitorView*, FullScreenReturn> fullScreenReturns_;
};
