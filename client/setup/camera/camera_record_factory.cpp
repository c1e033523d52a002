/*
 * Builds camera records in memory and hands their ownership to the caller. Both builders draw the
 * uid first and then fill the record; duplicating takes the content through copyFrom and
 * afterwards overwrites what must differ.
 */
#include "client/setup/camera/camera_record_factory.h"

#include "common/base/lists/typed_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

std::string newCameraUid()
{
    // The generator draws from the system's cryptographic source and sets the version and variant bits.
    boost::uuids::random_generator generator;
    const boost::uuids::uuid uuid = generator();
    return vms_common::core::base64Encode(uuid.data, uuid.size());
}

std::unique_ptr<vms_common::kova_core::TDeviceSettings> createCameraSettings(uint64_t serverId)
{
    std::string uid = newCameraUid();
    auto camera = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    camera->CameraName->setText("New device");
    camera->CameraAddress->setText("0.0.0.0");
    camera->serverId = serverId;
    camera->CameraUid->setText(uid);
    camera->isNew = true;
    return camera;
}

std::unique_ptr<vms_common::kova_core::TDeviceSettings>
duplicateCameraSettings(const vms_common::kova_core::TDeviceSettings& source)
{
    std::string uid = newCameraUid();
    auto copy = std::make_unique<vms_common::kova_core::TDeviceSettings>();
    // Runs before the assignments below, so nothing it brings from the source can replace the
    // copy's own mark, id and uid.
    copy->copyFrom(source);
    copy->isNew = true;
    copy->id->setInteger(0);
    copy->CameraUid->setText(uid);
    {
        // Taken only after copyFrom has returned, since that call takes the locks itself, and
        // released before the picture list's lock is requested.
        kova::TReadLocker reader(*source.lock);
        copy->sourceId = source.id->getInteger();
    }
    // The stored pictures belong to the source camera on the server; a copy starts without any.
    kova::TWriteLocker writer(*copy->images->lock);
    // The writer unlocks after the record has moved into the return value; the lock lives in the
    // record, so it still exists then.
    copy->images->Clear();
    return copy;
}
