#include "client/app/live_search_layout.h"

#include "client/monitors/monitors_ctrl.h"
#include "client/search/search_layout_controller.h"

#include <utility>

LiveKovaSearch::LiveKovaSearch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context,
                               int32_t timeoutMs)
    : search_(std::make_unique<TCtrlLayoutKovaSearch>(playbacks, timeoutMs, raisingLayoutCreated(std::move(context))))
{
    bind();
}

LiveKovaSearch::~LiveKovaSearch()
{
    // The controller's callbacks reach this object: they go first.
    search_->requestSender = nullptr;
    search_->onVcaOverlay = nullptr;
    search_->dropOnLayoutCreated();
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
}

LayoutControllerContext LiveKovaSearch::raisingLayoutCreated(LayoutControllerContext context)
{
    context.live.onLayoutCreated = [this](TLayout* layout) {
        if (layoutCreated) {
            layoutCreated(layout);
        }
    };
    return context;
}

TCtrlLayout& LiveKovaSearch::layouts()
{
    return *search_;
}

void LiveKovaSearch::setMonitors(MonitorsCtrl* monitors)
{
    search_->setLayoutMonitors(monitors != nullptr ? monitors->monitors() : std::vector<ILayoutMonitorView*>());
}

void LiveKovaSearch::setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers)
{
    search_->setServerObjects(servers);
}

void LiveKovaSearch::reloadLayouts(bool /*setup*/)
{
}

void LiveKovaSearch::refreshTabs()
{
    search_->refreshDevices();
}

void LiveKovaSearch::devicesChanged()
{
    search_->refreshDevices();
}

void LiveKovaSearch::timerEvent(uint64_t serverId, int* value)
{
    if (value != nullptr) {
        search_->handleSearchStatus(serverId, *value);
    }
}

void LiveKovaSearch::signalReceived(const vms_common::kova_core_client::SignalViewer& signal)
{
    search_->handleSignal(signal);
}

void LiveKovaSearch::setOperatorName(const std::string& name)
{
    search_->setUserName(name);
}

void LiveKovaSearch::refreshTimelinePanels(uint64_t serverId, int32_t deviceId, bool busy)
{
    search_->timelines().updateTimelineDevice(serverId, deviceId, busy);
}

void LiveKovaSearch::redrawTimelinePanels()
{
    search_->timelines().updateTimelines();
}

bool LiveKovaSearch::isViewVisible() const
{
    return search_->isActive();
}

bool LiveKovaSearch::takeDevicesReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply)
{
    return search_->handleVcaReply(serverId, reply);
}

void LiveKovaSearch::clearResults()
{
    search_->clearAll();
}

void LiveKovaSearch::stop()
{
    search_->detach();
}
