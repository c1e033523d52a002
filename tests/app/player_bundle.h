// A player bundle laid out as the export leaves it: "Program/VexorPlayer" (a link to the running test
// program), "Data/Export_*_*/Settings/Devices/<n>/Device.ini", "Store/KovaStore_%03i/" written by the device
// store the export records with, and "Settings/osm.xml" encrypted with the site keys.
#pragma once

#include "common/media/storage/device_data_storage.h"
#include "common/model/devices/device_settings.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace player_test {

// The recorded pictures of an export: 25 a second from this day count on.
constexpr double kPlayerFirstFrame = 46100.25;
constexpr double kPlayerFrameStep = 0.04 / 86400.0;

inline std::string playerJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes.toStdString();
}

class PlayerBundle {
public:
    explicit PlayerBundle(const std::string& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder_ + "/Program");
        std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe"), program());
    }

    const std::string& folder() const { return folder_; }
    std::string program() const { return folder_ + "/Program/VexorPlayer"; }

    // An export folder below Data/ with one recorded device of `frames` JPEG key frames.
    std::string addExport(const std::string& name, const std::string& camera, int frames, const std::string& osm) const
    {
        return addExport(name, std::vector<std::string>{camera}, frames, osm);
    }

    // The same with a device per camera name, numbered from 1 in their order, each with the same frames.
    std::string addExport(const std::string& name, const std::vector<std::string>& cameras, int frames,
                          const std::string& osm) const
    {
        namespace kc = vms_common::kova_core_client;
        const std::string folder = folder_ + "/Data/" + name;
        const std::string jpeg = playerJpeg();
        for (size_t index = 0; index < cameras.size(); ++index) {
            const int number = static_cast<int>(index) + 1;
            const std::string& camera = cameras[index];
            const std::string devices = folder + "/Settings/Devices/" + std::to_string(number);
            std::filesystem::create_directories(devices);
            vms_common::kova_core::TDeviceSettings settings;
            settings.CameraName->setText(camera);
            settings.CameraUid->setText("uid-" + camera);
            settings.LocationName->setText("Hall");
            vexor::test::writeFile(devices + "/Device.ini", settings.toIniText(false));
            vms_common::kova_storage::DeviceDataStorage storage;
            storage.start(number);
            storage.addDirectory(kc::LocalStorageCtrl::deviceStoreFolder(folder + "/Store/", number));
            for (int k = 0; k < frames; ++k) {
                const double time = kPlayerFirstFrame + k * kPlayerFrameStep;
                std::string frame(12, '\0');
                const uint16_t type = 0;  // JPEG
                const uint16_t flags = 8;  // key frame
                std::memcpy(frame.data(), &type, 2);
                std::memcpy(frame.data() + 2, &flags, 2);
                std::memcpy(frame.data() + 4, &time, 8);
                frame += jpeg;
                EXPECT_GE(storage
                              .save("Video", 2, kova::TDateTime(time), frame.data(), static_cast<int32_t>(frame.size()),
                                    (uint64_t{2} << 32) | 1)
                              .code,
                          1);
            }
            storage.closeOutputs();
        }
        if (!osm.empty()) {
            vexor::test::writeFile(folder + "/Settings/osm.xml",
                                   crypto::encrypt(osm, crypto::KeySet::site).value_or(""));
        }
        return folder;
    }

private:
    std::string folder_;
};

}  // namespace player_test
