// The packet dispatch of a recording-server session: every received command packet goes to its reply
// handler, pictures of the stream connection to the message handlers, and subscribed commands to their
// functions. The handlers file what they read into the session's lists and records and post the change.
//
//   session.Dispatch().Subscribe(0x4011016C, [](const network::TNVPacket& packet) { ... });
//   session.Dispatch().DispatchPacket(packet);     // the packet thread
//
// Threads: the connection's packet thread runs DispatchPacket and every reply handler, its stream thread
// ProcessStreamPacket. Subscribe and Unsubscribe may be called from any thread; a subscription function
// runs on the packet thread while the subscriptions are locked (it must not call Subscribe or
// Unsubscribe).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vms_common::network {
class TNVPacket;
class HttpRequestPayload;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TProcessSettings;
}

namespace vms_common::kova_core_client {

class SignalViewer;
class TKovaServer;

class KovaServerDispatch {
public:
    using SubscriptionFunction = std::function<void(const network::TNVPacket&)>;

    // The handlers write into the session, which owns this dispatch and outlives it.
    explicit KovaServerDispatch(TKovaServer& session);
    ~KovaServerDispatch();
    KovaServerDispatch(const KovaServerDispatch&) = delete;
    KovaServerDispatch& operator=(const KovaServerDispatch&) = delete;

    // The connection's command packets (public for the fuzz targets and benchmarks).
    void DispatchPacket(network::TNVPacket& packet);
    // The stream connection's packets: pictures to the message handlers.
    void ProcessStreamPacket(network::TNVPacket& packet);
    // A privacy-mask reply of the form devices/<id>/privacymask/object/settings from its read position:
    // the device takes the body as its mask settings. The read position is restored.
    void ApplyPrivacyMaskSettings(network::HttpRequestPayload& message);

    // Replaces the function of the command.
    void Subscribe(uint32_t commandId, SubscriptionFunction function);
    void Unsubscribe(uint32_t commandId);

private:
    struct Handlers;
    using Handler = void (KovaServerDispatch::*)(network::TNVPacket&);

    // Runs the tasks on the session's executor (or here) and collects their results in order; a task
    // that failed is logged, and then no result is returned.
    template <typename Result>
    std::optional<std::vector<Result>> runTasks(std::vector<std::function<Result()>>& tasks, const char* what);

    // Handlers of the received commands.
    void DispatchSubscription(const network::TNVPacket& packet);
    void ProcessSignalPacket(const network::TNVPacket& packet);
    void ProcessCalendar(network::TNVPacket& packet);
    void ProcessActiveProfile(network::TNVPacket& packet);
    void ProcessExportDataSize(network::TNVPacket& packet);
    void ProcessExportRange(network::TNVPacket& packet);
    void ProcessServerSettings(network::TNVPacket& packet);
    void ProcessDeviceImageNumbers(network::TNVPacket& packet);
    void ProcessServerFlag(network::TNVPacket& packet);
    void ProcessServerValue(network::TNVPacket& packet);
    void ProcessDeviceList(network::TNVPacket& packet);
    void ProcessRecordingRange(network::TNVPacket& packet);
    void ProcessProfileList(network::TNVPacket& packet);
    void ProcessProcessSettings(network::TNVPacket& packet);
    void ProcessProcessSettingsDisplay(network::TNVPacket& packet);
    void ProcessIoDeviceList(network::TNVPacket& packet);
    void ProcessProcessSettingsCombined(network::TNVPacket& packet);
    void ProcessStandaloneImage(network::TNVPacket& packet);
    void ProcessMapImage(network::TNVPacket& packet);
    void ProcessFtpSettings(network::TNVPacket& packet);
    void ProcessDeviceUpdate(network::TNVPacket& packet);
    void ProcessClientHandlerReady(network::TNVPacket& packet);
    void ProcessTextObject(network::TNVPacket& packet);
    void ProcessVideoTag(network::TNVPacket& packet);
    void ProcessVideoTagProgress(network::TNVPacket& packet);
    void ProcessIntercomList(network::TNVPacket& packet);
    void ProcessEventText(network::TNVPacket& packet);
    void ProcessServerImage(network::TNVPacket& packet);
    void ProcessVideoTagReleased(network::TNVPacket& packet);
    void ProcessDatabaseOptions(network::TNVPacket& packet);
    void ProcessDatabaseNotification(network::TNVPacket& packet);
    void ProcessDatabaseStatus(network::TNVPacket& packet);
    void ProcessNotice(network::TNVPacket& packet);
    void ProcessServerResponse(network::TNVPacket& packet);
    void ProcessServerFeatures(network::TNVPacket& packet);
    void ProcessClientConnections(network::TNVPacket& packet);
    void ProcessSubscriptionOnly(network::TNVPacket& packet);
    void ProcessSystemStatus(network::TNVPacket& packet);
    void ProcessServerTexts(network::TNVPacket& packet);
    void ProcessTimeline(network::TNVPacket& packet);
    void ProcessPtzPosition(network::TNVPacket& packet);
    void ProcessServerMessage(network::TNVPacket& packet);
    void ProcessPtzPositionText(network::TNVPacket& packet);
    void ProcessHttpReply(network::TNVPacket& packet);
    void ProcessServerNames(network::TNVPacket& packet);
    void ProcessMacroList(network::TNVPacket& packet);
    void ProcessMacro(network::TNVPacket& packet);
    void ProcessMatchList(network::TNVPacket& packet);
    void ProcessNewMatch(network::TNVPacket& packet);
    void ProcessDatabaseImage(network::TNVPacket& packet);
    void ProcessDiscoveredDevices(network::TNVPacket& packet);
    void ProcessProcessStatistics(network::TNVPacket& packet);
    void ProcessTextList(network::TNVPacket& packet);
    void ProcessPosSettings(network::TNVPacket& packet);
    void ProcessDeviceRange(network::TNVPacket& packet);
    void ProcessDeviceRanges(network::TNVPacket& packet);
    void ProcessDataBlocks(network::TNVPacket& packet);
    void ProcessDateTimeRanges(network::TNVPacket& packet);
    void ProcessBinaryInfo(network::TNVPacket& packet);
    void ProcessSignal(network::TNVPacket& packet);
    void ProcessImageReply(network::TNVPacket& packet);
    // The settings of one process record, filed into the profile and handed to the handlers.
    void fileProcessSettings(kova_core::TProcessSettings& record, bool moveActiveProfile);

    TKovaServer& session_;
    // The last signal of 0x40010040/0x40010041; touched only on the packet thread.
    std::unique_ptr<SignalViewer> signalViewer_;

    std::mutex subscriptionsMutex_;
    std::map<uint32_t, SubscriptionFunction> subscriptions_;  // Guarded by subscriptionsMutex_.

    std::mutex processSettingsPoolMutex_;
    // Reusable process-settings records. Guarded by processSettingsPoolMutex_.
    std::vector<std::unique_ptr<kova_core::TProcessSettings>> processSettingsPool_;
};

}  // namespace vms_common::kova_core_client
