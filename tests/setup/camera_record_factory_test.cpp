// The records of added and copied cameras: fresh version-4 uids in base64, the copy's source, no images.
#include "client/setup/camera/camera_record_factory.h"

#include "common/base/lists/typed_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vms_common::kova_core::TDeviceSettings;

// The 16 bytes of a base64 uid text, decoded here by hand so the check does not share the encoder.
std::string factoryDecodeUid(const std::string& text)
{
    // A character's place in this text is its 6-bit value.
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        const size_t value = alphabet.find(c);
        // A foreign character gives an empty result, which fails the caller's check for 16 bytes.
        if (value == std::string::npos) {
            return {};
        }
        // The 22 characters before the padding carry 132 bits: 16 whole bytes, with 4 bits left
        // over that are never emitted. Old bits shifted out at the top of buffer are already used,
        // as fewer than 8 are pending before a shift.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

TEST(CameraRecordFactory, AddedCamerasHaveDistinctVersion4Uids)
{
    const auto first = createCameraSettings(42);
    const auto second = createCameraSettings(42);
    std::set<std::string> uids;
    for (const auto* camera : {first.get(), second.get()}) {
        const std::string uid = camera->CameraUid->getText();
        // Base64 turns 16 bytes into 24 characters, the last two of them padding.
        ASSERT_EQ(uid.size(), 24u) << uid;
        EXPECT_EQ(uid.substr(22), "==");
        const std::string bytes = factoryDecodeUid(uid);
        ASSERT_EQ(bytes.size(), 16u);
        // The version is the upper half of byte 6 and the variant the top two bits of byte 8, so
        // 0x4A and 0x9F would pass.
        EXPECT_EQ(static_cast<unsigned char>(bytes[6]) >> 4, 4u) << "version 4";
        EXPECT_EQ(static_cast<unsigned char>(bytes[8]) & 0xC0u, 0x80u) << "variant 10";
        uids.insert(uid);
        EXPECT_EQ(camera->CameraName->getText(), "New device");
        EXPECT_EQ(camera->CameraAddress->getText(), "0.0.0.0");
        EXPECT_EQ(camera->serverId, 42u);
        EXPECT_TRUE(camera->isNew);
        // -1 means that the camera has no source. It must differ from 0, which a copy of an
        // unsaved camera carries.
        EXPECT_EQ(camera->sourceId, -1);
        EXPECT_EQ(camera->id->getInteger(), 0);
    }
    // A set keeps equal texts once, so a size of two proves the uids distinct.
    EXPECT_EQ(uids.size(), 2u);
}

TEST(CameraRecordFactory, ACopyNamesItsSourceAndDropsTheImages)
{
    TDeviceSettings source;
    source.id->setInteger(7);
    source.serverId = 42;
    source.CameraUid->setText("uid-7");
    source.CameraName->setText("Gate");
    source.CameraAddress->setText("10.0.0.7");
    {
        // The image list is filled under its own write lock, which the block's end releases before
        // the copy is made.
        kova::TWriteLocker writer(*source.images->lock);
        source.images->Add(new vms_common::kova_core::TDatabaseImage());
        source.images->Add(new vms_common::kova_core::TDatabaseImage());
    }
    const auto copy = duplicateCameraSettings(source);
    EXPECT_TRUE(copy->isNew);
    EXPECT_EQ(copy->id->getInteger(), 0);
    EXPECT_EQ(copy->sourceId, 7);
    EXPECT_EQ(copy->CameraName->getText(), "Gate");
    EXPECT_EQ(copy->CameraAddress->getText(), "10.0.0.7");
    EXPECT_EQ(copy->serverId, 42u);
    EXPECT_NE(copy->CameraUid->getText(), "uid-7");
    EXPECT_EQ(copy->CameraUid->getText().size(), 24u);
    EXPECT_EQ(copy->images->Count(), 0);
    // The source keeps its two images and stays a saved record: copying must not move anything out
    // of it.
    EXPECT_EQ(source.images->Count(), 2);
    EXPECT_FALSE(source.isNew);

    // A copy of the unsaved copy names the copy (id 0), not the first camera.
    const auto second = duplicateCameraSettings(*copy);
    // The source is the record's own id at the time of copying, not the source it was copied from,
    // which would be 7.
    EXPECT_EQ(second->sourceId, 0);
    EXPECT_NE(second->CameraUid->getText(), copy->CameraUid->getText());
}

}  // namespace
