#include "tests/peers/recording_search.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>

#include "common/network/nvpacket/nvpacket.h"

namespace vexor::test {

using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kSearchEvents = 0x400300D4;
constexpr uint32_t kSearchPos = 0x400300F6;
constexpr uint32_t kSearchIntercom = 0x4003010C;
constexpr uint32_t kSearchCountedText = 0x40110014;
constexpr uint32_t kSearchPosFilter = 0x4001003F;
constexpr uint32_t kSearchTime = 0x40010002;
constexpr uint32_t kSearchSignal = 0x40010040;
constexpr uint32_t kSearchSignalText = 0x4011000D;
constexpr uint32_t kSearchSignalTime = 0x40110004;
constexpr uint32_t kSearchStatus = 0x400100C9;
constexpr uint32_t kSearchStatusValue = 0x40110005;
constexpr size_t kSearchPosFilterSize = 56;

template <typename T>
T searchRead(const uint8_t* data, size_t& at)
{
    T value{};
    std::memcpy(&value, data + at, sizeof(T));
    at += sizeof(T);
    return value;
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t searchDaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr double kSearchEpochOffset = 25569.0;

bool searchIsZeroTime(const std::string& text)
{
    return text == "1899-12-30 00:00:00.000";
}

bool searchInside(double time, double start, double end)
{
    return time >= start && time <= end;
}

std::string searchParameter(const RecordingSearch::Event& event, const std::string& name)
{
    for (const auto& [key, value] : event.parameters) {
        if (key == name) {
            return value;
        }
    }
    return std::string();
}

const char* searchPosTypeName(int32_t kind, int32_t code)
{
    if (kind == 3 && code == 2) {
        return "POS.NozzleOut";
    }
    if (kind == 3 && code == 4) {
        return "POS.NozzleIn";
    }
    if (kind == 1 && code == 1) {
        return "POS.FillingStarted";
    }
    if (kind == 1 && code == 2) {
        return "POS.FillingEnded";
    }
    return nullptr;
}

bool searchIsConversation(const std::string& type)
{
    return type.find("intercom.Conversation") != std::string::npos;
}

bool searchMatchesEventQuery(const RecordingSearch::Event& event, uint64_t serverId,
                             const RecordingSearch::EventQuery& query)
{
    if (!(searchIsZeroTime(query.start) && searchIsZeroTime(query.end))) {
        const std::optional<double> start = RecordingSearch::dayCountOf(query.start);
        const std::optional<double> end = RecordingSearch::dayCountOf(query.end);
        // The times are written to the millisecond: an event at a whole millisecond inside counts.
        const double tolerance = 0.5 / 86400000.0;
        if (!start || !end || !searchInside(event.time, *start - tolerance, *end + tolerance)) {
            return false;
        }
    }
    if (!query.names.empty() && std::find(query.names.begin(), query.names.end(), event.type) == query.names.end()) {
        return false;
    }
    if (query.hasDevices && !query.devices.empty() &&
        std::find(query.devices.begin(), query.devices.end(), std::make_pair(event.deviceId, serverId)) ==
            query.devices.end()) {
        return false;
    }
    if (!query.values.empty() && std::none_of(query.values.begin(), query.values.end(), [&](const std::string& text) {
            return event.value.find(text) != std::string::npos;
        })) {
        return false;
    }
    return true;
}

bool searchMatchesPosQuery(const RecordingSearch::Event& event, const RecordingSearch::PosQuery& query)
{
    if (event.type.rfind("POS.", 0) != 0) {
        return false;
    }
    if ((query.start != 0 || query.end != 0) && !searchInside(event.time, query.start, query.end)) {
        return false;
    }
    if (query.pump != 0 && searchParameter(event, "pump") != std::to_string(query.pump)) {
        return false;
    }
    if (query.kind != 0 || query.code != 0) {
        const char* name = searchPosTypeName(query.kind, query.code);
        if (name == nullptr || event.type != name) {
            return false;
        }
    }
    if (query.fillingToken != -1 && searchParameter(event, "fillingtoken") != std::to_string(query.fillingToken)) {
        return false;
    }
    return query.ticket == 0 || searchParameter(event, "ticket") == std::to_string(query.ticket);
}

}  // namespace

struct RecordingSearch::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    uint64_t serverId = 0;
    std::vector<Event> events;
    std::vector<EventQuery> eventQueries;
    std::vector<PosQuery> posQueries;
    std::vector<IntercomQuery> intercomQueries;
    size_t queryCount = 0;
    bool holdingFinish = false;
    int heldFinishes = 0;

    // The answers to a search: the matching events as signals, then running, then finished unless held.
    template <typename Matches>
    std::vector<NvRecordingServer::Answer> answer(Matches matches)
    {
        std::vector<NvRecordingServer::Answer> answers;
        std::lock_guard<std::mutex> lock(mutex);
        for (const Event& event : events) {
            if (matches(event)) {
                answers.push_back({NvRecordingServer::Channel::Command, signalMessage(serverId, event)});
            }
        }
        answers.push_back({NvRecordingServer::Channel::Command, statusMessage(0)});
        if (holdingFinish) {
            ++heldFinishes;
        } else {
            answers.push_back({NvRecordingServer::Channel::Command, statusMessage(1)});
        }
        return answers;
    }

    void noted()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++queryCount;
        }
        changed.notify_all();
    }
};

RecordingSearch::RecordingSearch(NvRecordingServer& server, uint64_t serverId)
    : state_(std::make_shared<State>()), server_(server)
{
    state_->serverId = serverId;
    std::weak_ptr<State> weak = state_;
    server_.respond(kSearchEvents, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::shared_ptr<State> state = weak.lock();
        std::optional<EventQuery> query = state ? readEventQuery(received.packet()) : std::nullopt;
        if (!query) {
            return std::vector<NvRecordingServer::Answer>();
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->eventQueries.push_back(*query);
        }
        state->noted();
        const uint64_t id = state->serverId;
        return state->answer([&](const Event& event) { return searchMatchesEventQuery(event, id, *query); });
    });
    server_.respond(kSearchPos, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::shared_ptr<State> state = weak.lock();
        std::optional<PosQuery> query = state ? readPosQuery(received.packet()) : std::nullopt;
        if (!query) {
            return std::vector<NvRecordingServer::Answer>();
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->posQueries.push_back(*query);
        }
        state->noted();
        return state->answer([&](const Event& event) { return searchMatchesPosQuery(event, *query); });
    });
    server_.respond(kSearchIntercom, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::shared_ptr<State> state = weak.lock();
        std::optional<IntercomQuery> query = state ? readIntercomQuery(received.packet()) : std::nullopt;
        if (!query) {
            return std::vector<NvRecordingServer::Answer>();
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->intercomQueries.push_back(*query);
        }
        state->noted();
        return state->answer([&](const Event& event) {
            return searchIsConversation(event.type) && searchInside(event.time, query->start, query->end);
        });
    });
}

RecordingSearch::~RecordingSearch()
{
    server_.respond(kSearchEvents, nullptr);
    server_.respond(kSearchPos, nullptr);
    server_.respond(kSearchIntercom, nullptr);
}

void RecordingSearch::setEvents(std::vector<Event> events)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->events = std::move(events);
}

std::vector<RecordingSearch::Event> RecordingSearch::events() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->events;
}

void RecordingSearch::addEvent(Event event)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->events.push_back(std::move(event));
}

void RecordingSearch::setHoldingFinish(bool holding)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->holdingFinish = holding;
}

int RecordingSearch::finishHeld()
{
    int held = 0;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        held = state_->heldFinishes;
        state_->heldFinishes = 0;
    }
    for (int i = 0; i < held; ++i) {
        server_.push(NvRecordingServer::Channel::Command, statusMessage(1));
    }
    return held;
}

std::vector<RecordingSearch::EventQuery> RecordingSearch::eventQueries() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->eventQueries;
}

std::vector<RecordingSearch::PosQuery> RecordingSearch::posQueries() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->posQueries;
}

std::vector<RecordingSearch::IntercomQuery> RecordingSearch::intercomQueries() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->intercomQueries;
}

bool RecordingSearch::waitForQueries(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->queryCount >= count; });
}

std::optional<RecordingSearch::EventQuery> RecordingSearch::readEventQuery(const TNVPacket& packet)
{
    if (packet.commandId() != kSearchEvents || packet.items().size() != 1 ||
        packet.items()[0].id != kSearchCountedText || packet.items()[0].size < 4) {
        return std::nullopt;
    }
    const vms_common::network::NVItem& item = packet.items()[0];
    size_t at = 0;
    const auto length = searchRead<uint32_t>(item.data, at);
    if (length > static_cast<uint32_t>(item.size) - 4) {
        return std::nullopt;
    }
    EventQuery query;
    query.xml.assign(reinterpret_cast<const char*>(item.data) + 4, length);
    pugi::xml_document document;
    if (!document.load_buffer(query.xml.data(), query.xml.size())) {
        return std::nullopt;
    }
    const pugi::xml_node root = document.child("getevents");
    if (!root) {
        return std::nullopt;
    }
    query.start = root.child("timestamps").child("start").text().as_string();
    query.end = root.child("timestamps").child("end").text().as_string();
    for (const pugi::xml_node value : root.child("eventtext").children("value")) {
        query.values.emplace_back(value.text().as_string());
    }
    for (const pugi::xml_node signal : root.child("signals").children("signal")) {
        query.names.emplace_back(signal.child("name").text().as_string());
    }
    const pugi::xml_node devices = root.child("devices");
    query.hasDevices = static_cast<bool>(devices);
    for (const pugi::xml_node device : devices.children("device")) {
        query.devices.emplace_back(device.child("id").text().as_int(), device.child("serverid").text().as_ullong());
    }
    return query;
}

std::optional<RecordingSearch::PosQuery> RecordingSearch::readPosQuery(const TNVPacket& packet)
{
    const vms_common::network::NVItem* item = packet.findItem(kSearchPosFilter);
    // The filter's field holds exactly its 56 bytes (no padding: 56 is whole words).
    if (packet.commandId() != kSearchPos || item == nullptr ||
        item->size != static_cast<int32_t>(kSearchPosFilterSize)) {
        return std::nullopt;
    }
    PosQuery query;
    query.bytes.assign(item->data, item->data + kSearchPosFilterSize);
    size_t at = 0;
    query.start = searchRead<double>(item->data, at);
    query.end = searchRead<double>(item->data, at);
    query.pump = searchRead<int32_t>(item->data, at);
    query.kind = searchRead<int32_t>(item->data, at);
    query.reserved1 = searchRead<int32_t>(item->data, at);
    query.code = searchRead<int32_t>(item->data, at);
    query.reserved2 = searchRead<int32_t>(item->data, at);
    query.reserved3 = searchRead<int32_t>(item->data, at);
    query.fillingToken = searchRead<int32_t>(item->data, at);
    query.ticket = searchRead<uint64_t>(item->data, at);
    query.reserved4 = searchRead<int32_t>(item->data, at);
    return query;
}

std::optional<RecordingSearch::IntercomQuery> RecordingSearch::readIntercomQuery(const TNVPacket& packet)
{
    const std::vector<vms_common::network::NVItem>& items = packet.items();
    if (packet.commandId() != kSearchIntercom || items.size() != 2) {
        return std::nullopt;
    }
    for (const vms_common::network::NVItem& item : items) {
        if (item.id != kSearchTime || item.size != 8) {
            return std::nullopt;
        }
    }
    IntercomQuery query;
    size_t at = 0;
    query.start = searchRead<double>(items[0].data, at);
    at = 0;
    query.end = searchRead<double>(items[1].data, at);
    return query;
}

std::vector<uint8_t> RecordingSearch::signalMessage(uint64_t serverId, const Event& event)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node signal = document.append_child("signal");
    signal.append_child("name").append_child(pugi::node_cdata).set_value(event.type.c_str());
    pugi::xml_node parameters = signal.append_child("parameters");
    std::vector<std::pair<std::string, std::string>> all = {
        {"serverid", std::to_string(serverId)}, {"deviceid", std::to_string(event.deviceId)}, {"value", event.value}};
    all.insert(all.end(), event.parameters.begin(), event.parameters.end());
    for (const auto& [name, value] : all) {
        pugi::xml_node parameter = parameters.append_child("parameter");
        parameter.append_attribute("name") = name.c_str();
        parameter.append_attribute("type") = "string";
        parameter.append_child(pugi::node_cdata).set_value(value.c_str());
    }
    std::ostringstream text;
    document.save(text, "", pugi::format_raw);
    const std::string xml = text.str();
    TNVPacket packet(kSearchSignal);
    packet.addField(kSearchSignalText, xml.c_str(), static_cast<int32_t>(xml.size() + 1), NVKind::Field);
    packet.addField(kSearchSignalTime, &event.time, 8, NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingSearch::raisedSignalMessage(uint64_t serverId, const Event& event,
                                                          const std::string& deviceLocation,
                                                          const std::string& deviceType)
{
    // Name, then type and value.
    std::map<std::string, std::pair<std::string, std::string>> all = {
        {"deviceid", {"string", std::to_string(event.deviceId)}},
        {"devicelocation", {"string", deviceLocation}},
        {"devicetype", {"string", deviceType}},
        {"extravalue", {"string", ""}},
        {"parametervalue", {"string", ""}},
        {"serverid", {"string", std::to_string(serverId)}},
        {"value", {"string", event.value}}};
    for (const auto& [name, value] : event.parameters) {
        all[name] = {"string", value};
    }
    // The state: the UTC moment as "yyyy-mm-dd hh:nn:ss.zzz", and the flag.
    const double milliseconds = std::round((event.time - kSearchEpochOffset) * 86400000.0);
    const auto whole = static_cast<time_t>(std::floor(milliseconds / 1000.0));
    struct tm utc {};
    gmtime_r(&whole, &utc);
    char stamp[40];
    std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(milliseconds - static_cast<double>(whole) * 1000.0));
    all["timestamp"] = {"string", stamp};
    all["triggered"] = {"integer", "1"};

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node signal = document.append_child("signal");
    signal.append_child("name").append_child(pugi::node_cdata).set_value(event.type.c_str());
    pugi::xml_node parameters = signal.append_child("parameters");
    for (const auto& [name, typed] : all) {
        pugi::xml_node parameter = parameters.append_child("parameter");
        parameter.append_attribute("name") = name.c_str();
        parameter.append_attribute("type") = typed.first.c_str();
        parameter.append_child(pugi::node_cdata).set_value(typed.second.c_str());
    }
    std::ostringstream text;
    document.save(text, "", pugi::format_raw);
    const std::string xml = text.str();
    TNVPacket packet(kSearchSignal);
    packet.addField(kSearchSignalText, xml.c_str(), static_cast<int32_t>(xml.size() + 1), NVKind::Field);
    packet.addField(kSearchSignalTime, &event.time, 8, NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingSearch::statusMessage(int32_t status)
{
    TNVPacket packet(kSearchStatus);
    packet.addField(kSearchStatusValue, &status, 4, NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingSearch::intercomListReply(const std::vector<Intercom>& intercoms)
{
    TNVPacket packet(0x400102C4);
    for (const Intercom& intercom : intercoms) {
        std::string text = "[intercom]\r\nId=" + std::to_string(intercom.id) +
                           "\r\nDeviceType=2N\r\nDeviceName=" + intercom.name + "\r\nIpAddress=10.0.0." +
                           std::to_string(intercom.id) +
                           "\r\nPort=80\r\nstationCount=" + std::to_string(intercom.callNumbers.size()) + "\r\n";
        for (size_t i = 0; i < intercom.callNumbers.size(); ++i) {
            text += "station." + std::to_string(i) + ".callNumber=" + intercom.callNumbers[i] + "\r\n";
            text += "station." + std::to_string(i) + ".name=Station " + intercom.callNumbers[i] + "\r\n";
        }
        std::vector<uint8_t> bytes(4 + text.size());
        const auto count = static_cast<uint32_t>(text.size());
        std::memcpy(bytes.data(), &count, 4);
        std::memcpy(bytes.data() + 4, text.data(), text.size());
        packet.addField(0x40110014, bytes.data(), static_cast<int32_t>(bytes.size()), NVKind::Field);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::optional<double> RecordingSearch::dayCountOf(const std::string& text)
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d%c", &year, &month, &day, &hour, &minute, &second,
                    &millisecond, &tail) != 7) {
        return std::nullopt;
    }
    return dayCount(year, month, day, hour, minute, second, millisecond);
}

double RecordingSearch::dayCount(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const int64_t days = searchDaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const double milliseconds = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
    return static_cast<double>(days) + kSearchEpochOffset + milliseconds / 86400000.0;
}

}  // namespace vexor::test
