// Helpers of the recording-server link tests: the poster that records what the session posts to the UI
// thread (tests/common/post_recorder.h), a message handler that records what reaches the fan-out, a stand-in for the engine's device viewer
// that keeps the settings it is handed, and a session logged in at the recording-server stand-in on loopback.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_base.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

namespace vexor::test {

using namespace std::chrono_literals;

// Records what the fan-out hands its subscribers.
class RecordingIdHandler : public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    struct Call {
        std::string what;
        uint64_t serverId = 0;
        int64_t a = 0;
        int64_t b = 0;
        std::string text;
    };

    void handleImage(uint64_t serverId, const vms_common::network::TNVPacket& picture, int kind) override
    {
        add({"image", serverId, kind, static_cast<int64_t>(picture.commandId()), ""});
    }
    void handlePtzPosition(uint64_t serverId, int deviceId, const vms_common::kova_core_client::PtzPosition* p) override
    {
        add({"ptz", serverId, deviceId, 0,
             std::to_string(p->pan) + " " + std::to_string(p->tilt) + " " + std::to_string(p->zoom)});
    }
    void handleDeviceSettings(uint64_t serverId, int deviceId, vms_common::kova_core::TDeviceSettings*) override
    {
        add({"device", serverId, deviceId, 0, ""});
    }
    void handleProcessSettings(uint64_t serverId, int deviceId, vms_common::kova_core::TProcessSettings*) override
    {
        add({"process", serverId, deviceId, 0, ""});
    }
    void handleServerConnectionReady(uint64_t serverId) override { add({"ready", serverId, 0, 0, ""}); }
    void handleServerConnectionChange(uint64_t serverId, bool connected) override
    {
        add({"connection", serverId, connected ? 1 : 0, 0, ""});
    }
    void handleVideoTag(uint64_t serverId, vms_common::kova_storage::VideoTag& tag, int value) override;
    void handleVideoTagProgress(uint64_t serverId, int progress) override
    {
        add({"tagProgress", serverId, progress, 0, ""});
    }
    void handleVideoTagReleased(uint64_t serverId, uint64_t tagId) override
    {
        add({"tagReleased", serverId, static_cast<int64_t>(tagId), 0, ""});
    }

    std::vector<Call> calls(const std::string& what) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Call> found;
        for (const Call& call : calls_) {
            if (call.what == what) {
                found.push_back(call);
            }
        }
        return found;
    }
    bool waitFor(const std::string& what, size_t count = 1, std::chrono::milliseconds timeout = 5s) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            size_t seen = 0;
            for (const Call& call : calls_) {
                seen += call.what == what ? 1 : 0;
            }
            return seen >= count;
        });
    }

private:
    void add(Call call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Call> calls_;
};

// Keeps what a session or request service hands a device viewer, as the engine's viewer does.
class StandInViewer : public vms_common::kova_core::TDevice,
                      public vms_common::kova_core_client::IDeviceSettingsTarget {
public:
    void applyDeviceSettings(const vms_common::kova_core::TDeviceSettings* deviceSettings) override
    {
        if (deviceSettings != nullptr) {
            settings->copyFrom(*deviceSettings);
        }
    }
    int32_t applyProcessSettings(vms_common::kova_core::TProcessSettings* given) override
    {
        if (given != nullptr) {
            processSettings->assign(*given);
        }
        return 0;
    }
    bool processingAvailable() override { return false; }
};

// Signals handed to the session's signal callback.
class SignalRecorder {
public:
    void attach(vms_common::kova_core_client::TKovaServer& session)
    {
        session.Callbacks().onSignal = [this](std::unique_ptr<vms_common::kova_core_client::SignalViewer> signal) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                names_.push_back(signal->text);
                signals_.push_back(std::move(signal));
            }
            changed_.notify_all();
        };
    }
    std::vector<std::string> names() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }
    bool waitFor(const std::string& name, std::chrono::milliseconds timeout = 5s) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return std::find(names_.begin(), names_.end(), name) != names_.end(); });
    }
    std::unique_ptr<vms_common::kova_core_client::SignalViewer> take(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& signal : signals_) {
            if (signal && signal->text == name) {
                return std::move(signal);
            }
        }
        return nullptr;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<vms_common::kova_core_client::SignalViewer>> signals_;
};

// A camera of that id and name in the session's device list, as its server's device list gives it.
inline void addSessionCamera(vms_common::kova_core_client::TKovaServer& session, int32_t id, const std::string& name)
{
    session.Lists().devices->lock();
    auto* device = new vms_common::kova_core::TDeviceSettings();
    device->id->setValue(id);
    device->CameraName->setText(name);
    session.Lists().devices->add(device);
    session.Lists().devices->unlock();
}

inline NvRecordingServer::Options linkServerOptions(const std::string& version = "2.6.0")
{
    NvRecordingServer::Options options;
    options.version = version;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
    return options;
}

// A session configured for the stand-in (plain TCP unless asked for TLS, short reconnect pause).
inline std::unique_ptr<vms_common::kova_core_client::TKovaServer> makeLinkSession(NvRecordingServer& server,
                                                                                  bool tls = false)
{
    if (tls) {
        unsetenv("VEXOR_DISABLE_TLS");
    } else {
        setenv("VEXOR_DISABLE_TLS", "true", 1);
    }
    auto session = std::make_unique<vms_common::kova_core_client::TKovaServer>();
    session->SetHost("127.0.0.1");
    session->SetPorts(server.commandPort(), server.streamPort());
    session->SetClientIdentity(77, "Test desk");
    session->Connection().Client().setReconnectPause(50);
    // Generous, for sanitizer builds: a login that works is not slowed down by it.
    session->Connection().Client().setConnectTimeoutMs(15000);
    return session;
}

// Logs the session in with the user known to the stand-in; true once logged in.
inline bool loginLinkSession(vms_common::kova_core_client::TKovaServer& session)
{
    return session.Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                        vms_common::network::NVMessageClient::LoggedIn);
}

// Waits until the stand-in has received `count` packets of the command, then returns them.
inline std::vector<NvRecordingServer::ReceivedPacket> receivedAfterWait(const NvRecordingServer& server,
                                                                        uint32_t command, size_t count = 1)
{
    server.waitForPacketCount(command, count, 5s);
    return server.received(command);
}

}  // namespace vexor::test
