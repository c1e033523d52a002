#include "tests/peers/demo_site/demo_site_panels.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/demo_site/demo_site_control.h"
#include "tests/peers/demo_site/demo_site_texts.h"
#include "tests/peers/recording_server_link.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sstream>
#include <tuple>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::HttpMessage;
using vms_common::network::HttpRequestPayload;
using vms_common::network::TNVPacket;

constexpr uint32_t kPanelsViewerMacros = 0x40110173;
constexpr uint32_t kPanelsAction = 0x401100F5;
constexpr uint32_t kPanelsActionText = 0x4011000D;
constexpr uint32_t kPanelsViewerText = 0x400102C6;
constexpr uint32_t kPanelsViewerTextValue = 0x40110151;
// The most characters of a text the site takes from a packet into its log.
constexpr size_t kPanelsLoggedText = 512;

constexpr const char* kPanelsLayoutTag = "ZGVtby1wYW5lbHMtbG91dA==";
constexpr const char* kPanelsGateMacroTag = "ZGVtby1wYW5lbHMtbWNybw==";
constexpr int kPanelsPlaybackCamera = 1;
constexpr int kPanelsGateCamera = 4;

// "Demo panels", designed for a 1920x1080 screen less the monitor bar: the playback column at the left, the
// clock, the counter, the button and the page at the right. The playback controls keep the room their form
// needs (640x175) also where the layout is shown at half its size (a 1920x1080 screen at 200 %).
constexpr int kPanelsWidth = 1920;
constexpr int kPanelsHeight = 1080;
constexpr int kPanelsShownHeight = kPanelsHeight - 42;
constexpr int kPanelsColumn = 1360;
constexpr int kPanelsPlaybackHeight = 660;
constexpr int kPanelsSide = kPanelsWidth - kPanelsColumn;

std::string panelsLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

int64_t panelsInteger(const std::string& text)
{
    int64_t value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && at == text.data() + text.size() ? value : 0;
}

// A record member's text: its first text or CDATA child.
std::string panelsMember(const pugi::xml_node& node, const char* name)
{
    return node.child(name).text().as_string();
}

void panelsCdata(pugi::xml_node parent, const char* name, const std::string& value)
{
    parent.append_child(name).append_child(pugi::node_cdata).set_value(value.c_str());
}

std::string panelsClockText()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::vector<uint8_t> panelsHttpMessage(int32_t method, const std::vector<std::string>& path, const std::string& body)
{
    HttpRequestPayload message(method, std::string());
    message.setPathSegments(path);
    message.setBody(body, "application/xml");
    TNVPacket packet(0);
    message.writeTo(packet);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

bool demoLayoutNamed(const std::vector<std::string>& layoutsTexts, const std::string& name)
{
    const std::string wanted = panelsLower(name);
    for (const std::string& text : layoutsTexts) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
                panelsLower(line.substr(1, line.size() - 2)) == wanted) {
                return true;
            }
        }
    }
    return false;
}

DemoPanels::DemoPanels(NvRecordingServer& userServer, NvRecordingServer& recorder, DemoReceivedLog& log,
                       uint64_t serverId, uint16_t httpsPort)
    : userServer_(userServer), log_(log), serverId_(serverId), httpsPort_(httpsPort)
{
    NvRecordingServer::Responder others = userServer.responderOf(vms_common::network::kCmdHttpRequest);
    userServer.respond(vms_common::network::kCmdHttpRequest,
                       [this, others](const NvRecordingServer::ReceivedPacket& received) {
                           std::optional<std::vector<NvRecordingServer::Answer>> answers = counterMessage(received);
                           if (answers) {
                               return std::move(*answers);
                           }
                           return others ? others(received) : std::vector<NvRecordingServer::Answer>();
                       });
    NvRecordingServer::Responder actions = recorder.responderOf(kPanelsAction);
    recorder.respond(kPanelsAction, [this, actions](const NvRecordingServer::ReceivedPacket& received) {
        std::optional<std::vector<NvRecordingServer::Answer>> answers = gateAction(received);
        if (answers) {
            return std::move(*answers);
        }
        return actions ? actions(received) : std::vector<NvRecordingServer::Answer>();
    });
}

DemoPanels::~DemoPanels() = default;

std::string DemoPanels::layoutText() const
{
    const std::string serverId = std::to_string(serverId_);
    const std::string page = "https://127.0.0.1:" + std::to_string(httpsPort_) + kDemoPanelsPagePath;
    const int playbackHeight = kPanelsPlaybackHeight;
    const std::vector<DemoLayoutPanel> panels{
        {0,
         0,
         kPanelsColumn,
         playbackHeight,
         2,
         demoCameraName(kPanelsPlaybackCamera),
         kPanelsPlaybackCamera,
         {{"tag", "ZGVtby1wYW5lbHMtcGxheQ=="}}},
        {0,
         playbackHeight,
         kPanelsColumn,
         kPanelsShownHeight - playbackHeight,
         8,
         "Playback controls",
         0,
         {{"tag", "ZGVtby1wYW5lbHMtY3RybA=="}}},
        {kPanelsColumn, 0, kPanelsSide, 180, 19, "Clock", 0, {{"tag", "ZGVtby1wYW5lbHMtY2xjaw=="}}},
        {kPanelsColumn,
         180,
         kPanelsSide,
         220,
         29,
         "Door openings",
         0,
         {{"tag", kDemoPanelsCounterTag}, {"DataSource", "database"}, {"DataSourceConfig", counterConfigXml()}}},
        // A caption with a second line: the line tells what the gate's macro last heard.
        {kPanelsColumn,
         400,
         kPanelsSide,
         140,
         20,
         "Gate",
         0,
         {{"tag", "ZGVtby1wYW5lbHMtZ2F0ZQ=="},
          {"UserButtonType", "2"},
          {"UserButtonAlignment", "2"},
          {"UserButtonCaption", "Gate"},
          {"UserButtonSubCaption", "Press to open the gate"},
          {"UserButtonMacroUid", kPanelsGateMacroTag},
          // #e6e6e6 as 0x00BBGGRR.
          {"UserButtonFontColor", std::to_string(0xE6E6E6)},
          {"UserButtonFontSize", "20"},
          {"UserButtonFontBold", "1"}}},
        {kPanelsColumn,
         540,
         kPanelsSide,
         kPanelsShownHeight - 540,
         10,
         "Site page",
         0,
         {{"tag", "ZGVtby1wYW5lbHMtaHRtbA=="}, {"HTMLUrl", page}, {"ReloadActive", "0"}, {"ReloadTimeout", "30"}}},
    };
    std::string text = demoLayoutSection(kDemoPanelsLayout, kPanelsWidth, kPanelsHeight, panels, serverId);
    // The section's tag: a layout of its own, not the zero tag the other layouts share.
    const std::string zero = "\ntag=AAAAAAAAAAAAAAAAAAAAAA==\n";
    const size_t at = text.find(zero);
    if (at != std::string::npos) {
        text.replace(at, zero.size(), std::string("\ntag=") + kPanelsLayoutTag + "\n");
    }
    return text;
}

std::string DemoPanels::layoutsOf(const DemoUser& user, const std::string& layouts) const
{
    if (user.name != kDemoUser) {
        return layouts;
    }
    return layouts + layoutText();
}

std::string DemoPanels::viewerMacrosText()
{
    std::ostringstream text;
    text << "[macro" << kDemoPanelsGateMacroId << "]\n"
         << "id=" << kDemoPanelsGateMacroId << "\n"
         << "name=" << kDemoPanelsGateMacro << "\n"
         << "timeout=1000\nprofileId=0\nconditionaland=0\nactive=1\nmacrotimeout=0\n"
         << "tag=" << kPanelsGateMacroTag << "\n"
         << "valid=1\n"
         // Run by its button by name: no signal of its own.
         << "signal.count=0\n"
         << "action.count=1\n"
         << "action.0.name=" << kDemoPanelsGateAction << "\n"
         << "action.0.parameter.count=3\n"
         << "action.0.parameter.0.name=deviceid\naction.0.parameter.0.value=" << kPanelsGateCamera << "\n"
         << "action.0.parameter.1.name=serverid\naction.0.parameter.1.value=" << kDemoServerId << "\n"
         << "action.0.parameter.2.name=macroid\naction.0.parameter.2.value=" << kDemoPanelsGateMacroId << "\n";
    return text.str();
}

std::vector<std::vector<uint8_t>> DemoPanels::afterAuthorization(const DemoUser& user) const
{
    if (user.name != kDemoUser) {
        return {};
    }
    TNVPacket packet(kPanelsViewerMacros);
    RecordingServerLink::addCounted(packet, viewerMacrosText());
    return {NvRecordingServer::packetBytes(packet)};
}

std::string DemoPanels::page()
{
    return std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vexor demonstration site</title>"
                       "</head><body style=\"margin:0;background:") +
           kDemoPanelsPageColour +
           ";color:#ffffff;font-family:sans-serif\"><div style=\"padding:24px\"><h1 style=\"margin:0 0 12px "
           "0;font-size:28px;overflow-wrap:break-word\">"
           "Vexor demonstration site</h1><p>This page comes from the site's web server over TLS.</p>"
           "<p>Cameras: 4 &middot; Door alarms every 20 s &middot; Plates every minute</p></div></body></html>\n";
}

std::string DemoPanels::counterConfigXml()
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    pugi::xml_node root = document.append_child("datasourceconfig");
    panelsCdata(root, "name", "database");
    panelsCdata(root, "uid", kDemoPanelsCounterTag);
    pugi::xml_node database = root.append_child("database");
    for (const char* member : {"refreshrate", "offset", "dynamicoffset", "dynamicoffsetenabled", "continuous"}) {
        panelsCdata(database, member, "0");
    }
    panelsCdata(database, "starttime", "0");
    panelsCdata(database, "endtime", "0");
    const std::pair<const char*, const char*> events[] = {{kDemoPanelsCounterEvent, kDemoPanelsCounterValue}, {"", ""}};
    int type = 0;
    for (const auto& [name, value] : events) {
        pugi::xml_node counter = database.append_child("counter");
        panelsCdata(counter, "type", std::to_string(++type));
        panelsCdata(counter, "eventname", name);
        panelsCdata(counter, "eventvalue", value);
    }
    std::ostringstream text;
    document.save(text, "", pugi::format_raw);
    return text.str();
}

std::optional<std::vector<NvRecordingServer::Answer>>
DemoPanels::counterMessage(const NvRecordingServer::ReceivedPacket& received)
{
    HttpRequestPayload request;
    if (!request.readFrom(received.packet()) || request.pathText() != "server/counter" ||
        (request.method != HttpMessage::Put && request.method != HttpMessage::Delete)) {
        return std::nullopt;
    }
    const std::string body = request.getBody();
    log_.append("user", vms_common::network::kCmdHttpRequest,
                request.method == HttpMessage::Put ? "counter" : "counter removed", body.substr(0, kPanelsLoggedText));
    pugi::xml_document document;
    const pugi::xml_node root =
        document.load_buffer(body.data(), body.size()) ? document.child("datasourceconfig") : pugi::xml_node();
    const std::string tag = panelsMember(root, "uid");
    // Taken (and answered with nothing) whether kept or not: no other part of the site reads counters.
    const std::vector<NvRecordingServer::Answer> none;
    if (tag.empty() || tag.size() > 64) {
        return none;
    }
    const CounterKey key{received.clientNumber, tag};
    if (request.method == HttpMessage::Delete) {
        std::lock_guard<std::mutex> lock(mutex_);
        counters_.erase(key);
        return none;
    }
    const pugi::xml_node database = root.child("database");
    if (panelsMember(root, "name") != "database" || !database) {
        return none;
    }
    Counter counter;
    for (pugi::xml_node each = database.child("counter"); each; each = each.next_sibling("counter")) {
        const int64_t type = panelsInteger(panelsMember(each, "type"));
        (type == 1 ? counter.incrementName : counter.decrementName) = panelsMember(each, "eventname");
        (type == 1 ? counter.incrementValue : counter.decrementValue) = panelsMember(each, "eventvalue");
    }
    counter.offset = panelsInteger(panelsMember(database, "offset"));
    const std::string enabled = panelsLower(panelsMember(database, "dynamicoffsetenabled"));
    if (enabled == "1" || enabled == "true") {
        counter.offset += panelsInteger(panelsMember(database, "dynamicoffset"));
    }
    int64_t value = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (counters_.count(key) == 0 && counters_.size() >= kDemoPanelsMostCounters) {
            return none;
        }
        value = countOf(counter);
        counter.pushed = value;
        counters_[key] = counter;
    }
    log_.append("user", vms_common::network::kCmdHttpRequest, "counter value", tag + "=" + std::to_string(value));
    return std::vector<NvRecordingServer::Answer>{{NvRecordingServer::Channel::Command, statusMessage(tag, value)}};
}

int64_t DemoPanels::countOf(const Counter& counter) const
{
    const auto occurrences = [this](const std::string& name, const std::string& value) {
        int64_t found = 0;
        if (name.empty()) {
            return found;
        }
        for (const auto& [event, count] : raised_) {
            if (event.first == name && (value.empty() || event.second == value)) {
                found += count;
            }
        }
        return found;
    };
    return counter.offset + occurrences(counter.incrementName, counter.incrementValue) -
           occurrences(counter.decrementName, counter.decrementValue);
}

void DemoPanels::raised(const vexor::test::RecordingSearch::Event& event)
{
    std::vector<std::tuple<uint32_t, std::string, int64_t>> changed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++raised_[{event.type, event.value}];
        for (auto& [key, counter] : counters_) {
            const int64_t value = countOf(counter);
            if (value != counter.pushed) {
                counter.pushed = value;
                changed.emplace_back(key.first, key.second, value);
            }
        }
    }
    for (const auto& [client, tag, value] : changed) {
        log_.append("user", vms_common::network::kCmdHttpRequest, "counter value", tag + "=" + std::to_string(value));
        userServer_.pushTo(NvRecordingServer::Channel::Command, client, statusMessage(tag, value));
    }
}

void DemoPanels::forget(uint32_t clientNumber)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = counters_.begin(); it != counters_.end();) {
        it = it->first.first == clientNumber ? counters_.erase(it) : std::next(it);
    }
}

int64_t DemoPanels::count(uint32_t clientNumber, const std::string& tag) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counters_.find({clientNumber, tag});
    return found == counters_.end() ? -1 : found->second.pushed;
}

std::vector<uint8_t> DemoPanels::statusMessage(const std::string& tag, int64_t value)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("counterstatus");
    root.append_child("type").text().set("database");
    root.append_child("value").text().set(static_cast<long long>(value));
    root.append_child("uids").append_child("uid").text().set(tag.c_str());
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    return panelsHttpMessage(HttpMessage::Put, {"server", "status", "counter"}, text.str());
}

std::optional<std::vector<NvRecordingServer::Answer>>
DemoPanels::gateAction(const NvRecordingServer::ReceivedPacket& received)
{
    const TNVPacket packet = received.packet();
    std::string xml;
    packet.getString(kPanelsActionText, xml);
    xml = xml.substr(0, xml.find('\0'));
    pugi::xml_document document;
    const pugi::xml_node action =
        document.load_buffer(xml.data(), xml.size()) ? document.child("action") : pugi::xml_node();
    if (panelsLower(panelsMember(action, "name")) != panelsLower(kDemoPanelsGateAction)) {
        return std::nullopt;
    }
    std::map<std::string, std::string> parameters;
    for (pugi::xml_node each = action.child("parameters").child("parameter"); each;
         each = each.next_sibling("parameter")) {
        parameters[panelsLower(each.attribute("name").value())] = each.text().as_string();
    }
    log_.append("recording", kPanelsAction, "action", xml.substr(0, kPanelsLoggedText));
    const int64_t macroId = panelsInteger(parameters["macroid"]);
    if (macroId <= 0 || macroId > INT32_MAX) {
        return std::vector<NvRecordingServer::Answer>();
    }
    TNVPacket reply(kPanelsViewerText);
    RecordingServerLink::addInt(reply, kPanelsViewerTextValue, static_cast<int32_t>(macroId));
    RecordingServerLink::addText(reply, vms_common::network::kNVTextFieldId, "Gate opened at " + panelsClockText());
    return std::vector<NvRecordingServer::Answer>{
        {NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(reply)}};
}

}  // namespace vexor::demo
