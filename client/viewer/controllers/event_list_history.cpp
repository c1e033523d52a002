// The event-history half of TCtrlEventList: the pictures of the events looked at, handed down the chains
// of linked event-history panels like a shift register, and kept per (layout tag, history id) across
// layout switches until setup mode is entered.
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
    for (const HistoryPanel& entry : historyPanels_) {
        entry.panel->setImage(nullptr);
    }
    historyImages_.clear();
}

void TCtrlEventList::updateEventHistory()
{
    visitedIds_.clear();
    std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer;
    if (playbackPanel_) {
        viewer = playbackPanel_->viewer();
    }
    if (!viewer && livePanel_) {
        viewer = livePanel_->viewer();
    }
    std::shared_ptr<void> current;
    if (playbackPanel_) {
        current = playbackPanel_->currentEvent;
    }
    if (!current && livePanel_) {
        current = livePanel_->currentEvent;
    }
    if (!viewer || !current) {
        return;
    }
    // The event panels hold only events of this controller.
    const SignalViewer& event = *static_cast<const SignalViewer*>(current.get());
    const kova::TDateTime eventTime(event.timestamp);
    const int viewerDevice = viewer->deviceId();
    const uint64_t viewerServer = viewer->serverId;
    // The list may change below (a panel's image going may not, but stay safe): walk a copy.
    const std::vector<HistoryPanel> panels = historyPanels_;
    for (const HistoryPanel& entry : panels) {
        EventHistorySettings& settings = entry.panel->settings;
        if (settings.linkId != 0 || settings.newestEventTime.value() == eventTime.value() ||
            !settings.isEventEnabled(viewerDevice, viewerServer, event.text)) {
            continue;
        }
        settings.newestEventTime = eventTime;
        const std::shared_ptr<TDatabaseImageViewer> picture = entry.panel->image();
        if (!picture) {
            continue;
        }
        entry.panel->setImage(nullptr);
        shiftEventHistory(settings.historyId, picture, event.text, viewer);
        bool halfHeight = false;
        bool interlaced = false;
        viewer->captureLastImage(picture.get(), halfHeight, interlaced, nullptr);
        picture->rotation = 0;
        entry.panel->setImage(picture);
    }
}

void TCtrlEventList::shiftEventHistory(int historyId, const std::shared_ptr<TDatabaseImageViewer>& incoming,
                                       const std::string& eventName,
                                       const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    visitedIds_.push_back(historyId);
    if (!viewer || !incoming) {
        return;
    }
    const int viewerDevice = viewer->deviceId();
    const uint64_t viewerServer = viewer->serverId;
    const std::vector<HistoryPanel> panels = historyPanels_;
    for (const HistoryPanel& entry : panels) {
        EventHistorySettings& settings = entry.panel->settings;
        if (settings.linkId != historyId || !settings.isEventEnabled(viewerDevice, viewerServer, eventName)) {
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
            shiftEventHistory(settings.historyId, picture, eventName, viewer);
        }
        // Two panels of one key share one picture object: it already holds what it should.
        if (picture != incoming) {
            picture->assign(incoming.get());
            picture->rotation = ((incoming->rotation % 360) + 360) % 360;
        }
        entry.panel->setImage(picture);
    }
}
