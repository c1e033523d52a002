// The event handler of the websocket over which the microphone settings send the operator's microphone to
// an ONVIF audio device. The channel carries audio one way only: the handler passes on state changes and
// errors and drops whatever the server sends.
//
//   OnvifAudio::Handler handler;                  // must outlive the client
//   handler.stateCallback = [this](const websocket::ConnectionState& s) { postToUi(s); };
//   handler.errorCallback = [this](const websocket::Error& e) { postToUi(e); };
//   websocket::Client client(handler);
//   client.open(url, user, password, token, timeout);
//
// The callbacks run on the websocket client's worker thread; handing the events to the UI thread is the
// owner's task. Assign them before the connection opens and leave them while it runs. An empty callback
// swallows its events.
#pragma once

#include "common/http/websocket/websocket_client.h"

#include <functional>

namespace OnvifAudio {

class Handler : public vms_common::websocket::IClientHandler {
public:
    std::function<void(const vms_common::websocket::Error&)> errorCallback;
    std::function<void(const vms_common::websocket::ConnectionState&)> stateCallback;

    void connectionStateChanged(const vms_common::websocket::ConnectionState& state) override;
    void receiveTextMessage(const std::string& text) override;
    void receiveBinaryMessage(const uint8_t* data, std::size_t size) override;
    void error(const vms_common::websocket::Error& error) override;
    int logLevel() const override;
};

}  // namespace OnvifAudio
