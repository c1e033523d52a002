/*
 * Passes server messages on to the media service in two ways. In the first handler, pictures and
 * PTZ positions call the service directly, while the other events go through post, which queues a
 * function for the UI thread. The MT handler makes the same service calls before it returns, with
 * settings and connection events under a shared mutex.
 */
#include "common/media_service/media_service_messages.h"

#include <functional>
#include <utility>

#include "common/media_service/media_service_client.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

// The call gets the service as its argument and runs after the handling method has returned, so it
// must own or copy whatever it captures. A reference to a parameter would dangle by then.
template <typename Call>
void MediaServiceServerMessageHandler::post(Call call)
{
    std::weak_ptr<MediaServiceServerMessageHandler> weakSelf = shared_from_this();
    // std::function needs a copyable target, so the captured call must be copyable too. That is
    // why the settings copies below travel in a shared_ptr and not a unique_ptr.
    auto function = std::make_shared<std::function<void()>>([weakSelf, call = std::move(call)]() {
        // The locked reference keeps the handler alive until the call returns, even if its last
        // other owner lets go meanwhile.
        if (std::shared_ptr<MediaServiceServerMessageHandler> self = weakSelf.lock()) {
            call(*self->service_);
        }
    });
    postObject(kMediaServicePostFunction, function);
}

void MediaServiceServerMessageHandler::handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind)
{
    service_->processImage(serverId, picture, kind);
}

void MediaServiceServerMessageHandler::handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position)
{
    if (position != nullptr) {
        service_->processPtz(serverId, deviceId, *position);
    }
}

void MediaServiceServerMessageHandler::handleDeviceSettings(uint64_t serverId, int deviceId,
                                                            kova_core::TDeviceSettings* settings)
{
    // A list of thousands of cameras arrives at each login: only the settings of a device a viewer shows
    // are copied and handed to the UI thread. A viewer made later reads its device's settings itself.
    if (settings == nullptr || !service_->showsDevice(serverId, deviceId)) {
        return;
    }
    // The caller's object need last only for this call. The posted function shares ownership of
    // the copy, which goes with the function whether or not it did anything.
    auto copy = std::make_shared<kova_core::TDeviceSettings>();
    copy->copyFrom(*settings);
    post([serverId, deviceId, copy](ClientMediaService& service) {
        service.processDeviceSettings(serverId, deviceId, copy.get());
    });
}

void MediaServiceServerMessageHandler::handleProcessSettings(uint64_t serverId, int deviceId,
                                                             kova_core::TProcessSettings* settings)
{
    // Null is dropped before the copy dereferences it. There is no showsDevice test here: process
    // settings are posted for every device.
    if (settings == nullptr) {
        return;
    }
    auto copy = std::make_shared<kova_core::TProcessSettings>();
    copy->assign(*settings);
    post([serverId, deviceId, copy](ClientMediaService& service) {
        service.processProcessSettings(serverId, deviceId, copy.get());
    });
}

void MediaServiceServerMessageHandler::handleServerConnectionReady(uint64_t serverId)
{
    post([serverId](ClientMediaService& service) { service.processServerReady(serverId); });
}

void MediaServiceServerMessageHandler::handleServerConnectionChange(uint64_t serverId, bool connected)
{
    if (serverId == 0) {
        return;
    }
    post([serverId, connected](ClientMediaService& service) {
        service.processServerConnectionChange(serverId, connected);
    });
}

void MTMediaServiceServerMessageHandler::handleImage(uint64_t serverId, const network::TNVPacket& picture, int kind)
{
    // Taken without the mutex, so a settings change that holds it does not delay pictures.
    service_->processImage(serverId, picture, kind);
}

void MTMediaServiceServerMessageHandler::handlePtzPosition(uint64_t serverId, int deviceId, const PtzPosition* position)
{
    if (position != nullptr) {
        service_->processPtz(serverId, deviceId, *position);
    }
}

void MTMediaServiceServerMessageHandler::handleDeviceSettings(uint64_t serverId, int deviceId,
                                                              kova_core::TDeviceSettings* settings)
{
    // Held for the whole service call, so events from several receiving threads run one at a time.
    // The mutex is not recursive: a thread that already holds it must not deliver these events.
    std::lock_guard<std::mutex> lock(*mutex_);
    service_->processDeviceSettings(serverId, deviceId, settings);
}

void MTMediaServiceServerMessageHandler::handleProcessSettings(uint64_t serverId, int deviceId,
                                                               kova_core::TProcessSettings* settings)
{
    std::lock_guard<std::mutex> lock(*mutex_);
    service_->processProcessSettings(serverId, deviceId, settings);
}

void MTMediaServiceServerMessageHandler::handleServerConnectionReady(uint64_t serverId)
{
    std::lock_guard<std::mutex> lock(*mutex_);
    service_->processServerReady(serverId);
}

void MTMediaServiceServerMessageHandler::handleServerConnectionChange(uint64_t serverId, bool connected)
{
    // No id is filtered here: a change for server id 0 reaches the service too.
    std::lock_guard<std::mutex> lock(*mutex_);
    service_->processServerConnectionChange(serverId, connected);
}

}  // namespace vms_common::kova_core_client
