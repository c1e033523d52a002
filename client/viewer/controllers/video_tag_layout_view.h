// What the video-tag layout controller needs of the video-tag list: the table of the tags of all servers
// with its progress bar and storage-status line, the one-panel or four-panel area of the playback panels,
// the container of the timeline, and the operator's requests as callbacks. The video-tag list implements it.
//
//   view.onCurrentVideoTagChanged = [&] { showSelectedTag(); };
//   view.connectSignals();                     // once, after construction
//   view.setVideoTags(tags);                   // keeps the current row when it still exists
//
// UI thread only.
#pragma once

#include "client/views/tags/video_tag_model.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vms_common::kova_core_client {
class OperatorRights;
}
namespace vms_common::kova_storage {
class VideoTag;
}

class VideoTagLayout {
public:
    using Tag = std::shared_ptr<vms_common::kova_storage::VideoTag>;

    virtual ~VideoTagLayout() = default;
    // The screen itself; owned by the view.
    virtual QWidget* widget() = 0;
    // Connects the view's own widgets to the callbacks below.
    virtual void connectSignals() = 0;
    virtual void setVideoTags(const std::vector<Tag>& tags) = 0;
    // The last row for a negative row or one past the tags.
    virtual void selectRow(int row) = 0;
    // -1 when no row is current.
    virtual int currentRow() const = 0;
    // Empty when none is selected.
    virtual Tag getSelectedVideoTag() const = 0;
    // The bar hides itself at its maximum (100).
    virtual void setProgress(int value) = 0;
    virtual void setStorageStatus(const std::string& text) = 0;
    // The container of the one large panel, of the four small ones (n 0 to 3), of the playback controls.
    virtual QWidget* singlePanelWidget() = 0;
    virtual QWidget* quadPanelWidget(int n) = 0;
    virtual QWidget* panelControlWidget() = 0;
    // 1: one panel; 2: four panels.
    virtual int layoutType() const = 0;

    // Each may be empty.
    std::function<void()> onCurrentVideoTagChanged;
    std::function<void()> onReleaseVideoTag;
    std::function<void(const std::string& title, const std::string& comment)> onUpdateVideoTag;
    std::function<void()> onRefreshVideoTags;
    std::function<void()> onLayoutTypeChanged;
    // Names of a tag's server and device; the empty record for server id 0.
    std::function<VideoTagDeviceNames(uint64_t serverId, int32_t deviceId)> onDeviceInfo;
    // The logged-in operator's settings and rights; null: no right.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> settings;
};
