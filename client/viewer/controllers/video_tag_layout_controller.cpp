#include "client/viewer/controllers/video_tag_layout_controller.h"

#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/controllers/video_tag_layout_view.h"
#include "client/viewer/layouts/layout_tag.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "common/base/strings/delimited_fields.h"
#include "common/link_records/requests/server_request_service.h"
#include "common/media/tags/video_tag.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_check.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGridLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string>

namespace kcc = vms_common::kova_core_client;
namespace kst = vms_common::kova_storage;

namespace {

constexpr int kVideoTagPrivacyFlag = 32;
constexpr int kVideoTagPlaybackIndex = 1;
constexpr int kVideoTagFullProgress = 100;
constexpr double kVideoTagSecondsPerDay = 86400.0;

// Puts the panel into the container, giving the container a margin-free grid when it has no layout yet.
void videoTagAttach(TfoViewerPanelVideo* panel, QWidget* container)
{
    if (container == nullptr) {
        return;
    }
    if (container->layout() == nullptr) {
        auto* grid = new QGridLayout(container);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    container->layout()->addWidget(panel);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// VideoTagServerMessageHandler

VideoTagServerMessageHandler::VideoTagServerMessageHandler(CtrlVideoTagLayout* controller, std::weak_ptr<char> alive)
    : controller_(controller), alive_(std::move(alive))
{
}

void VideoTagServerMessageHandler::handleImage(uint64_t, const vms_common::network::TNVPacket&, int)
{
}
void VideoTagServerMessageHandler::handlePtzPosition(uint64_t, int, const kcc::PtzPosition*)
{
}
void VideoTagServerMessageHandler::handleDeviceSettings(uint64_t, int, vms_common::kova_core::TDeviceSettings*)
{
}
void VideoTagServerMessageHandler::handleProcessSettings(uint64_t, int, vms_common::kova_core::TProcessSettings*)
{
}
void VideoTagServerMessageHandler::handleServerConnectionReady(uint64_t)
{
}
void VideoTagServerMessageHandler::handleServerConnectionChange(uint64_t, bool)
{
}

void VideoTagServerMessageHandler::handleVideoTag(uint64_t serverId, kst::VideoTag& tag, int storageStatus)
{
    post([serverId, copy = kst::VideoTag(tag), storageStatus](CtrlVideoTagLayout& controller) {
        controller.handleVideoTag(serverId, copy, storageStatus);
    });
}

void VideoTagServerMessageHandler::handleVideoTagProgress(uint64_t serverId, int percent)
{
    post([serverId, percent](CtrlVideoTagLayout& controller) { controller.handleVideoTagProgress(serverId, percent); });
}

void VideoTagServerMessageHandler::handleVideoTagReleased(uint64_t serverId, uint64_t tagId)
{
    post([serverId, tagId](CtrlVideoTagLayout& controller) { controller.handleVideoTagReleased(serverId, tagId); });
}

void VideoTagServerMessageHandler::post(std::function<void(CtrlVideoTagLayout&)> work) const
{
    auto run =
        std::make_shared<std::function<void()>>([controller = controller_, alive = alive_, work = std::move(work)] {
            if (alive.expired()) {
                return;
            }
            vms_common::logger::guardedCall("CtrlVideoTagLayout server message", [&] { work(*controller); });
        });
    postObject(CtrlVideoTagLayout::kPostFunction, run);
}

// ---------------------------------------------------------------------------------------------------------
// CtrlVideoTagLayout

CtrlVideoTagLayout::CtrlVideoTagLayout(TCtrlPlayback* playback, kcc::IServerRequestService& requests,
                                       std::unique_ptr<VideoTagLayout> view)
    : requests_(requests), playback_(playback), view_(std::move(view)), alive_(std::make_shared<char>(0))
{
    VEXOR_CHECK(view_ != nullptr);
    subscription_ =
        requests_.subscribeMessages(std::make_shared<VideoTagServerMessageHandler>(this, std::weak_ptr<char>(alive_)));
    if (view_) {
        timeline_ = new TfoViewerPanelTimeline(view_->widget());
        timeline_->playbackGroup = kVideoTagPlaybackIndex;
    }
}

CtrlVideoTagLayout::~CtrlVideoTagLayout()
{
    alive_.reset();
    // Waits for handler calls under way on the network threads; none comes afterwards.
    subscription_.reset();
    layout_.callbacks().onShown = nullptr;
    layout_.callbacks().onHidden = nullptr;
    // The layout's list owns what it holds; the panels are the view's children and go with it. Nothing is
    // reported on the way out: whoever wired the layout may be gone already.
    layout_.selectedPanel = nullptr;
    std::fill(layout_.panels.begin(), layout_.panels.end(), nullptr);
    layout_.panels.Clear();
    if (timeline_ != nullptr) {
        timeline_->clearCallbacks();
        timeline_->exportButtons().onExportVideo = nullptr;
    }
    for (TfoViewerPanelPlayback* panel : playbackPanels_) {
        panel->clearCallbacks();
    }
}

bool CtrlVideoTagLayout::viewShown() const
{
    return view_ && view_->widget()->isVisible();
}

bool CtrlVideoTagLayout::loadingComplete() const
{
    return std::all_of(loadProgress_.begin(), loadProgress_.end(),
                       [](const auto& entry) { return entry.second >= kVideoTagFullProgress; });
}

void CtrlVideoTagLayout::init()
{
    if (!view_) {
        return;
    }
    // 1. The layout: built in code, kept when hidden (its panels belong to the view).
    const std::string tagText = layoutNameTag(kLayoutName);
    layout_.sectionName = kLayoutName;
    const QByteArray tagBytes = QByteArray::fromBase64(QByteArray::fromStdString(tagText));
    if (tagBytes.size() == static_cast<int>(layout_.tag.size())) {
        TLayout::Tag tag{};
        std::copy(tagBytes.begin(), tagBytes.end(), tag.begin());
        layout_.tag = tag;
    }
    // The panels' events name their layout by this id.
    layout_.id = tagText;
    layout_.version = 2;
    layout_.hasTargetMode = true;
    layout_.fixedResolution = true;
    layout_.panelsLoaded = true;
    layout_.reloadOnShow = false;
    layout_.unloadWhenHidden = false;
    if (onLayoutCreated) {
        onLayoutCreated(&layout_);
    }
    layout_.setContentWidget(view_->widget());

    // 2. The layout's and the view's callbacks.
    layout_.callbacks().onShown = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout shown", [this] {
            if (playback_ != nullptr) {
                playback_->selectDateTime(kova::TDateTime(0.0));
            }
            view_->widget()->setVisible(true);
            refresh();
        });
    };
    layout_.callbacks().onHidden = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout hidden", [this] {
            for (TfoViewerPanelPlayback* panel : playbackPanels_) {
                panel->deactivate();
            }
            tags_.clear();
        });
    };
    view_->onCurrentVideoTagChanged = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout tag", [this] { showSelectedTag(); });
    };
    view_->onReleaseVideoTag = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout release", [this] { releaseSelectedTag(); });
    };
    view_->onUpdateVideoTag = [this](const std::string& title, const std::string& comment) {
        vms_common::logger::guardedCall("CtrlVideoTagLayout update", [&] { updateSelectedTag(title, comment); });
    };
    view_->onRefreshVideoTags = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout refresh", [this] { refresh(); });
    };
    view_->onLayoutTypeChanged = [this] {
        vms_common::logger::guardedCall("CtrlVideoTagLayout display mode", [this] {
            showSelectedTag();
            if (playback_ != nullptr) {
                playback_->refreshIfStopped();
            }
        });
    };
    view_->onDeviceInfo = [this](uint64_t serverId, int32_t deviceId) {
        VideoTagDeviceNames names;
        if (serverId == 0) {
            return names;
        }
        names.serverId = serverId;
        names.serverName = requests_.getServerDescription(serverId);
        names.deviceId = deviceId;
        names.deviceName = requests_.getDeviceName(serverId, deviceId);
        return names;
    };

    // 3. The panels' style: the device's name and the playback time on, no stored style.
    panelStyle_.indicators[kcc::osd::TextDeviceName] = true;
    panelStyle_.indicators[kcc::osd::TextPlaybackDateTime] = true;
    panelStyle_.id = kPanelStyleId;

    // 4. Five playback panels of the second playback controller.
    for (int i = 0; i < kPanelCount; ++i) {
        auto* panel = new TfoViewerPanelPlayback(view_->widget(), mediaService);
        panel->viewerId = kVideoTagPlaybackIndex;
        if (!layout_.addPanel(panel)) {
            delete panel;
            continue;
        }
        layout_.setFormProperties(panel, vms_common::kova_core_types::Playback);
        panel->setOsdStyle(panelStyle_);
        panel->layoutId = tagText;
        playbackPanels_.push_back(panel);
    }

    // 5. The view's own widgets.
    view_->connectSignals();

    // 6. The large container takes the first panel, the four small ones the others.
    for (size_t i = 0; i < playbackPanels_.size(); ++i) {
        videoTagAttach(playbackPanels_[i],
                       i == 0 ? view_->singlePanelWidget() : view_->quadPanelWidget(static_cast<int>(i) - 1));
    }

    // 7. The timeline, disabled until a tag is shown; its export requests go to the owner.
    if (layout_.addPanel(timeline_)) {
        layout_.setFormProperties(timeline_, vms_common::kova_core_types::Timeline);
    }
    if (QWidget* controls = view_->panelControlWidget()) {
        if (controls->layout() == nullptr) {
            auto* grid = new QGridLayout(controls);
            grid->setContentsMargins(0, 0, 0, 0);
        }
        controls->layout()->addWidget(timeline_);
    }
    timeline_->setEnabled(false);
    timeline_->exportButtons().onExportVideo = [this](ExportVideoData* data) {
        if (onExportVideo) {
            onExportVideo(data);
        }
    };
}

void CtrlVideoTagLayout::applySettings(std::shared_ptr<const kcc::OperatorRights> settings)
{
    settings_ = std::move(settings);
    layout_.userSettings = settings_;
    if (view_) {
        view_->settings = settings_;
    }
    if (timeline_ != nullptr && settings_) {
        timeline_->setSettings(*settings_);
    }
    const bool lift = settings_ && settings_->liftPrivacyMask;
    for (TfoViewerPanelPlayback* panel : playbackPanels_) {
        panel->setViewerFlag(kVideoTagPrivacyFlag, !lift);
    }
}

void CtrlVideoTagLayout::setTimelineText(const std::string& text)
{
    if (timeline_ != nullptr) {
        timeline_->name = text;
    }
}

void CtrlVideoTagLayout::forgetPanels()
{
    // The layout's list owns what it holds: the entries are taken out before it is cleared, so the panels
    // stay alive in the view.
    layout_.selectedPanel = nullptr;
    for (TfoViewerPanel*& panel : layout_.panels) {
        layout_.binding().releasePanel(panel);
        panel = nullptr;
    }
    layout_.panels.Clear();
    layout_.release();
    if (timeline_ != nullptr) {
        timeline_->onDestroyed = nullptr;
    }
}

void CtrlVideoTagLayout::refresh()
{
    if (!view_) {
        return;
    }
    savedRow_ = view_->currentRow();
    view_->setProgress(0);
    tags_.clear();
    view_->setVideoTags(tags_);
    storageStatus_.clear();
    loadProgress_.clear();
    averageStorageStatus_ = -1;
    for (const uint64_t serverId : requests_.requestVideoTags(0)) {
        loadProgress_[serverId] = 0;
    }
}

void CtrlVideoTagLayout::showSelectedTag()
{
    if (!view_ || timeline_ == nullptr) {
        return;
    }
    timeline_->setEnabled(false);
    for (TfoViewerPanelPlayback* panel : playbackPanels_) {
        panel->deactivate();
    }
    const std::shared_ptr<kst::VideoTag> tag = view_->getSelectedVideoTag();
    if (tag) {
        if (tag->deviceId <= 0) {
            timeline_->setDeviceList(nullptr);
        } else if (!playbackPanels_.empty()) {
            TfoViewerPanelPlayback* panel =
                view_->layoutType() == 1 || playbackPanels_.size() < 2 ? playbackPanels_[0] : playbackPanels_[1];
            panel->setDeviceId(tag->serverId, tag->deviceId);
            kcc::TDeviceSettingsList devices(true, false);
            const std::shared_ptr<kcc::TDeviceViewer> viewer = panel->viewer();
            if (viewer && viewer->settings != nullptr) {
                devices.add(new kcc::TDeviceSettings(*viewer->settings));
            }
            timeline_->setDeviceList(&devices);
            if (onDeviceViewerShown) {
                onDeviceViewerShown(viewer);
            }
        }
        timeline_->setEnabled(true);
        playTag(*tag);
        timeline_->setDisplayKind("videotag", true);
    } else {
        if (playback_ != nullptr) {
            playback_->selectDateTime(kova::TDateTime(0.0));
        }
        timeline_->setDeviceList(nullptr);
    }
    timeline_->setZoomIndex(kTagZoomIndex);
}

void CtrlVideoTagLayout::playTag(const kst::VideoTag& tag)
{
    if (playback_ == nullptr) {
        return;
    }
    double position = tag.eventTime.value();
    if (position == 0.0) {
        position = tag.startTime.value();
        if (const std::optional<int32_t> offset = requests_.getVideoTagStartOffset(tag.serverId)) {
            position += *offset / kVideoTagSecondsPerDay;
        }
    }
    playback_->setPlaybackDateTime(kova::TDateTime(position), std::string());
    playback_->setExportRange(tag.startTime.value(), tag.endTime.value());
}

void CtrlVideoTagLayout::handleVideoTag(uint64_t serverId, const kst::VideoTag& tag, int storageStatus)
{
    if (!viewShown()) {
        return;
    }
    auto status = std::find_if(storageStatus_.begin(), storageStatus_.end(),
                               [serverId](const auto& entry) { return entry.first == serverId; });
    if (status != storageStatus_.end()) {
        status->second = storageStatus;
    } else {
        storageStatus_.emplace_back(serverId, storageStatus);
    }
    for (std::shared_ptr<kst::VideoTag>& held : tags_) {
        if (held->id == tag.id && held->serverId == tag.serverId) {
            held = std::make_shared<kst::VideoTag>(tag);
            view_->setVideoTags(tags_);
            return;
        }
    }
    tags_.push_back(std::make_shared<kst::VideoTag>(tag));
    const auto progress = loadProgress_.find(serverId);
    if (progress != loadProgress_.end() && progress->second >= kVideoTagFullProgress) {
        view_->setVideoTags(tags_);
    }
}

void CtrlVideoTagLayout::handleVideoTagProgress(uint64_t serverId, int percent)
{
    if (!viewShown()) {
        return;
    }
    loadProgress_[serverId] = percent;
    int64_t sum = 0;
    for (const auto& entry : loadProgress_) {
        sum += entry.second;
    }
    view_->setProgress(static_cast<int>(sum / static_cast<int64_t>(loadProgress_.size())));
    if (!loadingComplete()) {
        return;
    }
    view_->setVideoTags(tags_);
    view_->selectRow(savedRow_ >= 0 ? savedRow_ : 0);
    if (averageStorageStatus_ < 0) {
        int64_t total = 0;
        for (const auto& entry : storageStatus_) {
            total += entry.second;
        }
        averageStorageStatus_ =
            storageStatus_.empty() ? 0 : static_cast<int>(total / static_cast<int64_t>(storageStatus_.size()));
    }
    const QString label = QCoreApplication::translate(
        "CtrlVideoTagLayout", "Average tagged video storage status for all servers with video tags is");
    view_->setStorageStatus(label.toStdString() + ": " + std::to_string(averageStorageStatus_) + "%");
    showSelectedTag();
    if (playback_ != nullptr) {
        playback_->refreshIfStopped();
    }
}

void CtrlVideoTagLayout::handleVideoTagReleased(uint64_t serverId, uint64_t tagId)
{
    if (!viewShown()) {
        return;
    }
    const auto released = std::find_if(tags_.begin(), tags_.end(), [&](const std::shared_ptr<kst::VideoTag>& tag) {
        return tag->id == tagId && (tag->serverId == serverId || tag->serverId == 0);
    });
    if (released != tags_.end()) {
        tags_.erase(released);
        view_->setVideoTags(tags_);
    }
    showSelectedTag();
}

void CtrlVideoTagLayout::releaseSelectedTag()
{
    const std::shared_ptr<kst::VideoTag> tag = view_ ? view_->getSelectedVideoTag() : nullptr;
    if (!tag) {
        return;
    }
    requests_.releaseVideoTag(*tag);
    vms_common::logger::Logger::instance().userf(
        "%s;ReleaseVideoTag;Operator;Live;id=%llu&serverId=%s", kova::auditField(userName).c_str(),
        static_cast<unsigned long long>(tag->id), std::to_string(tag->serverId).c_str());
}

void CtrlVideoTagLayout::updateSelectedTag(const std::string& title, const std::string& comment)
{
    const std::shared_ptr<kst::VideoTag> tag = view_ ? view_->getSelectedVideoTag() : nullptr;
    if (!tag) {
        return;
    }
    tag->title = title;
    tag->comment = comment;
    requests_.updateVideoTag(*tag);
    vms_common::logger::Logger::instance().userf(
        "%s;UpdateVideoTag;Operator;Live;id=%llu&serverId=%s", kova::auditField(userName).c_str(),
        static_cast<unsigned long long>(tag->id), std::to_string(tag->serverId).c_str());
}
