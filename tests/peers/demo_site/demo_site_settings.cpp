#include "tests/peers/demo_site/demo_site_settings.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"

#include <cstdint>
#include <iostream>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexor::test {

namespace {

using vms_common::network::TNVPacket;

// The fields of the settings' value text in their order, each with the field of the settings reply that
// carries its value back (0: the unused field 2). The description, the management address and the
// pre-event video tag are the state's own; the rest go as further fields of the reply.
constexpr uint32_t kDemoValueTextFields[] = {
    0x40010013,  // 0 KovaDescription
    0x4001001F,  // 1 DaysToStoreMatches
    0,  // 2 unused
    0x40010027,  // 3 TranscodingQuality
    0x40010032,  // 4 ManagementServerAddress
    0x400102DA,  // 5 ManagementServerPort
    0x4001003E,  // 6 DaysToStorePOSMessages
    0x400102AB,  // 7 PersonExpirationDate
    0x400102B8,  // 8 PlaybackLimit
    0x400102BA,  // 9 MinimumStorageEnabled
    0x400102BB,  // 10 MinimumStorage
    0x400102BC,  // 11 MinimumStorageThreshold
    0x400102C1,  // 12 VideoTagStartOffset
    0x400102D1,  // 13 ClipsRetentionTime
    0x400102D2,  // 14 ClipsRetentionSize
    0x400102D4,  // 15 FailoverStorePath
    0x400102D5,  // 16 FailoverOsUsername
    0x400102D6,  // 17 FailoverOsPassword
    0x4001004C,  // 18 PlavikAvailableCountries
    0x400102D7,  // 19 ExternalDBRetentionTime
    0x400102D8,  // 20 DorskSupport
    0x400102D9,  // 21 EdgeTempPath
    0x400102DB,  // 22 ManagementServerUsername
    0x400102DD,  // 23 PostEventVideoTag
    0x400102DE,  // 24 VideoTagMaxStorage
};
constexpr uint32_t kDemoDatabaseStatus = 0x400302DC;
// The field of a bool value in a record's fields.
constexpr uint32_t kDemoDatabaseConnectedField = 0x40110002;
constexpr size_t kDemoValueTextFieldCount = sizeof(kDemoValueTextFields) / sizeof(kDemoValueTextFields[0]);

std::vector<std::string> demoSettingsSplit(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(';', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return fields;
        }
        start = end + 1;
    }
}

// The counted text of the save, whole: an enciphered text may hold zero bytes.
std::string demoSettingsText(const TNVPacket& packet)
{
    const vms_common::network::NVItem* item = packet.findItem(0x40110014);
    return item != nullptr ? vms_common::network::nvItemText(*item) : std::string();
}

}  // namespace

struct DemoServerSettings::Held {
    mutable std::mutex mutex;
    RecordingServerLink::State state;  // Guarded by mutex, as the count.
    int saves = 0;

    // The reply to a settings request as the server answers it now. Called with the mutex held.
    std::vector<std::vector<uint8_t>> replies() const
    {
        return {RecordingServerLink::serverSettingsReply(state),
                RecordingServerLink::intercomListReply(state.intercoms), demoDatabaseStatusReply(true)};
    }

    // Takes a save; false (nothing changed) when it is not a value text of the site set.
    bool take(const TNVPacket& packet)
    {
        const std::optional<std::string> plain = crypto::tryDecrypt(demoSettingsText(packet), crypto::KeySet::site);
        if (!plain) {
            std::cout << "server settings refused: not enciphered with the site set" << std::endl;
            return false;
        }
        const std::vector<std::string> fields = demoSettingsSplit(*plain);
        if (fields.size() != kDemoValueTextFieldCount) {
            std::cout << "server settings refused: " << fields.size() << " fields" << std::endl;
            return false;
        }
        std::lock_guard<std::mutex> lock(mutex);
        state.description = fields[0];
        state.managementAddress = fields[4];
        state.videoTagStartOffset = fields[12];
        // The reply's further fields come after the fixture's, so they are the values the client keeps.
        state.extraSettings.clear();
        for (size_t index = 0; index < kDemoValueTextFieldCount; ++index) {
            const uint32_t field = kDemoValueTextFields[index];
            if (field != 0 && index != 0 && index != 4 && index != 12) {
                state.extraSettings.emplace_back(field, fields[index]);
            }
        }
        ++saves;
        return true;
    }
};

DemoServerSettings::DemoServerSettings(NvRecordingServer& server, RecordingServerLink::State state)
    : held_(std::make_shared<Held>())
{
    held_->state = std::move(state);
    std::weak_ptr<Held> weak = held_;
    server.respond(0x400300E0, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto held = weak.lock()) {
            std::lock_guard<std::mutex> lock(held->mutex);
            for (std::vector<uint8_t>& reply : held->replies()) {
                answers.push_back({NvRecordingServer::Channel::Command, std::move(reply)});
            }
        }
        return answers;
    });
    NvRecordingServer* to = &server;
    server.respond(0x401100DC, [weak, to](const NvRecordingServer::ReceivedPacket& received) {
        auto held = weak.lock();
        if (!held || !held->take(received.packet())) {
            return std::vector<NvRecordingServer::Answer>();
        }
        std::vector<uint8_t> reply;
        {
            std::lock_guard<std::mutex> lock(held->mutex);
            reply = RecordingServerLink::serverSettingsReply(held->state);
        }
        // Every client hears of the changed settings, as after any change a server makes.
        to->push(NvRecordingServer::Channel::Command, std::move(reply));
        return std::vector<NvRecordingServer::Answer>();
    });
}

DemoServerSettings::~DemoServerSettings() = default;

std::vector<uint8_t> demoDatabaseStatusReply(bool connected)
{
    TNVPacket packet(kDemoDatabaseStatus);
    RecordingServerLink::addByte(packet, kDemoDatabaseConnectedField, connected ? 1 : 0);
    return NvRecordingServer::packetBytes(packet);
}

std::string DemoServerSettings::description() const
{
    std::lock_guard<std::mutex> lock(held_->mutex);
    return held_->state.description;
}

int DemoServerSettings::saves() const
{
    std::lock_guard<std::mutex> lock(held_->mutex);
    return held_->saves;
}

}  // namespace vexor::test
