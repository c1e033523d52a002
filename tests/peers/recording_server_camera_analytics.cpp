#include "tests/peers/recording_server_camera_analytics.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/recording_server_link.h"

namespace vexor::test {

using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kCameraAnalyticsCommand = 0x401C0001;
constexpr uint32_t kCameraAnalyticsHead = 0x401C0002;
constexpr uint32_t kCameraAnalyticsBody = 0x40110014;

std::vector<std::string> cameraAnalyticsSegments(const std::string& path)
{
    std::vector<std::string> segments;
    std::string segment;
    std::istringstream in(path);
    while (std::getline(in, segment, '/')) {
        segments.push_back(segment);
    }
    return segments;
}

}  // namespace

struct CameraAnalytics::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, std::string> documents;  // Guarded by mutex.
    std::vector<std::string> failures;  // Guarded by mutex.
    std::vector<Request> requests;  // Guarded by mutex.
};

CameraAnalytics::CameraAnalytics(NvRecordingServer& server, int32_t deviceId)
    : server_(server), state_(std::make_shared<State>())
{
    // The responder holds the state, not the stand-in: a call already under way on the server's thread may
    // outlive it.
    server_.respond(kCameraAnalyticsCommand,
                    [state = state_, deviceId](const NvRecordingServer::ReceivedPacket& packet) {
                        return handle(*state, deviceId, packet);
                    });
}

CameraAnalytics::~CameraAnalytics()
{
    server_.respond(kCameraAnalyticsCommand, nullptr);
}

CameraAnalytics::Request CameraAnalytics::readRequest(const TNVPacket& packet)
{
    Request request;
    for (const auto& item : packet.items()) {
        if (item.id == kCameraAnalyticsHead && item.size > 0) {
            const auto* text = reinterpret_cast<const char*>(item.data);
            const auto* end = std::find(text, text + item.size, '\0');
            request.head.assign(text, end);
            request.headTerminated = end != text + item.size;
        } else if (item.id == kCameraAnalyticsBody && item.size >= 4) {
            uint32_t length = 0;
            std::memcpy(&length, item.data, 4);
            if (length <= static_cast<uint32_t>(item.size) - 4) {
                request.body.assign(reinterpret_cast<const char*>(item.data) + 4, length);
            }
        }
    }
    // "<method> /<path> <protocol>", then header lines.
    std::istringstream lines(request.head);
    std::string line;
    bool first = true;
    while (std::getline(lines, line, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (first) {
            std::istringstream words(line);
            std::string target;
            words >> request.method >> target;
            request.path = target.substr(target.rfind('/', 0) == 0 ? 1 : 0);
            first = false;
        } else if (line.rfind("Content-Type: ", 0) == 0) {
            request.contentType = line.substr(14);
        } else if (line.rfind("Content-Length: ", 0) == 0) {
            request.contentLength = std::strtoll(line.c_str() + 16, nullptr, 10);
        }
    }
    return request;
}

std::vector<NvRecordingServer::Answer> CameraAnalytics::handle(State& state, int32_t deviceId,
                                                               const NvRecordingServer::ReceivedPacket& packet)
{
    const Request request = readRequest(packet.packet());
    const std::vector<std::string> segments = cameraAnalyticsSegments(request.path);
    std::vector<NvRecordingServer::Answer> answers;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.requests.push_back(request);
        const bool camera = segments.size() == 6 && segments[0] == "server" && segments[1] == "devices" &&
                            segments[2] == std::to_string(deviceId) && segments[4] == "object";
        const bool ours = camera && (segments[3] == "vca" || segments[3] == "dorsk") &&
                          (segments[5] == "settings" || segments[5] == "rulesets");
        const bool privacy = camera && segments[3] == "privacymask" &&
                             (segments[5] == "settings" || segments[5] == "enable" || segments[5] == "select");
        if (privacy) {
            // The privacy masks: a PUT of the settings is stored and answered with them, a switch of the type
            // ("enable") is kept and answered with the stored settings, a select is only kept.
            const std::string key = "privacymask/" + segments[5];
            const size_t length = request.contentLength < 0
                                      ? request.body.size()
                                      : std::min(request.body.size(), static_cast<size_t>(request.contentLength));
            const std::string body = request.body.substr(0, length);
            if (request.method == "PUT" || segments[5] == "select") {
                state.documents[key] = body;
            }
            if (segments[5] != "select") {
                answers.push_back({NvRecordingServer::Channel::Command,
                                   answer(request.method, request.path, state.documents["privacymask/settings"])});
            }
        } else if (ours) {
            const std::string key = segments[3] + "/" + segments[5];
            if (!state.failures.empty()) {
                const std::string what = state.failures.front();
                state.failures.erase(state.failures.begin());
                const std::string path = "server/devices/" + segments[2] + "/" + segments[3] + "/object/exception";
                answers.push_back(
                    {NvRecordingServer::Channel::Command, answer(request.method, path, exceptionBody(what))});
            } else if (request.method == "PUT") {
                const size_t length = request.contentLength < 0
                                          ? request.body.size()
                                          : std::min(request.body.size(), static_cast<size_t>(request.contentLength));
                state.documents[key] = request.body.substr(0, length);
            } else if (request.method == "GET") {
                answers.push_back(
                    {NvRecordingServer::Channel::Command, answer("GET", request.path, state.documents[key])});
            }
        }
    }
    state.changed.notify_all();
    return answers;
}

std::string CameraAnalytics::stored(const std::string& kind, const std::string& resource) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->documents.find(kind + "/" + resource);
    return it == state_->documents.end() ? std::string() : it->second;
}

void CameraAnalytics::store(const std::string& kind, const std::string& resource, const std::string& body)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->documents[kind + "/" + resource] = body;
}

void CameraAnalytics::failNext(const std::string& what)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->failures.push_back(what);
}

std::vector<CameraAnalytics::Request> CameraAnalytics::requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

bool CameraAnalytics::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

std::vector<uint8_t> CameraAnalytics::answer(const std::string& method, const std::string& path,
                                             const std::string& body)
{
    TNVPacket packet(kCameraAnalyticsCommand);
    const std::string head =
        method + " /" + path + " KOVA/1.0\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size());
    RecordingServerLink::addText(packet, kCameraAnalyticsHead, head);
    RecordingServerLink::addCounted(packet, body + std::string(1, '\0'));
    return NvRecordingServer::packetBytes(packet);
}

std::string CameraAnalytics::exceptionBody(const std::string& what)
{
    pugi::xml_document document;
    document.append_child("exception").append_child("what").text().set(what.c_str());
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace vexor::test
