#include "client/views/devices/device_choices.h"

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger.h"

using vms_common::kova_core_client::TDeviceSettingsList;

void DeviceChoices::assign(TDeviceSettingsList* list)
{
    choices_.clear();
    append(list);
}

void DeviceChoices::append(TDeviceSettingsList* list)
{
    if (list == nullptr) {
        return;
    }
    const bool locked = list->isThreadSafe();
    if (!locked) {
        vms_common::logger::Logger::instance().warningf(
            "DeviceChoices::append: the camera list has no lock; read without it");
    }
    // Released also when a read throws.
    struct SharedHold {
        TDeviceSettingsList& list;
        bool locked;
        SharedHold(TDeviceSettingsList& held, bool lock) : list(held), locked(lock)
        {
            if (locked) {
                list.lockShared();
            }
        }
        ~SharedHold()
        {
            if (locked) {
                list.unlockShared();
            }
        }
    } hold(*list, locked);
    choices_.reserve(choices_.size() + static_cast<size_t>(list->count()));
    for (int32_t i = 0; i < list->count(); ++i) {
        const vms_common::kova_core::TDeviceSettings& camera = *list->get(i);
        choices_.push_back({camera.serverId, camera.id->getValue(), camera.CameraUid->getText(),
                            camera.CameraAddress->getText(), camera.getDisplayName()});
    }
}

const DeviceChoice* DeviceChoices::find(uint64_t serverId, int32_t deviceId) const
{
    for (const DeviceChoice& choice : choices_) {
        if (choice.serverId == serverId && choice.deviceId == deviceId) {
            return &choice;
        }
    }
    return nullptr;
}

const DeviceChoice* DeviceChoices::findByUid(const std::string& uid) const
{
    for (const DeviceChoice& choice : choices_) {
        if (choice.uid == uid) {
            return &choice;
        }
    }
    return nullptr;
}

std::string DeviceChoices::displayNameOf(uint64_t serverId, int32_t deviceId) const
{
    const DeviceChoice* choice = find(serverId, deviceId);
    return choice == nullptr ? std::string() : choice->displayName;
}
