// The demonstration site's layout "Demo panels" for the operator "demo", and what its panels need of the
// site's servers:
// - the layout: camera 1's recordings in a playback panel with the playback controls under it; beside them
//   a clock, the counter "Door openings", the button "Gate" and an HTML panel of the site's own page
//   (https://127.0.0.1:<login port>/demo/panels.html, served by the authentication service's stand-in over
//   TLS with the site's certificate);
// - the operator's viewer macros, pushed after the authorization of the user-server link (0x40110173):
//   "Demo panels.Gate", which the button runs: its one action "OpenGate" (camera 4, the gate's) is not the
//   client's own, so the client hands it to the recording server;
// - the recording server's answer to "OpenGate": it opens the gate (a line "action" in received.log) and
//   tells the viewer macro that ran it so with a text for the viewers (0x400102C6: the macro's id in field
//   0x40110151, "Gate opened at hh:mm:ss" in field 0x110006) on the connection the action came on;
// - the counters of the user server: a counter panel configures its counter with an HTTP message inside a
//   packet (0x401C0001, PUT server/counter, the "datasourceconfig" XML of the panel's tag) and withdraws it
//   with DELETE; the site counts the configured increment events minus the decrement events it raised since
//   it started (an event counts when its type is the event name and, when an event value is configured,
//   its value is that value), adds the offset and, when enabled, the dynamic offset, and pushes the count to
//   the panel's client at once and after every event that changes it (0x401C0001, PUT
//   server/status/counter, "<counterstatus>" with the panel's tag among its "uids"); each configuration and
//   each count pushed goes to received.log ("counter", "counter value").
// Everything is built and read field by field from the protocol's forms, never through the client's records.
//
//   DemoPanels panels(*site.userServer, *site.recorder, *site.received, serverId, httpsPort);
//   layouts = panels.layoutsOf(user, layouts);          // demo's layouts get "Demo panels"
//   answers += panels.afterAuthorization(user);           // demo's viewer macros
//   events.onRaised = [&](const Event& e) { panels.raised(e); };
//   userServer.setClosedHandler(... panels.forget(clientNumber) ...);
//
// Every public function may be called from any thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_search.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

class DemoReceivedLog;
struct DemoUser;

constexpr const char* kDemoPanelsLayout = "Demo panels";
constexpr const char* kDemoPanelsPagePath = "/demo/panels.html";
// The page's background, which a road looks for in the HTML panel.
constexpr const char* kDemoPanelsPageColour = "#1d5c8c";
// The button's viewer macro: its name (the layout's name, a dot, the button's) and id.
constexpr const char* kDemoPanelsGateMacro = "Demo panels.Gate";
constexpr int32_t kDemoPanelsGateMacroId = 901;
constexpr const char* kDemoPanelsGateAction = "OpenGate";
// What the counter counts.
constexpr const char* kDemoPanelsCounterEvent = "CamAlarmInputHigh";
constexpr const char* kDemoPanelsCounterValue = "Door open";
// The tag of the counter panel (16 bytes, base64), which its counts name.
constexpr const char* kDemoPanelsCounterTag = "ZGVtby1wYW5lbHMtY250cg==";
// The most counters the site keeps (a client subscribes each counter panel it shows).
constexpr size_t kDemoPanelsMostCounters = 256;

// Whether one of the layouts texts has a layout (a section) of that name, ASCII case ignored.
bool demoLayoutNamed(const std::vector<std::string>& layoutsTexts, const std::string& name);

class DemoPanels {
public:
    // Not owned; each outlives this object. Installs the user server's answer to HTTP messages (wrapping
    // the one installed before, which takes every other path) and the recording server's to actions.
    DemoPanels(vexor::test::NvRecordingServer& userServer, vexor::test::NvRecordingServer& recorder,
               DemoReceivedLog& log, uint64_t serverId, uint16_t httpsPort);
    ~DemoPanels();
    DemoPanels(const DemoPanels&) = delete;
    DemoPanels& operator=(const DemoPanels&) = delete;

    // The layouts text a user receives: the operator "demo"'s gets "Demo panels" after the site's layouts.
    std::string layoutsOf(const DemoUser& user, const std::string& layouts) const;
    // "Demo panels" alone, as its section.
    std::string layoutText() const;
    // What goes to a user's user-server link after its authorization, before "user data complete": the
    // operator "demo"'s viewer macros.
    std::vector<std::vector<uint8_t>> afterAuthorization(const DemoUser& user) const;
    // The viewer macros' list text (0x40110173's): one section "[macro<id>]" per macro.
    static std::string viewerMacrosText();
    // The HTML panel's page.
    static std::string page();
    // The counter record of "Demo panels"' counter panel, as the layout stores it ("DataSourceConfig").
    static std::string counterConfigXml();

    // An event the site raised: the counters it changes are pushed.
    void raised(const vexor::test::RecordingSearch::Event& event);
    // The user-server link of that client went: its counters go with it.
    void forget(uint32_t clientNumber);
    // The count of the counter of that tag for the client, as last pushed; -1 when it has no such counter.
    int64_t count(uint32_t clientNumber, const std::string& tag) const;

private:
    struct Counter {
        std::string incrementName;
        std::string incrementValue;
        std::string decrementName;
        std::string decrementValue;
        int64_t offset = 0;
        int64_t pushed = 0;
    };
    using CounterKey = std::pair<uint32_t, std::string>;  // the client, the panel's tag

    // The answers to a message that is the site's counters' or the gate's; none for another one.
    std::optional<std::vector<vexor::test::NvRecordingServer::Answer>>
    counterMessage(const vexor::test::NvRecordingServer::ReceivedPacket& received);
    std::optional<std::vector<vexor::test::NvRecordingServer::Answer>>
    gateAction(const vexor::test::NvRecordingServer::ReceivedPacket& received);
    // The count of the counter now. Called with mutex_ held.
    int64_t countOf(const Counter& counter) const;
    static std::vector<uint8_t> statusMessage(const std::string& tag, int64_t value);

    vexor::test::NvRecordingServer& userServer_;
    DemoReceivedLog& log_;
    const uint64_t serverId_;
    const uint16_t httpsPort_;
    mutable std::mutex mutex_;
    std::map<CounterKey, Counter> counters_;  // Guarded by mutex_.
    // How often each event (its type and value) was raised since the site started. Guarded by mutex_.
    std::map<std::pair<std::string, std::string>, int64_t> raised_;
};

}  // namespace vexor::demo
