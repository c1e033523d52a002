#include "tests/peers/demo_site/demo_site_rtsp_camera.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace vexor::demo {

std::optional<DemoRtspCamera> demoRtspCameraOf(const std::string& url)
{
    const std::string scheme = "rtsp://";
    if (url.rfind(scheme, 0) != 0) {
        return std::nullopt;
    }
    const size_t pathAt = url.find('/', scheme.size());
    if (pathAt == std::string::npos || pathAt + 1 >= url.size()) {
        return std::nullopt;
    }
    const std::string authority = url.substr(scheme.size(), pathAt - scheme.size());
    // The last "@" ends the credentials: a password may hold one.
    const size_t at = authority.rfind('@');
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string credentials = authority.substr(0, at);
    const size_t colon = credentials.find(':');
    DemoRtspCamera camera;
    camera.path = url.substr(pathAt);
    if (colon == std::string::npos || colon == 0 || colon + 1 >= credentials.size()) {
        return std::nullopt;
    }
    camera.user = credentials.substr(0, colon);
    camera.password = credentials.substr(colon + 1);
    std::string hostPort = authority.substr(at + 1);
    const size_t portAt = hostPort.find(':');
    if (portAt != std::string::npos) {
        const std::string digits = hostPort.substr(portAt + 1);
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        const long port = std::strtol(digits.c_str(), nullptr, 10);
        if (port < 1 || port > 65535) {
            return std::nullopt;
        }
        camera.port = static_cast<uint16_t>(port);
        hostPort.resize(portAt);
    }
    in_addr address{};
    if (inet_pton(AF_INET, hostPort.c_str(), &address) != 1) {
        return std::nullopt;
    }
    camera.host = hostPort;
    return camera;
}

void demoApplyRtspCamera(const DemoRtspCamera& camera, std::vector<std::pair<std::string, std::string>>& settings)
{
    const std::vector<std::pair<std::string, std::string>> own{
        {"CameraAddress", "http://" + camera.host + "/"},
        {"CameraRtspPort", std::to_string(camera.port)},
        {"StreamUri", "rtsp://" + camera.host + ":" + std::to_string(camera.port) + camera.path},
        {"Codec", "H.264"},
        {"CameraAdminName", camera.user},
        {"CameraAdminPassword", camera.password},
        {"Stream1MulticastEnabled", "1"},
        {"Stream1MulticastAddress", ""},
        {"Stream1MulticastPort", "0"},
        {"Stream1MulticastType", "MulticastTypeRTSPAuto"},
    };
    for (const auto& [name, value] : own) {
        auto found = std::find_if(settings.begin(), settings.end(),
                                  [&name = name](const auto& entry) { return entry.first == name; });
        if (found != settings.end()) {
            found->second = value;
        } else {
            settings.emplace_back(name, value);
        }
    }
}

}  // namespace vexor::demo
