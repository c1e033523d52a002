// What the main controller does with the objects that worker threads post (codes 97 to 126): status values
// go to the process-wide status lists and drive the video-latency signals, server notifications and images
// go to the controllers that asked for them, and code 112 runs a function on the UI thread.
//
//   MainObjectEvents events;                          // a member of the main controller
//   events.servers = &servers;                        // the targets, in the main controller's init
//   events.viewerCtrl = viewerTarget;
//   events.clientId = clientSettings.clientId();
//   ...
//   events.handle(event.code(), event.object());      // the object-event entry point; always consumed
//
// Every target is non-owning and may be null (its step is then skipped). The late-device list lives as long
// as the object, across logouts. UI thread only.
#pragma once

#include "common/server_link/thumbnails/posted_server_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CtrlServers;
class DeviceStatusIntake;
struct DispatchedLiveMode;
class DispatchedSetupMode;
class QString;

namespace kova {
class TDateTime;
}
namespace vms_common::kova_core {
class ServerResponse;
class TDatabaseImage;
class TSignal;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class ImageRequester;
}
namespace vms_common::network {
class HttpRequestPayload;
}

// The payload of code 122, what the primary monitor bar shows: whether the local microphone captures, and
// the text of its indicator ("name : host" of the loudspeaker talked to). The microphone page posts it.
using PostedBarText = std::pair<bool, std::string>;

// Reads the body of a device status notification ("status/devices") as XML into the status lists. Any
// other next path segment, and a body that is not XML, change nothing. Returns whether the lists were
// given a document.
bool applyDeviceStatusNotification(vms_common::network::HttpRequestPayload& notification);

class MainObjectEvents {
public:
    // The two latency states of a device's video.
    static constexpr const char* kLatencyDelayed = "LatencyDelayed";
    static constexpr const char* kLatencyOk = "LatencyOk";
    // The command that carries the latency signals to the first recording server.
    static constexpr uint32_t kLatencySignalCommand = 0x4011006F;

    MainObjectEvents();
    ~MainObjectEvents();
    MainObjectEvents(const MainObjectEvents&) = delete;
    MainObjectEvents& operator=(const MainObjectEvents&) = delete;

    // Handles one posted object; every code is consumed (true). The caller keeps its share of the object
    // while this runs. Nothing escapes: a failing handler is logged.
    bool handle(int code, const std::shared_ptr<void>& object);

    // Writes the signal into a packet of command 0x4011006F and sends it to the first server of the
    // servers controller; with no server nothing is sent.
    void sendSignalToServer(vms_common::kova_core::TSignal& signal);

    // The devices reported late, in the order they became late.
    const std::vector<std::string>& lateDevices() const { return lateDevices_; }
    // Whether status values wait for a device status document being read (DeviceStatusIntake).
    bool statusesWaiting() const;

    // ---- Targets (not owned; null: the step is skipped)
    CtrlServers* servers = nullptr;
    DispatchedSetupMode* adminCtrl = nullptr;
    DispatchedLiveMode* viewerCtrl = nullptr;
    vms_common::kova_core_client::ImageRequester* images = nullptr;
    // The client identifier, the latency signals' "value" in decimal.
    uint64_t clientId = 0;
    // The time the latency signals are marked triggered at (UTC now unless replaced).
    std::function<kova::TDateTime()> nowUtc;

    // ---- Hooks of the controllers that take the other objects (each may be empty)
    // 107 to 109: an event-clip configuration result, by code.
    std::function<void(int code, const std::shared_ptr<void>& result)> clipConfigResult;
    // 113: a server information record for the server list's row delegate.
    std::function<void(const std::shared_ptr<vms_common::kova_core::ServerResponse>& info)> serverInformation;
    // 115: after the operator confirmed the box, the login runs again.
    std::function<void()> relogin;
    // 115: the modal warning box (title, text); a QMessageBox with an OK button unless replaced.
    std::function<void(const QString& title, const QString& text)> warningBox;
    // 119: an edge-recording preview image.
    std::function<void(uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image)> previewImage;
    // 120: a record of the client macro engine for the user-server link.
    std::function<void(const std::shared_ptr<void>& record)> userServerRecord;
    // 122: the microphone indicator of the primary monitor bar (shown while active, its tool tip the text).
    std::function<void(bool active, const std::string& text)> barText;

private:
    void dispatch(int code, const std::shared_ptr<void>& object);
    void latencyStep(const std::string& uid, const std::string& state);
    // Builds, marks, fills and sends one latency signal; the device's fields when there is one.
    void sendLatencySignal(const std::string& name, const std::string& deviceUid, bool withDevice);
    bool isListedServer(const void* server) const;
    // An image of a server that left the list meanwhile is dropped.
    bool isListedServerId(uint64_t serverId) const;

    std::vector<std::string> lateDevices_;
    // Every status value goes through it, in the order posted.
    std::unique_ptr<DeviceStatusIntake> statuses_;
};
