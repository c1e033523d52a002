// Counter panels and the user server: the handler sends counter configurations to the user server (HTTP
// PUT or DELETE inside an NVPacket) and shows the values the user server pushes back
// ("server/status/counter") on the registered panels whose tag the status names.
//
//   auto counters = std::make_shared<CounterStatusHandler>(
//       [&](network::TNVPacket* packet) { userServer.send(*packet); });
//   userServer.addRestDataFilter(std::make_unique<CounterStatusFilter>(counters));
//   counters->addCounterPanel(panel);        // a panel that starts showing a counter (UI thread)
//   counters->configureCounter(config);      // PUT server/counter with the record as XML
//
// Panels, registration and the status updates live on the UI thread; the filter runs on the user-server
// connection's receiving thread and only posts (code 112) to the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/server_link/userserver/rest_data_filter.h"

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::nvpacket_api::vexor {
class Data;
}

namespace vms_common::kova_core_client {

class ICounterPanel;

// The panels one handler updates, shared with the panels so that a panel being destroyed can leave it
// even when the handler went first.
struct CounterPanelSet {
    std::set<ICounterPanel*> panels;  // ordered by address
};

// A panel that shows a counter's value. A panel leaves every handler it was added to when it is
// destroyed, so the handler never touches a destroyed panel. UI thread only.
class ICounterPanel {
public:
    ICounterPanel() = default;
    virtual ~ICounterPanel();
    ICounterPanel(const ICounterPanel&) = delete;
    ICounterPanel& operator=(const ICounterPanel&) = delete;

    // The panel's 16-byte tag as standard Base64.
    virtual std::string counterTagText() const = 0;
    // Shows the counter's value.
    virtual void setCounterValueText(const std::string& text) = 0;

private:
    friend class CounterStatusHandler;
    std::vector<std::weak_ptr<CounterPanelSet>> memberOf_;
};

class ICounterStatus {
public:
    virtual ~ICounterStatus() = default;
    // Sends the record to the user server as an HTTP PUT of its path.
    virtual void configureCounter(nvpacket_api::vexor::Data& record) = 0;
    // The same as an HTTP DELETE.
    virtual void removeCounter(nvpacket_api::vexor::Data& record) = 0;
    // Nothing when the panel is already there (or null).
    virtual void addCounterPanel(ICounterPanel* panel) = 0;
    // Nothing when it is absent.
    virtual void removeCounterPanel(ICounterPanel* panel) = 0;
};

class CounterStatusHandler : public ICounterStatus {
public:
    using Sender = std::function<void(network::TNVPacket* packet)>;

    // Without a sender configurations are dropped.
    explicit CounterStatusHandler(Sender sender);
    ~CounterStatusHandler() override;
    CounterStatusHandler(const CounterStatusHandler&) = delete;
    CounterStatusHandler& operator=(const CounterStatusHandler&) = delete;

    void configureCounter(nvpacket_api::vexor::Data& record) override;
    void removeCounter(nvpacket_api::vexor::Data& record) override;
    void addCounterPanel(ICounterPanel* panel) override;
    void removeCounterPanel(ICounterPanel* panel) override;

    // A pushed counter status (UI thread): the body read as a "counterstatus" record; for each of its
    // uids in order, the registered panel of lowest address whose tag text equals it shows the value. A
    // body that is not such a record changes nothing and is logged.
    void onCounterStatus(const kova_core::rest::RestData& request);

    std::vector<ICounterPanel*> panels() const;

private:
    void send(int32_t method, nvpacket_api::vexor::Data& record);

    Sender sender_;
    const std::shared_ptr<CounterPanelSet> panels_;
};

// Takes the user server's "server/status/counter" messages and hands a copy to the handler on the UI
// thread (postObject code 112); every other path is left to the next filter.
class CounterStatusFilter : public kova_core::rest::IRestDataFilter {
public:
    static constexpr const char* kStatusPath = "server/status/counter";

    // A status that arrives after the handler is gone is dropped.
    explicit CounterStatusFilter(std::weak_ptr<CounterStatusHandler> handler);
    bool handle(kova_core::rest::RestData& message) override;

private:
    std::weak_ptr<CounterStatusHandler> handler_;
};

}  // namespace vms_common::kova_core_client
