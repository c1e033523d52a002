// CtrlVideoTagLayout: the built-in layout "Video Tags": the list of the video tags stored on all recording
// servers beside five playback panels and a timeline, served by the second playback controller. Picking a tag
// shows its camera in a playback panel, puts the timeline on it, moves playback to the tag and sets the export
// range to it; the operator can release a tag, change its title and comment and reload the list. The servers'
// push messages about tags (a new or changed tag, loading progress, a released tag) keep the list current.
//
//   CtrlVideoTagLayout tags(&playbacks[1], requestService, std::move(view));
//   tags.onLayoutCreated = [&](TLayout* layout) { live.assignLayoutEvents(layout); live.addExternalLayout(layout); };
//   tags.mediaService = media;
//   tags.init();
//   tags.applySettings(rights);
//
// The layout is always one of the live controller's external layouts, never one of its own: it is built in
// code, never read from or written to the operator's layouts text.
//
// Threads: the message handler is called on the servers' network threads. It touches nothing of the
// controller: it copies what it was given into a function that it posts to the UI thread (object message
// 112); the function runs the controller's handler only while the controller lives. Everything else runs on
// the UI thread.
#pragma once

#include "client/viewer/layouts/layout.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/media_engine/osd_style.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct ExportVideoData;
class TCtrlPlayback;
class TfoViewerPanelPlayback;
class TfoViewerPanelTimeline;
class VideoTagLayout;

namespace vms_common::kova_core_client {
class IMediaService;
class IServerRequestService;
class OperatorRights;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client
namespace vms_common::kova_storage {
class VideoTag;
}

class CtrlVideoTagLayout;

// Hands the servers' video-tag messages to the UI thread: every call copies its arguments into a function
// posted as object message 112, which does nothing once the controller is gone.
class VideoTagServerMessageHandler : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    VideoTagServerMessageHandler(CtrlVideoTagLayout* controller, std::weak_ptr<char> alive);

    void handleImage(uint64_t serverId, const vms_common::network::TNVPacket& picture, int kind) override;
    void handlePtzPosition(uint64_t serverId, int deviceId,
                           const vms_common::kova_core_client::PtzPosition* position) override;
    void handleDeviceSettings(uint64_t serverId, int deviceId,
                              vms_common::kova_core::TDeviceSettings* settings) override;
    void handleProcessSettings(uint64_t serverId, int deviceId,
                               vms_common::kova_core::TProcessSettings* settings) override;
    void handleServerConnectionReady(uint64_t serverId) override;
    void handleServerConnectionChange(uint64_t serverId, bool connected) override;
    void handleVideoTag(uint64_t serverId, vms_common::kova_storage::VideoTag& tag, int storageStatus) override;
    void handleVideoTagProgress(uint64_t serverId, int percent) override;
    void handleVideoTagReleased(uint64_t serverId, uint64_t tagId) override;

private:
    void post(std::function<void(CtrlVideoTagLayout&)> work) const;

    CtrlVideoTagLayout* controller_;  // Not owned; only dereferenced on the UI thread while alive_ holds.
    std::weak_ptr<char> alive_;
};

class CtrlVideoTagLayout {
public:
    static constexpr const char* kLayoutName = "Video Tags";
    // The code of the posted functions that bring the servers' messages to the UI thread.
    static constexpr int kPostFunction = 112;
    static constexpr int kPanelCount = 5;
    // The style of the five panels: no stored style.
    static constexpr int kPanelStyleId = 2147483647;
    // The timeline's zoom index when a tag is shown (5 seconds per 30 pixels).
    static constexpr int kTagZoomIndex = 11;

    // playback: the second playback controller (not owned, outlives this); requests: outlives this; the view
    // is owned (not null). Registers the message handler with the request service.
    CtrlVideoTagLayout(TCtrlPlayback* playback, vms_common::kova_core_client::IServerRequestService& requests,
                       std::unique_ptr<VideoTagLayout> view);
    // The handler's registration ends first (calls under way are waited for), posted messages find the
    // controller gone, and the layout lets go of the panels before the view, whose children they are, goes.
    ~CtrlVideoTagLayout();
    CtrlVideoTagLayout(const CtrlVideoTagLayout&) = delete;
    CtrlVideoTagLayout& operator=(const CtrlVideoTagLayout&) = delete;

    // The layout, its panels and timeline, the callbacks; once.
    void init();
    // The operator's settings into the controller, the layout, the view and the timeline; the panels show
    // privacy masks (viewer flag 32) unless the operator has "LiftPrivacyMask".
    void applySettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings);
    // The timeline panel's name text; nothing is redrawn.
    void setTimelineText(const std::string& text);
    // The layout forgets its panels (they stay the view's and this controller's).
    void forgetPanels();
    void showSelectedTag();
    void playTag(const vms_common::kova_storage::VideoTag& tag);
    void refresh();

    // ---- The servers' messages, on the UI thread
    void handleVideoTag(uint64_t serverId, const vms_common::kova_storage::VideoTag& tag, int storageStatus);
    void handleVideoTagProgress(uint64_t serverId, int percent);
    void handleVideoTagReleased(uint64_t serverId, uint64_t tagId);

    // ---- The view's requests
    void releaseSelectedTag();
    void updateSelectedTag(const std::string& title, const std::string& comment);

    TLayout& layout() { return layout_; }
    VideoTagLayout& view() { return *view_; }
    const std::vector<TfoViewerPanelPlayback*>& playbackPanels() const { return playbackPanels_; }
    TfoViewerPanelTimeline* timeline() const { return timeline_; }
    const std::vector<std::shared_ptr<vms_common::kova_storage::VideoTag>>& tags() const { return tags_; }
    int averageStorageStatus() const { return averageStorageStatus_; }

    // The operator, first field of the audit lines.
    std::string userName;
    // The media service the playback panels are built with; set before init.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    std::function<void(TLayout*)> onLayoutCreated;
    std::function<void(ExportVideoData*)> onExportVideo;
    std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&)> onDeviceViewerShown;

private:
    bool viewShown() const;
    // Whether every server in the load progress has reached 100.
    bool loadingComplete() const;

    vms_common::kova_core_client::IServerRequestService& requests_;
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription_;
    TLayout layout_;
    TCtrlPlayback* playback_ = nullptr;  // Not owned.
    std::unique_ptr<VideoTagLayout> view_;
    std::vector<std::shared_ptr<vms_common::kova_storage::VideoTag>> tags_;
    int averageStorageStatus_ = -1;
    int savedRow_ = -1;
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings_;
    // Children of the view's containers; the layout lists them but never deletes them.
    std::vector<TfoViewerPanelPlayback*> playbackPanels_;
    vms_common::kova_core_client::osd::Style panelStyle_;
    TfoViewerPanelTimeline* timeline_ = nullptr;
    // The last storage status per server, in arrival order.
    std::vector<std::pair<uint64_t, int>> storageStatus_;
    std::unordered_map<uint64_t, int> loadProgress_;
    // Released first in the destructor: functions posted before and run after find it expired.
    std::shared_ptr<char> alive_;
};
