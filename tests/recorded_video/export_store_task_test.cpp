// The export's store step: each exported camera's pictures land in its own store (video with its header,
// audio, analytics records), the privacy choice clears the frames' flag and stores no masks, and a write
// the store refuses (inactive, disk-space panic, a path too long, a full disk) is never counted and shows
// in lastError.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/export/export_store_task.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/media_engine/picture_message_support.h"

namespace {

using namespace vexor::test::pictures;
using namespace vms_common::kova_core_client;
namespace core = vms_common::kova_core;
namespace storage = vms_common::kova_storage;
using vms_common::graphics::TVideoDataStream;

constexpr uint64_t storeTestServer = 3;
constexpr int32_t storeTestDevice = 11;
constexpr double storeTestDay = 46000.5;
constexpr double storeTestStep = 0.04 / 86400.0;

std::unique_ptr<storage::DeviceDataStorage> exportStorage(const std::string& directory, int32_t deviceId)
{
    auto store = std::make_unique<storage::DeviceDataStorage>();
    store->start(deviceId);
    store->addDirectory(directory);
    return store;
}

// What a store folder holds, read back as the player reads it.
struct StoredExport {
    std::vector<std::string> video;  // whole frames, header included
    std::vector<std::string> audio;  // whole records
    int blur = 0;
    int svg = 0;
    int osm = 0;
};

StoredExport readExport(const std::string& directory, int32_t deviceId)
{
    StoredExport found;
    storage::DeviceDataStorage store;
    store.setReadOnly(true);
    store.addDirectory(directory);
    store.scanDirectories(false);
    store.start(deviceId);
    storage::DeviceDataReaderCache cache;
    storage::DeviceDataFrameInfo info;
    TVideoDataStream frame;
    double t = 0.0;
    while (store.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, true) == 0) {
        found.video.emplace_back(frame.rawData(), frame.rawSize());
        t = info.current.value();
        TVideoDataStream other;
        if (store.getDataForDateTime(cache, "Audio", t, info, other, true) == 0) {
            found.audio.emplace_back(other.rawData(), other.rawSize());
        }
        for (auto [name, count] :
             {std::pair<const char*, int*>{"Blur", &found.blur}, {"Svg", &found.svg}, {"OSM", &found.osm}}) {
            TVideoDataStream record;
            if (store.getDataForDateTime(cache, name, t, info, record, true) == 0 && record.size() > 0) {
                ++*count;
            }
        }
    }
    return found;
}

class ExportStoreTaskTest : public ::testing::Test {
protected:
    ExportStoreTaskTest()
    {
        device.id->setValue(storeTestDevice);
        factory.setDevice(&device);
        factory.setSettings(&settings);
    }
    ~ExportStoreTaskTest() override { factory.stopAndWait(nullptr); }

    // Picture k: an H.264-typed frame (every third a key frame) flagged for blurring, 200 bytes of
    // payload, 64 bytes of audio, and an overlay, a privacy mask and an on-screen message.
    std::shared_ptr<ViewerItem> picture(int k, uint64_t server = storeTestServer)
    {
        TProcessItemViewer* item = factory.NewSequencedProcessItem();
        EXPECT_NE(item, nullptr);
        item->setDisplayType(13);
        const double day = storeTestDay + k * storeTestStep;
        loadProcessItem(parsedMessage({timeField(0x40010002, day),
                                       {0x40110153, "<svg/>"},
                                       {0x40110182, "<frame>m</frame>"},
                                       {0x4011017C, "<o/>"}}),
                        *item);
        TVideoDataStream& frame = *item->frameStream();
        frame.setFrameType(k % 3 == 0 ? 5 : 6);
        frame.setBlurRequired(true);
        frame.setTimestamp(day);
        const std::string payload(200, static_cast<char>('a' + k % 26));
        frame.write(payload.data(), static_cast<int>(payload.size()));
        const std::string audio(64, static_cast<char>(k));
        item->audioData().write(audio.data(), static_cast<int>(audio.size()));
        item->setAudioPayloadType(1);
        item->setFrameTime(kova::TDateTime(day));
        item->setServerId(server);
        return ViewerItem::create(item);
    }

    core::TDeviceSettings device;
    core::TProcessSettings settings;
    vms_common::graphics::VideoDecoderSet decoders{"", 0};
    TProcessFactoryViewer factory;
    vexor::test::TempDir temp;
};

TEST_F(ExportStoreTaskTest, WritesEachPictureOfItsCameraWhole)
{
    ExportStoreTask task;
    task.addStore(storeTestServer, storeTestDevice, exportStorage(temp.file("cam"), storeTestDevice));
    // Another server's camera with the same number has no store here.
    task.addStore(storeTestServer + 1, storeTestDevice + 1, exportStorage(temp.file("other"), storeTestDevice + 1));
    std::vector<std::string> frames;
    for (int k = 0; k < 12; ++k) {
        std::shared_ptr<ViewerItem> item = picture(k);
        frames.emplace_back(item->resource->frameStream()->rawData(), item->resource->frameStream()->rawSize());
        task.process(item);
        task.process(picture(k, storeTestServer + 1));
    }
    EXPECT_EQ(task.lastError(), "");
    // Video and audio bytes, and the overlay and the mask (the on-screen message is not stored).
    EXPECT_EQ(task.bytesWritten(), 12u * ((12 + 200) + 64 + 6 + 16));
    task.reset();
    EXPECT_EQ(task.bytesWritten(), 0u);

    const StoredExport stored = readExport(temp.file("cam"), storeTestDevice);
    EXPECT_EQ(stored.video, frames);
    ASSERT_EQ(stored.audio.size(), 12u);
    // The audio record's header names its codec as the player reads it back.
    TVideoDataStream audio;
    audio.assignRaw(stored.audio[0].data(), stored.audio[0].size());
    EXPECT_EQ(audio.frameType(), vms_common::kova_core::audioCode(1));
    EXPECT_EQ(std::string(audio.memory(), audio.size()), std::string(64, '\0'));
    EXPECT_EQ(stored.blur, 12);
    EXPECT_EQ(stored.svg, 12);
    EXPECT_EQ(stored.osm, 0);
    EXPECT_TRUE(readExport(temp.file("other"), storeTestDevice + 1).video.empty());
}

// The export's stores seal the mask records with the site's keys. Where the installation has none they
// keep no mask record, and the export still writes every picture whole instead of failing.
TEST_F(ExportStoreTaskTest, SealedMaskRecordsWithOrWithoutSiteKeys)
{
    for (const bool siteKeys : {true, false}) {
        SCOPED_TRACE(siteKeys);
        vexor::test::TempDir keyFolder;
        vexor::test::ScopedTestKeyFile keys(keyFolder, true, siteKeys);
        const std::string folder = temp.file(siteKeys ? "sealed" : "without");
        std::unique_ptr<storage::DeviceDataStorage> store = exportStorage(folder, storeTestDevice);
        store->setEncryptBlur(true);
        ExportStoreTask task;
        task.addStore(storeTestServer, storeTestDevice, std::move(store));
        for (int k = 0; k < 6; ++k) {
            task.process(picture(k));
        }
        EXPECT_EQ(task.lastError(), "");
        EXPECT_EQ(task.finishStores(), "");
        task.reset();
        const StoredExport stored = readExport(folder, storeTestDevice);
        EXPECT_EQ(stored.video.size(), 6u);
        EXPECT_EQ(stored.svg, 6);
        bool maskFile = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            maskFile = maskFile || entry.path().filename().string().find(".Blur") != std::string::npos;
        }
        EXPECT_EQ(maskFile, siteKeys);
    }
}

TEST_F(ExportStoreTaskTest, PrivacyChoiceClearsTheFlagAndStoresNoMasks)
{
    for (const bool without : {false, true}) {
        const std::string folder = temp.file(without ? "without" : "with");
        ExportStoreTask task;
        task.withoutPrivacyMask = without;
        task.withOnScreenMessages = true;
        task.addStore(storeTestServer, storeTestDevice, exportStorage(folder, storeTestDevice));
        for (int k = 0; k < 4; ++k) {
            task.process(picture(k));
        }
        task.reset();
        const StoredExport stored = readExport(folder, storeTestDevice);
        ASSERT_EQ(stored.video.size(), 4u) << without;
        for (const std::string& frame : stored.video) {
            TVideoDataStream read;
            read.assignRaw(frame.data(), frame.size());
            EXPECT_EQ(read.isBlurRequired(), !without);
        }
        EXPECT_EQ(stored.blur, without ? 0 : 4);
        EXPECT_EQ(stored.osm, 4);
    }
}

TEST_F(ExportStoreTaskTest, RefusedWritesAreNotCountedAndSetLastError)
{
    struct Case {
        const char* name;
        std::string folder;
        void (*prepare)(storage::DeviceDataStorage&);
        const char* error;
    };
    const Case cases[] = {
        {"inactive store", temp.file("a"), [](storage::DeviceDataStorage& s) { s.setActive(false); },
         "storage inactive"},
        {"disk-space panic", temp.file("b"), [](storage::DeviceDataStorage& s) { s.setDiskSpacePanic(true); },
         "diskspace panic"},
        {"path too long", temp.path() + "/" + std::string(5000, 'p'), [](storage::DeviceDataStorage&) {},
         "Storage path too long"},
    };
    for (const Case& c : cases) {
        ExportStoreTask task;
        std::unique_ptr<storage::DeviceDataStorage> store = exportStorage(c.folder, storeTestDevice);
        c.prepare(*store);
        task.addStore(storeTestServer, storeTestDevice, std::move(store));
        task.process(picture(0));
        EXPECT_EQ(task.bytesWritten(), 0u) << c.name;
        EXPECT_NE(task.lastError().find(c.error), std::string::npos) << c.name << ": " << task.lastError();
    }
}

// Every file below a folder (the day folders of the blocks included).
std::vector<std::string> storeTestFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

// The file-size limit stands in for a full disk: the write that meets it fails with EFBIG, as a full disk
// fails with ENOSPC. A write the store makes at once (no buffer) fails in process: the camera's store
// takes nothing more, the failure callback hears the error, and finishing the stores reports it and
// leaves nothing of the export behind. With the stores' usual buffers every picture is only buffered
// (that counts as written) and the disk is first met when the stores are finished: that must fail the
// same way instead of losing every frame unseen.
TEST_F(ExportStoreTaskTest, FullDiskEndsTheExportWithTheCameraAndTheFreeSpaceAndLeavesNoFiles)
{
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "buffered" : "written at once");
        const std::string folder = temp.file(buffered ? "buffered" : "unbuffered");
        ExportStoreTask task;
        std::vector<std::string> heard;
        task.onFailed = [&](const std::string& error) { heard.push_back(error); };
        std::unique_ptr<storage::DeviceDataStorage> store = exportStorage(folder, storeTestDevice);
        if (!buffered) {
            store->setVideoBufferMegabytes(0);
        }
        task.addStore(storeTestServer, storeTestDevice, std::move(store), "Gate");
        std::string error;
        {
            vexor::test::ScopedFileSizeLimit limit(16384);
            for (int k = 0; k < 400 && heard.empty(); ++k) {
                task.process(picture(k));
            }
            error = task.finishStores();
        }
        if (buffered) {
            EXPECT_TRUE(heard.empty()) << "the pictures were only buffered";
        } else {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0], error);
        }
        EXPECT_NE(error.find("Export of camera \"Gate\" (device 11 of server 3) failed: write failure"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("data file error: " + std::to_string(EFBIG)), std::string::npos) << error;
        EXPECT_NE(error.find(" bytes free on " + folder), std::string::npos) << error;
        EXPECT_EQ(task.lastError(), error);
        EXPECT_EQ(storeTestFiles(folder), std::vector<std::string>()) << "a failed export leaves no store";
        // A picture after the end is not written.
        task.process(picture(401));
        EXPECT_EQ(storeTestFiles(folder), std::vector<std::string>());
    }
}

// The stores that took every picture finish whole: what they buffered is on disk after finishStores.
TEST_F(ExportStoreTaskTest, FinishedStoresHoldEveryBufferedPicture)
{
    ExportStoreTask task;
    task.addStore(storeTestServer, storeTestDevice, exportStorage(temp.file("whole"), storeTestDevice));
    for (int k = 0; k < 9; ++k) {
        task.process(picture(k));
    }
    EXPECT_EQ(task.finishStores(), "");
    EXPECT_EQ(task.lastError(), "");
    EXPECT_EQ(readExport(temp.file("whole"), storeTestDevice).video.size(), 9u);
}

}  // namespace
