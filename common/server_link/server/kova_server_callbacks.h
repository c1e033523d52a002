// The callbacks of a recording-server session. The owner sets them before Connect and does not change
// them while connected; they run on the session's threads, must return quickly and must not call back
// into the session's blocking operations (Connect, Stop, Disconnect(true)).
//
//   session.Callbacks().onConnectionChanged = [](TKovaServer* server, bool up) { ... };
#pragma once

#include "common/server_link/server/kova_server_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vms_common::network {
class AuthenticationResponse;
class AuthorizationResponse;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TDatabaseImage;
}

namespace vms_common::kova_core_client {

class SignalViewer;
class TKovaServer;

struct KovaServerCallbacks {
    // A received or locally raised signal; the callback takes ownership. Must not re-enter the session's
    // blocking operations.
    std::function<void(std::unique_ptr<SignalViewer>)> onSignal;
    // After every state notification. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*, int)> onStateChanged;
    // Connection up or down. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*, bool)> onConnectionChanged;
    // The server's handler for this client is ready. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*)> onClientHandlerReady;
    // Texts of the server's text message. Must not re-enter the session.
    std::function<void(const std::string&)> onServerText;
    // The server's event text (server id, value, text). Must not re-enter the session.
    std::function<void(uint64_t, int32_t, const std::string&)> onEventText;
    // Forwarded connection callbacks. Must not re-enter the session's blocking operations.
    std::function<void(int, const std::string&)> onConnectionEvent;
    std::function<void(const network::AuthorizationResponse&)> onAuthorization;
    std::function<void(const std::optional<network::AuthenticationResponse>&)> onAuthentication;
    // A stored image of a device (server id, image), called on the packet thread while the write lock of
    // `devices` is held: they must not take that lock. The image is the session's (or the device's).
    std::function<void(uint64_t, kova_core::TDatabaseImage&)> onDatabaseImage;
    std::function<void(uint64_t, kova_core::TDatabaseImage&)> onDeviceImage;
    // Data blocks of a device (server id, device id, records).
    std::function<void(uint64_t, int32_t, const std::vector<kova_server::DataBlock>&)> onDataBlocks;
    // Time ranges (server id, ranges, id).
    std::function<void(uint64_t, const std::vector<kova_server::DateTimeRange>&, int32_t)> onDateTimeRanges;
    // Binary information (value, record or none); the record lives only during the call.
    std::function<void(int32_t, const kova_server::BinaryInfo*)> onBinaryInfo;
    // The last signal of 0x40010040/0x40010041.
    std::function<void(SignalViewer&)> onSignalViewer;
};

}  // namespace vms_common::kova_core_client
