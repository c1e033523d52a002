#include "client/widgets/session/onvif_audio_handler.h"

namespace OnvifAudio {

// The websocket client guards its calls into the handler: what a callback throws is logged there.
void Handler::connectionStateChanged(const vms_common::websocket::ConnectionState& state)
{
    if (stateCallback) {
        stateCallback(state);
    }
}

void Handler::receiveTextMessage(const std::string& /*text*/)
{
}

void Handler::receiveBinaryMessage(const uint8_t* /*data*/, std::size_t /*size*/)
{
}

void Handler::error(const vms_common::websocket::Error& error)
{
    if (errorCallback) {
        errorCallback(error);
    }
}

int Handler::logLevel() const
{
    return 0;
}

}  // namespace OnvifAudio
