// The requests a recording-server session sends. Each takes a packet from the session's pools, sets the
// command and its fields in the order the server reads them, and queues it on the connection (or writes
// it at once where the request must not wait behind the queue).
#include <optional>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/details/kova_server_entry.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

namespace {

constexpr uint32_t kCmdRequestStatistics = 0x401100E3;

struct StartupEntry {
    uint32_t command;
    const char* text;
};

constexpr StartupEntry kStartupTable[] = {
    {0x400300C9, "Requesting device list"},       {0x400300F8, "Requesting IO device list"},
    {0x400300D5, "Requesting profile list"},      {0x400300D8, "Requesting macro list"},
    {0x400300E0, "Requesting server settings"},   {0x400300D9, "Requesting calendar"},
    {0x400300DA, "Requesting active profile id"}, {0x400300E1, "Requesting person list"},
};

void sendersAddInt(network::TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, network::NVKind::Field);
}

void sendersAddBool(network::TNVPacket& packet, uint32_t id, bool value)
{
    const uint8_t byte = value ? 1 : 0;
    packet.addField(id, &byte, 1, network::NVKind::Field);
}

template <typename T>
void sendersAddEight(network::TNVPacket& packet, uint32_t id, T value)
{
    static_assert(sizeof(T) == 8, "an 8-byte field");
    packet.addField(id, &value, 8, network::NVKind::Field);
}

void sendersAddText(network::TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), network::NVKind::Field);
}

}  // namespace

KovaServerCommands::KovaServerCommands(TKovaServer& session) : session_(session)
{
}

void KovaServerCommands::sendPooled(network::NVPacketHandle packet)
{
    session_.connection_->Client().sendPooled(std::move(packet));
}

void KovaServerCommands::sendNow(network::NVPacketHandle packet)
{
    session_.connection_->Client().sendNow(*packet);
}

void KovaServerCommands::SendStartupRequest(unsigned index)
{
    if (index >= sizeof(kStartupTable) / sizeof(kStartupTable[0])) {
        logger::Logger::instance().debugf("SendStartupRequest: no start-up request %u (host %s)", index,
                                          session_.Host().c_str());
        return;
    }
    const StartupEntry& entry = kStartupTable[index];
    logger::Logger::instance().debugf("%s from host %s", entry.text, session_.Host().c_str());
    sendPooled(session_.packetFactory.create(entry.command));
}

void KovaServerCommands::SendCommand(uint32_t command)
{
    // The statistics request is not kept for a later connection: its answer is only wanted now.
    if (command == kCmdRequestStatistics && !session_.connected.load()) {
        return;
    }
    sendPooled(session_.packetFactory.create(command));
}

void KovaServerCommands::SendHttpRequest(const network::HttpRequestPayload& request)
{
    network::NVPacketHandle packet = session_.packetFactory.create();
    request.writeTo(*packet);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendHttpGet(const std::string& path)
{
    if (path.empty()) {
        return;
    }
    SendHttpRequest(network::HttpRequestPayload(network::HttpMessage::Get, path));
}

void KovaServerCommands::SendSignal(kova_core::TSignal& signal)
{
    // What the client sends back is an event it has closed; the server echoes the closing to every client.
    signal.handled = true;
    network::NVPacketHandle packet = session_.packetFactory.create();
    signal.writeTo(*packet, kova_core::kCmdSignalToServer);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SetTranscoding(bool on, int32_t first, int32_t second, bool secondFlag)
{
    std::lock_guard<std::mutex> lock(session_.entryMutex_);
    session_.entry_->transcoding = on;
    session_.entry_->transcodingFirst = first;
    session_.entry_->transcodingSecond = second;
    session_.entry_->transcodingSecondFlag = secondFlag;
}

void KovaServerCommands::RequestLiveStreams(const std::vector<kova_server::StreamEntry>& entries)
{
    RequestStreams(entries, 0x400300D2);
}

void KovaServerCommands::RequestPlaybackStreams(const std::vector<kova_server::StreamEntry>& entries)
{
    RequestStreams(entries, 0x400300EC);
}

void KovaServerCommands::RequestStreams(const std::vector<kova_server::StreamEntry>& entries, uint32_t command)
{
    bool transcoding = false;
    int32_t first = 0;
    int32_t second = -1;
    bool secondFlag = false;
    std::string host;
    {
        std::lock_guard<std::mutex> lock(session_.entryMutex_);
        transcoding = session_.entry_->transcoding && !session_.localServer.load();
        first = session_.entry_->transcodingFirst;
        second = session_.entry_->transcodingSecond;
        secondFlag = session_.entry_->transcodingSecondFlag;
        host = session_.entry_->host;
    }
    network::NVPacketHandle packet = session_.packetFactory.create(command);
    sendersAddInt(*packet, 0x00110005, static_cast<int32_t>(entries.size()));
    std::string devicesText;
    for (const kova_server::StreamEntry& entry : entries) {
        sendersAddInt(*packet, 0x40110005, entry.deviceId);
        sendersAddInt(*packet, 0x40110005, static_cast<int32_t>(entry.pairs.size()));
        for (const auto& [a, b] : entry.pairs) {
            sendersAddInt(*packet, 0x40110005, a);
            sendersAddInt(*packet, 0x40110005, b);
        }
        devicesText += std::to_string(entry.deviceId) + " ";
    }
    sendersAddBool(*packet, 0x40110002, transcoding);
    sendersAddInt(*packet, 0x40110005, 2);
    sendersAddInt(*packet, 0x40110005, first);
    sendersAddInt(*packet, 0x40110005, second);
    sendersAddBool(*packet, 0x40110002, secondFlag);
    if (transcoding) {
        sendNow(std::move(packet));
    } else {
        sendPooled(std::move(packet));
    }
    const char* kind = command == 0x400300D2 ? "live" : "playback";
    logger::Logger::instance().debugf("Requesting %zu %s cameras at %s: %s%s, transcoding = %s", entries.size(), kind,
                                      host.c_str(), devicesText.c_str(), kind, transcoding ? "on" : "off");
    if (command == 0x400300EC && !entries.empty()) {
        SendCommand(0x400300CA);
    }
}

void KovaServerCommands::RequestExportDataSize(const kova::TDateTime& start, const kova::TDateTime& end,
                                               const std::vector<int32_t>& deviceIds)
{
    session_.exportDataSize = 0;
    logger::Logger::instance().debugf("Requesting datasize for export");
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300DC);
    for (int32_t deviceId : deviceIds) {
        sendersAddInt(*packet, 0x00110003, deviceId);
    }
    sendersAddEight(*packet, 0x40030004, start.value());
    sendersAddEight(*packet, 0x40030005, end.value());
    sendPooled(std::move(packet));
}

void KovaServerCommands::StartExport(const kova::TDateTime& start, const kova::TDateTime& end,
                                     const std::vector<int32_t>& deviceIds)
{
    logger::Logger::instance().debugf("Start Export");
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300DE);
    for (int32_t deviceId : deviceIds) {
        sendersAddInt(*packet, 0x00110003, deviceId);
    }
    sendersAddEight(*packet, 0x40030004, start.value());
    sendersAddEight(*packet, 0x40030005, end.value());
    sendPooled(std::move(packet));
}

void KovaServerCommands::StopExport(const std::vector<int32_t>& deviceIds)
{
    logger::Logger::instance().debugf("Stop Export");
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300DF);
    for (int32_t deviceId : deviceIds) {
        sendersAddInt(*packet, 0x00110003, deviceId);
    }
    sendPooled(std::move(packet));
}

void KovaServerCommands::RequestExportRange(const std::vector<int32_t>& deviceIds)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300DD);
    for (int32_t deviceId : deviceIds) {
        sendersAddInt(*packet, 0x00110003, deviceId);
    }
    logger::Logger::instance().debugf("Requesting date time range for export devices");
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendProfileDevices(const std::set<int32_t>& deviceIds)
{
    int32_t activeProfile = 0;
    {
        kova::TReadLocker reader(*session_.Lists().profiles->lock);
        activeProfile = session_.Lists().profiles->activeProfileId();
    }
    for (int32_t deviceId : deviceIds) {
        network::NVPacketHandle packet = session_.packetFactory.create(0x400300D6);
        sendersAddInt(*packet, 0x40010009, activeProfile);
        sendersAddInt(*packet, 0x00110003, deviceId);
        sendPooled(std::move(packet));
    }
}

void KovaServerCommands::RequestRefImage(int32_t personId)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300E3);
    sendersAddInt(*packet, 0x40010258, personId);
    logger::Logger::instance().debugf("%s PersonId %d", "RequestRefImage", personId);
    sendPooled(std::move(packet));
}

void KovaServerCommands::RequestMatchList()
{
    logger::Logger::instance().debugf("RequestMatchList");
    SendCommand(0x400300E4);
}

void KovaServerCommands::RequestProxyConnection(const std::string& host, int32_t port)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x400300E7);
    sendersAddText(*packet, network::kNVTextFieldId, host);
    sendersAddInt(*packet, 0x40110005, port);
    logger::Logger::instance().debugf("%s Requesting proxy connection to %s on port %d", "RequestProxyConnection",
                                      host.c_str(), port);
    sendPooled(std::move(packet));
}

void KovaServerCommands::ReleaseVideoTag(uint64_t tagId)
{
    logger::Logger::instance().debugf("%s    [VideoTag] Releasing tag:%llu;", "ReleaseVideoTag",
                                      static_cast<unsigned long long>(tagId));
    network::NVPacketHandle packet = session_.packetFactory.create(0x40030108);
    sendersAddEight(*packet, 0x40030183, tagId);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SetVideoTagTexts(uint64_t tagId, const std::string& first, const std::string& second)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x40030109);
    sendersAddEight(*packet, 0x40030183, tagId);
    sendersAddText(*packet, network::kNVTextFieldId, first);
    sendersAddText(*packet, network::kNVTextFieldId, second);
    sendPooled(std::move(packet));
}

bool KovaServerCommands::SendLayoutStatus(uint64_t value, const std::string& text, bool immediate)
{
    const bool up = session_.connection_->Client().isConnected();
    const std::string userId = up ? session_.connection_->Client().loginUserId() : std::string();
    if (!up || userId.empty()) {
        Info entry(0);
        entry.cmd("TKovaServer::SendLayoutStatus")
            .add("connected", up ? 1 : 0)
            .add("host", session_.connection_->Client().getHost());
        if (up) {
            entry.add("userId", userId);
        }
        return false;
    }
    network::NVPacketHandle packet = session_.packetFactory.create(0x4003010A);
    sendersAddEight(*packet, 0x40110012, value);
    sendersAddText(*packet, 0x4011000F, text);
    if (immediate) {
        sendNow(std::move(packet));
    } else {
        sendPooled(std::move(packet));
    }
    return true;
}

void KovaServerCommands::RequestClientHandler()
{
    session_.clientHandlerPending_ = true;
    SendCommand(0x40030110);
}

void KovaServerCommands::SendRecordQuery(const kova_server::RecordQuery& query, int32_t value)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x40030117);
    sendersAddEight(*packet, 0x401100F4, query.id);
    sendersAddInt(*packet, 0x40110151, query.number);
    sendersAddText(*packet, 0x4011000F, query.text);
    sendersAddEight(*packet, 0x40110004, query.first.value());
    sendersAddEight(*packet, 0x40110004, query.second.value());
    sendersAddEight(*packet, 0x40110004, query.third.value());
    sendersAddInt(*packet, 0x40110005, value);
    packet->finish();
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendBinaryRequest(const kova_server::BinaryRequest& request)
{
    TRyxMemoryStream record;
    record.writeInt32(request.a);
    record.writeInt32(request.b);
    record.writeInt64(request.c);
    record.writeInt32(request.d);
    record.writeInt64(request.e);
    record.writeInt32(request.f);
    record.writeInt32(request.g);
    record.writeInt32(request.h);
    record.write(request.text.c_str(), static_cast<int>(request.text.size() + 1));
    if (request.block) {
        record.writeInt32(static_cast<int32_t>(request.block->size()));
        record.write(request.block->data(), static_cast<int>(request.block->size()));
    } else {
        record.writeInt32(0);
    }
    network::NVPacketHandle packet = session_.packetFactory.create(0x4003011C);
    packet->addField(0x4003011C, record.memory(), static_cast<int32_t>(record.size()), network::NVKind::Field);
    sendNow(std::move(packet));
}

void KovaServerCommands::SendDeviceData(int32_t deviceId, const void* bytes, int32_t length)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x401100F0);
    sendersAddInt(*packet, 0x00110003, deviceId);
    packet->addField(0x40110008, bytes, length, network::NVKind::Field);
    sendPooled(std::move(packet));
}

void KovaServerCommands::ExecuteServerAction(kova_core::TAction& action)
{
    // The action is handed back exactly as it came: its two id parameters are put back as they were
    // (or removed again when it had none).
    const auto remember = [&action](const char* name) {
        const auto found = action.parameters.find(name);
        return found == action.parameters.end() ? std::optional<kova::NamedParameters::Parameter>()
                                                : std::optional<kova::NamedParameters::Parameter>(found->second);
    };
    const auto putBack = [&action](const char* name, const std::optional<kova::NamedParameters::Parameter>& value) {
        if (value) {
            action.parameters[name] = *value;
        } else {
            action.parameters.erase(name);
        }
    };
    session_.Lists().devices->lockShared();
    const std::optional<kova::NamedParameters::Parameter> rememberedServer = remember("serverid");
    const std::optional<kova::NamedParameters::Parameter> rememberedDevice = remember("deviceid");
    const uint64_t ownId = session_.serverId.load();
    const bool everyDevice = action.getDeviceId() == -1 && action.text != "SwitchProfile" &&
                             action.text != "TagVideoStart" && action.text != "TagVideoStop";
    if (everyDevice) {
        for (int32_t i = 0; i < session_.Lists().devices->count(); ++i) {
            action.setServerId(ownId);
            action.setDeviceId(session_.Lists().devices->get(i)->id->getInteger());
            network::NVPacketHandle packet = session_.packetFactory.create();
            action.writeTo(*packet);
            sendPooled(std::move(packet));
        }
    } else {
        action.setServerId(ownId);
        network::NVPacketHandle packet = session_.packetFactory.create();
        action.writeTo(*packet);
        sendPooled(std::move(packet));
    }
    putBack("serverid", rememberedServer);
    putBack("deviceid", rememberedDevice);
    session_.Lists().devices->unlockShared();
}

void KovaServerCommands::SendListTexts(const kova::StringList& first, const kova::StringList& second, int32_t value,
                                       bool flag)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x4011011D);
    sendersAddText(*packet, network::kNVTextFieldId, first.getText());
    sendersAddText(*packet, network::kNVTextFieldId, second.getText());
    sendersAddInt(*packet, 0x40110005, value);
    sendersAddBool(*packet, 0x40110002, flag);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendStreamRequest(const kova_core::StreamRequest& request)
{
    network::NVPacketHandle packet = session_.packetFactory.create();
    request.writeTo(*packet);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendStopStreamRequest(const kova_core::StopStreamRequest& request)
{
    network::NVPacketHandle packet = session_.packetFactory.create(kova_core::kCmdStopStreamRequest);
    sendersAddInt(*packet, 0x40110005, request.id);
    sendersAddInt(*packet, 0x40110005, request.deviceId);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendSingleValueRequest(int32_t value)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x40030124);
    sendersAddInt(*packet, 0x40110005, value);
    sendPooled(std::move(packet));
}

void KovaServerCommands::SendTripleValueRequest(int32_t a, int32_t b, int32_t c)
{
    network::NVPacketHandle packet = session_.packetFactory.create(0x4003011D);
    sendersAddInt(*packet, 0x40110005, a);
    sendersAddInt(*packet, 0x401100F2, b);
    sendersAddInt(*packet, 0x400102A9, c);
    sendPooled(std::move(packet));
}

}  // namespace vms_common::kova_core_client
