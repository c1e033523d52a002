// The two edge-recording screens as layouts an operator can put on a monitor like any other, and the holder
// of the edge servers page of the setup.
//
// CtrlEdgeRequest owns the layout "Edge Request", whose only content is the list of transfer requests of
// recordings kept on cameras' own storage; showing the layout starts the list, hiding it stops it.
//
// CtrlEdgeRecording owns the layout "Edge Recordings": the search and preview of those recordings. It
// chooses a server (the servers sorted by description in natural order), a camera of that server, streams
// the camera's edge recording (display type 32) through the export client, asks the engine's edge-image step
// for the recordings' preview pictures and plays a chosen recording through playback controller 0 and the
// live layout controller's target actions (object message 116).
//
//   CtrlEdgeRecording recordings(playbacks, &exports, std::move(view), std::move(previewCache));
//   recordings.onLayoutCreated = [&](TLayout* layout) { live.addExternalLayout(layout); };
//   recordings.setServer(&servers);
//   recordings.setSynchronizer(engine.edgeRecordingImageSynchronizer());
//   recordings.init();
//   ...on message 67 (UI thread): recordings.showQueuedImage();
//
// Threads: everything on the UI thread except the edge-image step's callback, which runs on the engine's
// threads: it scales the picture into a QImage, hands it to the preview cache (under the cache's lock) and
// posts message 67; nothing else of the controller is touched there.
#pragma once

#include "client/viewer/controllers/edge_recording_views.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IStorageExport;

namespace vms_common::kova_core {
class TKovaServerInfoList;
}
namespace vms_common::kova_core_client {
class EdgeRecordingImageSynchronizer;
class ImageRequester;
}  // namespace vms_common::kova_core_client

namespace edge_layout_details {
struct EdgeImageSink;
}

class CtrlEdgeRequest : public TCtrlLayout {
public:
    static constexpr const char* kLayoutName = "Edge Request";

    // The view is owned (not null).
    CtrlEdgeRequest(std::array<TCtrlPlayback, 2>& playbacks, std::unique_ptr<EdgeRequestView> view,
                    LayoutControllerContext context = {});
    // The view goes, then the layout, then the base.
    ~CtrlEdgeRequest() override;

    // Not owned; handed on to the view.
    void setDeviceNames(kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* names);
    // The layout is set up, handed to onLayoutCreated (the owner adds it to the live controller's external
    // layouts) and made to start and stop the view with its showing.
    void init() override;

    TLayout& layout() { return layout_; }

private:
    TLayout layout_;
    std::unique_ptr<EdgeRequestView> view_;
    // Not owned.
    kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>* deviceNames_ = nullptr;
};

class CtrlEdgeRecording : public TCtrlLayout {
public:
    static constexpr const char* kLayoutName = "Edge Recordings";
    // The display type of the edge-recording streams.
    static constexpr int kEdgeDisplayType = 32;
    // The OSD style id of the target actions raised here: no stored style.
    static constexpr int kNoOsdStyle = 2147483647;
    // Posted for every preview picture the engine hands over; its handler calls showQueuedImage.
    static constexpr int kPreviewReadyMessage = 67;
    // A shared TargetActionInfo for the live layout controller's handleTargetAction.
    static constexpr int kTargetActionMessage = 116;
    // The size previews and camera pictures are fitted into.
    static constexpr int kPreviewWidth = 200;
    static constexpr int kPreviewHeight = 150;

    // storageExport is not owned and outlives the controller; the view and the cache are owned (not null).
    CtrlEdgeRecording(std::array<TCtrlPlayback, 2>& playbacks, IStorageExport* storageExport,
                      std::unique_ptr<edge_recording::IEdgeRecordingView> view,
                      std::unique_ptr<edge_recording::IPreviewImageCache> imageQueue,
                      LayoutControllerContext context = {});
    // The step's callback and the requester's are taken away first; a picture being scaled on an engine
    // thread then still finds the cache it hands over to.
    ~CtrlEdgeRecording() override;

    // Shares the step and installs its image callback, replacing any earlier one.
    void setSynchronizer(std::shared_ptr<vms_common::kova_core_client::EdgeRecordingImageSynchronizer> synchronizer);
    // Installs the image callback when the requester is alive.
    void setEdgeRecordingPreviewImageRequester(std::weak_ptr<edge_recording::IPreviewImageRequester> requester);
    // The layout is set up and handed to onLayoutCreated; showing it activates the screen, hiding it makes
    // it idle (no edge stream, empty queues).
    void init() override;
    // Playback controller 0 moves to the chosen recording (stopped, audio off) and the action goes to the live
    // layout controller as object message 116.
    void handleTargetAction(TLayout::TargetActionInfo& info) override;
    // Message 67: the oldest handed-over picture is filed under the chosen camera.
    void showQueuedImage();

    // ---- What the screen's events lead to (public for the owner's wiring and the tests)
    // -1: no server. A position outside the list (the list changed) chooses none.
    void chooseServer(int index);
    // A uid the camera list's device model does not hold changes nothing.
    void chooseDevice(const QString& uid);
    void chooseRecording(int deviceId, const std::string& startDateTime);
    // The servers sorted in place, then summarised for the server picker.
    void reloadServers();
    void activate();
    void deactivate();

    TLayout& layout() { return layout_; }
    vms_common::kova_core::TKovaServerInfoList& serverInfos() { return *serverInfos_; }
    const std::string& selectedServerUid() const { return selectedServerUid_; }
    const QString& selectedDeviceUid() const { return selectedDeviceUid_; }
    uint64_t chosenServerId() const { return serverId_; }
    int chosenDeviceId() const { return deviceId_; }
    uint64_t streamHandle() const { return streamHandle_; }
    int osdStyleId() const { return osdStyleId_; }

    // The device thumbnail requester of the camera rows; set by the owner.
    std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnailRequester;

private:
    void installViewCallbacks();
    void showCameraPreview(const QByteArray& jpeg);

    TLayout layout_;
    std::unique_ptr<edge_recording::IEdgeRecordingView> view_;
    int osdStyleId_ = 0;
    std::unique_ptr<vms_common::kova_core::TKovaServerInfoList> serverInfos_;
    std::string selectedServerUid_;
    std::weak_ptr<edge_recording::IPreviewImageRequester> previewRequester_;
    IStorageExport* storageExport_ = nullptr;  // Not owned.
    std::shared_ptr<vms_common::kova_core_client::EdgeRecordingImageSynchronizer> synchronizer_;
    uint64_t streamHandle_ = 0;
    QString selectedDeviceUid_;
    uint64_t serverId_ = 0;
    int deviceId_ = 0;
    kova::TDateTime recordingDateTime_;
    // Shared with the step's callback, which may still run on an engine thread while the controller goes.
    std::shared_ptr<edge_recording::IPreviewImageCache> imageQueue_;
    std::shared_ptr<edge_layout_details::EdgeImageSink> imageSink_;
    // Released first in the destructor: a requester's late reply finds it expired.
    std::shared_ptr<char> alive_;
};

// The edge servers page of the setup ("Edge Server" tab), driven by the setup's settings bar.
class EdgeServersPage {
public:
    // The view is owned (not null) and hidden at once.
    explicit EdgeServersPage(std::unique_ptr<EdgeServersView> view);
    ~EdgeServersPage();
    EdgeServersPage(const EdgeServersPage&) = delete;
    EdgeServersPage& operator=(const EdgeServersPage&) = delete;

    // true: the model is connected and the page shown; false: the page is hidden, then disconnected.
    void setActive(bool active);
    void setReadOnly(bool readOnly);
    void setEnabled(bool enabled);
    EdgeServersView& view() { return *view_; }

private:
    std::unique_ptr<EdgeServersView> view_;
};
