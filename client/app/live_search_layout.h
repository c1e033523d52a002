// LiveKovaSearch: the live mode's search layout over the search library's controller (TCtrlLayoutKovaSearch).
// It passes the live mode's calls on under the controller's own names and raises the live mode's callbacks
// from the controller's: a request to send, a VCA result's overlay, the layout made at init.
//
//   parts.layoutKovaSearch = [](LiveModeParts::Playbacks& playbacks, LayoutControllerContext context) {
//       return std::make_unique<LiveKovaSearch>(playbacks, std::move(context));
//   };
//
// UI thread, as the controller (signalReceived may come from any thread, as its handleSignal).
#pragma once

#include "client/app/live_mode_interfaces.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCtrlLayoutKovaSearch;

class LiveKovaSearch : public LiveSearchLayout {
public:
    // The controller is made with the context, its layout made at init raised as layoutCreated. timeoutMs: the
    // search time-out (the program keeps the controller's 6000 ms; tests give a shorter one).
    explicit LiveKovaSearch(std::array<TCtrlPlayback, 2>& playbacks, LayoutControllerContext context = {},
                            int32_t timeoutMs = 6000);
    ~LiveKovaSearch() override;

    TCtrlLayoutKovaSearch& controller() { return *search_; }

    TCtrlLayout& layouts() override;
    void setMonitors(MonitorsCtrl* monitors) override;
    void setOwner(const std::vector<vms_common::kova_core_client::TKovaServer*>& servers) override;
    // The search layout has no layouts text: nothing is reloaded.
    void reloadLayouts(bool setup) override;
    void refreshTabs() override;
    void devicesChanged() override;
    void timerEvent(uint64_t serverId, int* value) override;
    void signalReceived(const vms_common::kova_core_client::SignalViewer& signal) override;
    void setOperatorName(const std::string& name) override;
    void refreshTimelinePanels(uint64_t serverId, int32_t deviceId, bool busy) override;
    void redrawTimelinePanels() override;
    bool isViewVisible() const override;
    bool takeDevicesReply(uint64_t serverId, vms_common::network::HttpRequestPayload& reply) override;
    void clearResults() override;
    void stop() override;

private:
    void bind();
    // The context with its onLayoutCreated raising layoutCreated.
    LayoutControllerContext raisingLayoutCreated(LayoutControllerContext context);

    std::unique_ptr<TCtrlLayoutKovaSearch> search_;
};
