// ClipConfigServerConnections: the event clips' backend (registry kind 12). Each clip record goes to the
// recording server its "serverid" names through that server's event-clip client; the server's answer,
// its status notifications and the downloaded clips come back to the UI thread as posted objects (107 a
// status, 108 a clip's files, 109 an answered or timed-out record), where the clip controller's record of
// the same uid, or of the same server and clip id, is updated.
//
//   ClipConfigServerConnections clips([&](uint64_t id) { return clientOfServer(id); });
//   statusHandler.init(&servers, &settingsBar, &exports, &clips);   // startConnection / removeConnection
//   ConfigCtrlRegistry::instance().setClient(&clips, 12);
//   ...on posted objects 107, 108, 109 (UI thread):
//   clips.handleClipStatus(object);
//
// An add request that gets no answer within the answer time (6000 ms) fails its clip with -4 "No
// response from server"; a later answer is dropped. The time-outs run on a thread the object owns, which
// the destructor stops and joins: no time-out outlives the object.
//
// UI thread, except the event-clip clients' notifications, which run on each server's message thread and
// only post.
#pragma once

#include "client/config/controllers/config_client.h"
#include "common/server_link/server/server_connection_status.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QBaseConfigCtrl;

namespace vms_common::config {
class EventClipConfig;
}
namespace vms_common::kova_core::event_clip {
class IEventClips;
struct ClipData;
struct ClipRequest;
}  // namespace vms_common::kova_core::event_clip

// A clip request from a record: every field the two share, also the record's uid.
vms_common::kova_core::event_clip::ClipRequest clipRequestFromConfig(const vms_common::config::EventClipConfig& config);
// A request's fields into a record; the uid, "storageLocation" and "tempFilePaths" stay.
void applyClipRequest(const vms_common::kova_core::event_clip::ClipRequest& request,
                      vms_common::config::EventClipConfig& config);

class ClipConfigServerConnections : public IClipConfigClient,
                                    public vms_common::kova_core_client::IClipConfigConnections {
public:
    // Posted object codes.
    static constexpr int kPostClipStatus = 107;
    static constexpr int kPostClipData = 108;
    static constexpr int kPostClipUpdate = 109;

    using ClientOfServer = std::function<vms_common::kova_core::event_clip::IEventClips*(uint64_t serverId)>;

    // clientOf: the event-clip client of a connected server (owned by its session; null when none).
    explicit ClipConfigServerConnections(ClientOfServer clientOf,
                                         std::chrono::milliseconds answerTime = std::chrono::milliseconds(6000));
    // Stops the time-outs still waiting (their records stay as they are) and joins their thread.
    ~ClipConfigServerConnections() override;
    ClipConfigServerConnections(const ClipConfigServerConnections&) = delete;
    ClipConfigServerConnections& operator=(const ClipConfigServerConnections&) = delete;

    // The clip controller whose records the UI-thread handlers update; by default (null) the registry's.
    void setController(QBaseConfigCtrl* controller) { controller_ = controller; }

    // ---- IClipConfigConnections (UI thread, as connections change)
    // The server's client gets this object's notification functions and is used from now on.
    void startConnection(uint64_t serverId) override;
    // The server is no longer asked; its pending add requests still end by answer or time-out.
    void removeConnection(uint64_t serverId) override;

    // ---- IConfigClient
    // Every connected server's clips, asked of all servers at once (one answer time in all); a server
    // whose list fails is logged and left out. Appends, ascending server id.
    void queryConfigs(std::vector<Record>& records) override;
    // -4 with no text when the record's server is not connected; otherwise the request is sent and waits
    // for its answer.
    ConfigResult addConfig(const Record& record) override;
    ConfigResult removeConfig(const Record& record) override;
    ConfigResult downloadConfig(const Record& record) override;

    // ---- Posted objects, UI thread
    // One of this object's posted results by its code (107, 108, 109); other codes are ignored.
    void handlePostedResult(int code, const std::shared_ptr<void>& object);
    void handleClipStatus(const std::shared_ptr<void>& object);
    void handleClipData(const std::shared_ptr<void>& object);
    void handleClipConfigUpdate(const std::shared_ptr<void>& object);

    // The add requests still waiting for their answer.
    size_t pendingCount() const;
    // Whether the server's client was started and not removed since.
    bool isConnected(uint64_t serverId) const;

private:
    struct Timers;

    // Server message threads.
    void onClipAdded(vms_common::kova_core::event_clip::ClipRequest& answer);
    // The time-out of one add request (the time-out thread).
    void answerTimeOut(const std::string& uid, uint64_t serial);
    QBaseConfigCtrl* controller() const;
    // The uid of the first clip record of that server and clip id; empty when none.
    std::string findClipUid(uint64_t serverId, uint64_t clipId) const;
    std::shared_ptr<vms_common::config::EventClipConfig> findClip(const std::string& uid) const;

    ClientOfServer clientOf_;
    std::chrono::milliseconds answerTime_;
    QBaseConfigCtrl* controller_ = nullptr;  // Not owned.
    // The connected servers' clients (not owned). Guarded by serversMutex_.
    mutable std::mutex serversMutex_;
    std::map<uint64_t, vms_common::kova_core::event_clip::IEventClips*> servers_;
    // A copy of each record whose add request waits for its answer, by uid, with the serial of its own
    // time-out. Guarded by pendingMutex_ (taken after serversMutex_ where both are held).
    struct Pending {
        std::shared_ptr<vms_common::config::EventClipConfig> copy;
        uint64_t serial = 0;
    };
    mutable std::mutex pendingMutex_;
    std::map<std::string, Pending> pending_;
    uint64_t nextSerial_ = 0;  // Guarded by pendingMutex_.
    // Made with the first add request, whose time-out it keeps: a client that adds no clip keeps no thread.
    // Guarded by pendingMutex_ until the destructor.
    std::unique_ptr<Timers> timers_;
    // What the clients' added handlers reach this object through: they outlive it on sessions that stay,
    // and find it gone once the destructor has cleared the flag (under the lock they run under).
    struct Alive {
        std::mutex mutex;
        ClipConfigServerConnections* self = nullptr;  // Guarded by mutex; null once destroyed.
    };
    std::shared_ptr<Alive> alive_;
};
