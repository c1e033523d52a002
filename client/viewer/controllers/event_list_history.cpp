// The event-history half of TCtrlEventList: the pictures of the events looked at, each taken when the
// event panel shows the event's own moment, handed down the chains of linked event-history panels like a
// shift register, and kept per (layout tag, history id) across layout switches and layouts read again until
// setup mode is entered or the user logs out.
#include "client/viewer/controllers/event_list_controller.h"

#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/media_engine/device_viewer.h"

#include <algorithm>

void TCtrlEventList::addEventHistoryPanels(TLayout& layout)
{
    const std::string tag = layout.getTagText().toStdString();
    for (TfoViewerPanel* panel : layout.panels) {
        if (auto* history = dynamic_cast<TfoViewerPanelEventHistory*>(panel)) {
            historyPanels_.push_back({history, tag});
        }
    }
}

void TCtrlEventList::addEventHistoryPanel(TfoViewerPanelEventHistory* panel, const std::string& layoutTag)
{
    if (panel) {
        historyPanels_.push_back({panel, layoutTag});
    }
}

void TCtrlEventList::restoreEventHistoryImages()
{
    if (!layout_ || historyPanels_.empty()) {
        return;
    }
    for (const HistoryPanel& entry : historyPanels_) {
        const std::pair<std::string, int> key(entry.layoutTag, entry.panel->settings.historyId);
        auto found = historyImages_.find(key);
        if (found == historyImages_.end()) {
            found = historyImages_.emplace(key, std::make_shared<TDatabaseImageViewer>()).first;
        }
        entry.panel->setImage(found->second);
    }
}

void TCtrlEventList::clearEventHistoryPanels()
{
    for (const HistoryPanel& entry : historyPanels_) {
        entry.panel->setImage(nullptr);
    }
    historyPanels_.clear();
}

void TCtrlEventList::dropEventHistoryImages(bool drop)
{
    if (!drop) {
        return;
    }
    historyAwaited_.reset();
    for (const HistoryPanel& entry : historyPanels_) {
        entry.panel->setImage(nullptr);
    }
    historyImages_.clear();
}

void TCtrlEventList::updateEventHistory()
{
    if (!historyAwaited_) {
        return;
    }
    if (++historyAwaitedSteps_ > kHistoryAwaitSteps) {
        // Its moment was never shown (no recording there, a camera that stays dark): no picture at all
        // rather than another moment's.
        historyAwaited_.reset();
        return;
    }
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer;
    if (playbackPanel_) {
        viewer = playbackPanel_->viewer();
    }
    if (!viewer && livePanel_) {
        viewer = livePanel_->viewer();
    }
    if (!viewer || viewer->serverId != historyAwaitedServer_ || viewer->deviceId() != historyAwaitedDevice_) {
        return;
    }
    constexpr double kSecondsPerDay = 86400.0;
    const double eventTime = historyAwaited_->timestamp;
    const double earliest = eventTime - kHistoryPictureEarlySeconds / kSecondsPerDay;
    const double latest = eventTime + kHistoryPictureLateSeconds / kSecondsPerDay;
    // Until a frame of the moment has come the panel shows the moment it showed before the seek: nothing to
    // take yet, and no need to wait for the picture strand.
    if (viewer->lastImageTime() < earliest) {
        return;
    }
    TDatabaseImageViewer shot;
    bool halfHeight = false;
    bool interlaced = false;
    viewer->captureLastImage(&shot, halfHeight, interlaced, nullptr);
    // A frame that came may not be shown yet: only the shown frame's own moment counts.
    if (shot.decodedPicture().empty() || shot.pictureTime < earliest || shot.pictureTime > latest) {
        return;
    }
    // As JPEG, which the chains copy from panel to panel.
    if (!shot.encodeToLabelSize()) {
        return;
    }
    const Event event = std::move(historyAwaited_);
    historyAwaited_.reset();
    archiveEventHistory(*event, shot);
}

void TCtrlEventList::archiveEventHistory(const SignalViewer& event, const TDatabaseImageViewer& shot)
{
    visitedIds_.clear();
    const kova::TDateTime eventTime(event.timestamp);
    // The list may change below (a panel's image going may not, but stay safe): walk a copy.
    const std::vector<HistoryPanel> panels = historyPanels_;
    for (const HistoryPanel& entry : panels) {
        EventHistorySettings& settings = entry.panel->settings;
        if (settings.linkId != 0 || settings.newestEventTime.value() == eventTime.value() ||
            !settings.isEventEnabled(historyAwaitedDevice_, historyAwaitedServer_, event.text)) {
            continue;
        }
        settings.newestEventTime = eventTime;
        const std::shared_ptr<TDatabaseImageViewer> picture = entry.panel->image();
        if (!picture) {
            continue;
        }
        entry.panel->setImage(nullptr);
        shiftEventHistory(settings.historyId, picture, event.text, historyAwaitedServer_, historyAwaitedDevice_);
        picture->assign(&shot);
        picture->rotation = 0;
        entry.panel->setImage(picture);
    }
}

void TCtrlEventList::shiftEventHistory(int historyId, const std::shared_ptr<TDatabaseImageViewer>& incoming,
                                       const std::string& eventName, uint64_t serverId, int deviceId)
{
    visitedIds_.push_back(historyId);
    if (!incoming) {
        return;
    }
    const std::vector<HistoryPanel> panels = historyPanels_;
    for (const HistoryPanel& entry : panels) {
        EventHistorySettings& settings = entry.panel->settings;
        if (settings.linkId != historyId || !settings.isEventEnabled(deviceId, serverId, eventName)) {
            continue;
        }
        const std::shared_ptr<TDatabaseImageViewer> picture = entry.panel->image();
        if (!picture) {
            continue;
        }
        entry.panel->setImage(nullptr);
        // Each panel passes its picture on before it takes its predecessor's; an id already visited (a
        // chain leading back, or the same id on another layout) takes the picture and passes nothing on.
        if (std::find(visitedIds_.begin(), visitedIds_.end(), settings.historyId) == visitedIds_.end()) {
            shiftEventHistory(settings.historyId, picture, eventName, serverId, deviceId);
        }
        // Two panels of one key share one picture object: it already holds what it should.
        if (picture != incoming) {
            picture->assign(incoming.get());
            picture->rotation = ((incoming->rotation % 360) + 360) % 360;
        }
        entry.panel->setImage(picture);
    }
}
