// What a recording-server session posts to the UI thread: the message codes (postMessage, the session
// pointer as first value) and the objects of the object codes (postObject).
#pragma once

#include <memory>
#include <string>

namespace vms_common::network {
class HttpRequestPayload;
}
namespace vms_common::kova_core {
class TProcessSettings;
}

namespace vms_common::kova_core_client {

class TKovaServer;

// Post codes of the session (postMessage unless marked object).
enum KovaServerPost : int {
    kPostConnectionChanged = 2,
    kPostDeviceList = 3,
    kPostProfileList = 4,
    kPostCalendar = 7,
    kPostActiveProfile = 12,
    kPostExportDataSize = 14,
    kPostExportRange = 16,
    kPostServerSettings = 24,
    kPostServerValue = 25,
    kPostDeviceImageNumber = 33,
    kPostServerImage = 34,
    kPostFtpSettings = 36,
    kPostServerFlag = 37,
    kPostIoDeviceList = 41,
    kPostRecordingRange = 42,
    kPostSystemStatus = 62,
    kPostLoginRefused = 64,
    kPostIntercomList = 66,
    kPostNotice = 80,
    kPostServerMessage = 81,
    kPostMapImage = 30,
    kPostDatabaseOptions = 92,
    kPostDatabaseStatus = 93,
    kPostDatabaseNotification = 94,
    kObjectServerConnectionLost = 97,
    kObjectDeviceUpdate = 98,
    kObjectServerOk = 99,
    kObjectHttpReply = 100,
    kObjectProcessSettingsDisplay = 101,
    kObjectTimeline = 102,
    kObjectImage = 103,
    kObjectServerResponse = 113,
    kObjectText = 124,
};

// A reply of the server to a REST-style request, posted as object 100.
struct RestPacketObject {
    TKovaServer* server = nullptr;  // Not owned.
    std::shared_ptr<network::HttpRequestPayload> payload;
};

// The display settings of one device's analytics, posted as object 101. Settings null: the server's reply
// could not be read (too few items, or a text that names no setting), so that the page that asked can say so.
struct ProcessSettingsDisplayObject {
    TKovaServer* server = nullptr;  // Not owned.
    std::shared_ptr<kova_core::TProcessSettings> settings;
};

// A text of the server, posted as object 124.
struct ServerTextObject {
    TKovaServer* server = nullptr;  // Not owned.
    std::string text;
};

}  // namespace vms_common::kova_core_client
