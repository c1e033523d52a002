#include "client/app/live_search_layout.h"

#include "client/monitors/monitors_ctrl.h"
#include "client/search/search_layout_controller.h"

#include <utility>

LiveKovaSearch::LiveKovaSearch(std::array<TCtrlPlayback, 2>& playbacks, int32_t timeoutMs)
    : search_(std::make_unique<TCtrlLayoutKovaSearch>(playbacks, timeoutMs))
{
    bind();
}

LiveKovaSearch::~LiveKovaSearch()
{
    // The controller's callbacks reach this object: they go first.
    search_->requestSender = nullptr;
    search_->onVcaOverlay = nullptr;
    search_->onLayoutCreated = nullptr;
    search_.reset();
}

void LiveKovaSearch::bind()
{
    search_->requestSender = [this](uint64_t serverId, vms_common::network::TNVPacket* packet) {
        return searchRequestReady ? searchRequestReady(serverId, packet) : false;
    };
    search_->onVcaOverlay = [this](uint64_t serverId, int deviceId, const kova::TDateTime& time,
                                   const std::string& overlay) {
        if (svgOverlayRequested) {
            svgOverlayRequested(serverId, deviceId, time, overlay);
        }
    };
    search_->onLayoutCreated = [this](TLayout* layout) {
        if (layoutCreated) {
            layoutCreated(layout);
        }
    };
}

TCtrlLayoutKovaSearch& LiveKovaSearch::made()
{
    if (initWanted_ && !made_.load(std::memory_order_relaxed)) {
        search_->init();
        made_.store(true, std::memory_order_release);
    }
    return *search_;
}

TCtrlLayout& LiveKovaSearch::layouts()
{
    return made();
}

void LiveKovaSearch::setMonitors(MonitorsCtrl* monitors)
{
    search_->monitors = monitors != nullptr ? monitors->monitors() : std::vector<ILayoutMonitorView*>();
}

void LiveKovaSearch::setServer(vms_common::kova_core_client::TKovaServerList* list)
{
    search_->setServer(list);
}

void LiveKovaSearch::setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights)
{
    made().setSettings(std::move(rights));
}

void LiveKovaSearch::setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers)
{
    search_->setServerObjects(servers);
}

void LiveKovaSearch::init()
{
    initWanted_ = true;
}

void LiveKovaSearch::makeLayout()
{
    made();
}

void LiveKovaSearch::reloadLayouts(bool /*setup*/)
{
}

void LiveKovaSearch::refreshTabs()
{
    made().refreshDevices();
}

void LiveKovaSearch::devicesChanged()
{
    made().refreshDevices();
}

void LiveKovaSearch::timerEvent(uint64_t serverId, int* value)
{
    if (value != nullptr) {
        // Only a search the form started reports progress.
        if (isMade()) {
            search_->handleSearchStatus(serverId, *value);
        }
    }
}

void LiveKovaSearch::tabEvent(void* /*event*/)
{
    if (isMade()) {
        search_->showCurrentResults();
    }
}

void LiveKovaSearch::signalReceived(const vms_common::kova_core_client::SignalViewer& signal)
{
    // Before the tabs exist there is no search whose results a signal could join.
    if (isMade()) {
        search_->handleSignal(signal);
    }
}

void LiveKovaSearch::setOperatorName(const std::string& name)
{
    made().userName = name;
}

void LiveKovaSearch::refreshTimelinePanels(uint64_t serverId, int32_t deviceId, bool busy)
{
    // Without the controller's init there are no panels with timelines.
    if (isMade()) {
        search_->timelines().updateTimelineDevice(serverId, deviceId, busy);
    }
}

void LiveKovaSearch::redrawTimelinePanels()
{
    if (isMade()) {
        search_->timelines().updateTimelines();
    }
}

bool LiveKovaSearch::isViewVisible() const
{
    // Before its init the layout is known to no one and cannot be shown.
    return isMade() && search_->isActive();
}

bool LiveKovaSearch::takeDevicesReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply)
{
    return isMade() && search_->handleVcaReply(serverId, reply);
}

void LiveKovaSearch::clearResults()
{
    if (isMade()) {
        search_->clearAll();
    }
}

void LiveKovaSearch::stop()
{
    search_->detach();
}
