// The camera tab's four live previews as real viewer panels: the small live image of the strip that moves
// between the tabs, the Live tab's large picture, the dewarping picture and the distortion picture. The
// camera setup controller points them at the shown camera, finds the dome of the tab's picture through
// them and sets the privacy flag on them.
//
//   CameraPreviewPanels previews(media, strip, detail);   // panels placed into the four frames
//   views.previews = &previews;
//   previews.editorDome = [&](int tab) { ... };           // the VCA and privacy editors' own previews
//
// The panels belong to this object: it deletes those its frames did not take with them. A panel asks for
// its stream only while it is shown, so the pages the operator does not look at cost nothing. UI thread
// only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QWidget;
class SetupDevicesCamerasDetailLiveImageView;
class TSetupDevicesCamerasDetailView_;
class TfoViewerPanelLive;
class TfoViewerPanelVideo;

namespace vms_common::kova_core_client {
class IMediaService;
}

class CameraPreviewPanels final : public ICameraPreviews {
public:
    // The privacy flag of a viewer: set, the camera's privacy masks are drawn over the picture.
    static constexpr int kPrivacyMaskFlag = 32;

    enum Panel { liveImage = 0, liveTab = 1, dewarp = 2, distortion = 3 };

    CameraPreviewPanels(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                        SetupDevicesCamerasDetailLiveImageView& strip, TSetupDevicesCamerasDetailView_& detail);
    ~CameraPreviewPanels();
    CameraPreviewPanels(const CameraPreviewPanels&) = delete;
    CameraPreviewPanels& operator=(const CameraPreviewPanels&) = delete;

    // The dome of an analytics editor's own preview (tabs 5 and 11); empty leaves those tabs without.
    std::function<std::shared_ptr<vms_common::dome::TDomeBase>(int tab)> editorDome;
    // Runs in the same pass as the four panels whenever a camera is started: every analytics editor's own
    // preview takes the camera, and the editor whose tab (5, 9 or 11) is currentTab loads it at once.
    std::function<void(uint64_t serverId, int deviceId, int currentTab)> startEditorPreviews;
    // Runs when the previews stop, after the four panels let their viewers go: the analytics editors drop
    // the camera they loaded and their own previews let theirs go.
    std::function<void()> stopEditorPreviews;

    void start(uint64_t serverId, int deviceId, int currentTab) override;
    void stop() override;
    std::shared_ptr<vms_common::dome::TDomeBase> domeOfTab(int tab) const override;
    void setPrivacyMasksShown(bool shown) override;
    void setViewerCallbacks(CameraViewerActivated activated, CameraViewerReleased released) override;

    // An analytics editor's own preview panel (not owned) also reports its viewers through the callbacks
    // of setViewerCallbacks; the callbacks it had run first. Null: nothing.
    void addEditorPanel(TfoViewerPanelVideo* panel);

    // Null once its frame has gone.
    TfoViewerPanelLive* panel(Panel which) const;

private:
    struct ViewerCallbacks {
        CameraViewerActivated activated;
        CameraViewerReleased released;
    };
    void bindViewerCallbacks(TfoViewerPanelVideo& panel);

    std::weak_ptr<vms_common::kova_core_client::IMediaService> media_;
    std::array<QPointer<TfoViewerPanelLive>, 4> panels_;
    // Shared with the panels' hooks, so that a panel that outlives this object calls nothing.
    std::shared_ptr<ViewerCallbacks> viewerCallbacks_ = std::make_shared<ViewerCallbacks>();
};
