// The player's local store and request service on an export made by the store writer: which device
// folders load, where each device's recording lies, pictures delivered to the viewer's work item with the
// request number and the neighbouring times, the export size posted as message 15, ranges on an empty
// store, and the device status a picture sets.
#include "common/base/text/text_conversions.h"
#include "common/link_records/status/status_list.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/media_service_client.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"

#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/helpers/storage_writer_fixture.h"
#include "tests/media_service/media_service_fakes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kc = vms_common::kova_core_client;
namespace ks = vms_common::kova_storage;
namespace fs = std::filesystem;
namespace fixture = vexor::test::storage_writer;
using vexor::test::writeFile;

namespace {

// What a work item carried when the store started it.
struct StartedPicture {
    int32_t deviceId = 0;
    int32_t displayType = 0;
    int64_t requestNumber = 0;
    double frameTime = 0;
    double previous = 0;
    double next = 0;
    std::string payload;
    bool audio = false;
    std::size_t analytics = 0;
    std::vector<std::string> texts;  // of the analytics that carry one
};

class RecordingPlayerMedia;

class RecordingWorkItem : public kc::IPlayerWorkItem {
public:
    RecordingWorkItem(RecordingPlayerMedia& media, kc::TProcessItemViewer* item, int32_t deviceId, int32_t type)
        : media_(media), item_(item), deviceId_(deviceId), displayType_(type)
    {
    }
    ~RecordingWorkItem() override;
    kc::TProcessItemViewer& resource() override { return *item_; }
    void start() override;

private:
    RecordingPlayerMedia& media_;
    kc::TProcessItemViewer* item_;
    int32_t deviceId_;
    int32_t displayType_;
    bool started_ = false;
};

// Stands in for the media service: hands out items of one real viewer factory and records what the store
// starts and what it releases unstarted.
class RecordingPlayerMedia : public kc::IPlayerMediaSource {
public:
    std::shared_ptr<kc::IPlayerWorkItem> engineItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                    int32_t playbackGroup, int32_t displayType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        asked.push_back({serverId, deviceId, viewerNumber, playbackGroup, displayType});
        if (!giveItems) {
            return nullptr;
        }
        return std::make_shared<RecordingWorkItem>(*this, factory.NewSequencedProcessItem(), deviceId, displayType);
    }

    struct Ask {
        uint64_t serverId;
        int32_t deviceId, viewerNumber, playbackGroup, displayType;
    };
    // The number of pictures started, once at least `count` were or the time ran out.
    size_t waitForStarted(size_t count, std::chrono::seconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        startedChanged.wait_for(lock, timeout, [&] { return started.size() >= count; });
        return started.size();
    }

    std::mutex mutex;
    std::condition_variable startedChanged;
    kc::TProcessFactoryViewer factory;
    bool giveItems = true;
    std::vector<Ask> asked;
    std::vector<StartedPicture> started;  // Guarded by mutex once onStart is set.
    int released = 0;
    // Runs on the store's worker for each started item, after it is recorded (as the chain's first step,
    // the playback synchroniser, runs there and asks for the next picture).
    std::function<void(kc::TProcessItemViewer& item)> onStart;
};

RecordingWorkItem::~RecordingWorkItem()
{
    if (!started_) {
        ++media_.released;
    }
    item_->release();
}

void RecordingWorkItem::start()
{
    started_ = true;
    StartedPicture p;
    p.deviceId = deviceId_;
    p.displayType = displayType_;
    p.requestNumber = item_->requestNumber();
    p.frameTime = item_->ownFrameTime().value();
    p.previous = item_->previousFrameTime().value();
    p.next = item_->nextFrameTime().value();
    p.payload.assign(item_->frameStream()->memory(), item_->frameStream()->size());
    p.audio = item_->audioPresent();
    p.analytics = item_->processData().size();
    for (const auto& data : item_->processData()) {
        if (const auto* text = dynamic_cast<const vms_common::kova_core::details::TextProcessData*>(data.get())) {
            p.texts.push_back(text->text());
        }
    }
    {
        std::lock_guard<std::mutex> lock(media_.mutex);
        media_.started.push_back(p);
    }
    media_.startedChanged.notify_all();
    if (media_.onStart) {
        media_.onStart(*item_);
    }
}

std::string plainDeviceIni(const std::string& name, const std::string& uid)
{
    vms_common::kova_core::TDeviceSettings settings;
    settings.CameraName->setText(name);
    settings.CameraUid->setText(uid);
    return settings.toIniText(false);
}

// A 12-byte frame header (type, flags, time) and the payload, as the store keeps a record.
std::string storedRecord(uint16_t type, uint16_t flags, double time, const std::string& payload)
{
    std::string record(12, '\0');
    std::memcpy(record.data(), &type, 2);
    std::memcpy(record.data() + 2, &flags, 2);
    std::memcpy(record.data() + 4, &time, 8);
    return record + payload;
}

// An export folder: Settings/Devices/<folder>/Device.ini and Store/KovaStore_%03i/ as the export writes them.
class LocalStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        data_ = temp_.path();
        devices_ = data_ + "/Settings/Devices/";
        store_ = data_ + "/Store/";
        fs::create_directories(devices_);
        fs::create_directories(store_);
    }

    void addDeviceFolder(const std::string& folder, const std::string& name, const std::string& uid)
    {
        fs::create_directories(devices_ + folder);
        writeFile(devices_ + folder + "/Device.ini", plainDeviceIni(name, uid));
    }

    // Records `frames` frames of the writer's fixture (and audio beside every frame when asked) into the
    // device's store, the way the export does.
    void recordDevice(int32_t number, int64_t frames, bool audio = false, uint16_t extraFlags = 0,
                      const std::vector<std::string>& analytics = {})
    {
        ks::DeviceDataStorage storage;
        storage.start(number);
        storage.addDirectory(kc::LocalStorageCtrl::deviceStoreFolder(store_, number));
        // As the export keeps them: the masks' records sealed with the site's keys.
        storage.setEncryptBlur(true);
        for (int64_t k = 0; k < frames; ++k) {
            std::string frame = fixture::videoFrame(k);
            if (extraFlags != 0) {
                uint16_t flags = 0;
                std::memcpy(&flags, frame.data() + 2, 2);
                flags |= extraFlags;
                std::memcpy(frame.data() + 2, &flags, 2);
            }
            ASSERT_GE(storage
                          .save("Video", 2, fixture::videoTime(k), frame.data(), static_cast<int32_t>(frame.size()),
                                fixture::videoFlags(k))
                          .code,
                      1);
            for (const std::string& stream : analytics) {
                const std::string record = storedRecord(0, 0, fixture::videoTime(k), stream + " data");
                ASSERT_GE(storage
                              .save(stream, 2, fixture::videoTime(k), record.data(),
                                    static_cast<int32_t>(record.size()), 2ull << 32)
                              .code,
                          1);
            }
            if (audio) {
                const std::string record = storedRecord(19, 0, fixture::videoTime(k), std::string(320, 'a'));
                ASSERT_GE(storage
                              .save("Audio", 2, fixture::videoTime(k), record.data(),
                                    static_cast<int32_t>(record.size()), 2ull << 32)
                              .code,
                          1);
            }
        }
        storage.closeOutputs();
    }

    std::string payloadOf(int64_t k) { return fixture::videoFrame(k).substr(12); }

    vexor::test::TempDir temp_;
    vexor::test::TempDir keyFolder_;
    // The installation's keys, a site set among them.
    std::optional<vexor::test::ScopedTestKeyFile> keys_{std::in_place, keyFolder_};
    std::string data_;
    std::string devices_;
    std::string store_;
};

}  // namespace

TEST(LocalStore_parser, DeviceFolderNames)
{
    const struct {
        const char* name;
        bool loads;
        int32_t number;
    } cases[] = {
        {"1", true, 1},
        {"2.cam", true, 2},
        {"007", true, 7},
        {"1.2.3", true, 1},
        {"2147483647", true, 2147483647},
        {"0", true, 0},
        {"x", false, 0},
        {"", false, 0},
        {".5", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"12a", false, 0},
        {" 1", false, 0},
        {"2147483648", false, 0},
        {"4294967297", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t number = -5;
        EXPECT_EQ(kc::LocalStorageCtrl::parseDeviceFolderName(c.name, number), c.loads);
        if (c.loads) {
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(LocalStoreNames, StoreFoldersAndDisplayTypes)
{
    EXPECT_EQ(kc::LocalStorageCtrl::deviceStoreFolder("/e/Store/", 7), "/e/Store/KovaStore_007/");
    EXPECT_EQ(kc::LocalStorageCtrl::deviceStoreFolder("/e/Store/", 12), "/e/Store/KovaStore_012/");
    EXPECT_EQ(kc::LocalStorageCtrl::deviceStoreFolder("/e/Store/", 1234), "/e/Store/KovaStore_1234/");
    const int32_t expected[][2] = {{1, 2}, {2, 12}, {3, 13}, {4, 14}, {5, 0}, {6, 17}, {7, 0}, {0, 0}, {-1, 0}};
    for (const auto& [streamType, displayType] : expected) {
        EXPECT_EQ(kc::LocalStorageCtrl::displayTypeOfStreamType(streamType), displayType) << streamType;
    }
}

TEST_F(LocalStore, LoadsNumberedFoldersWithSettings)
{
    addDeviceFolder("1", "Gate", "uid-one");
    addDeviceFolder("2.cam", "Yard", "");
    addDeviceFolder("x", "Nameless", "uid-x");
    fs::create_directories(devices_ + "3");  // no Device.ini
    writeFile(devices_ + "4", "a file, not a folder");
    recordDevice(1, 20);

    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);

    EXPECT_EQ(store.deviceCount(), 2);
    EXPECT_TRUE(store.hasDevice(1));
    EXPECT_TRUE(store.hasDevice(2));
    EXPECT_FALSE(store.hasDevice(3));
    kc::TDeviceSettingsList& list = store.deviceList();
    list.lockShared();
    const auto* gate = list.findById(1);
    const auto* yard = list.findById(2);
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(yard, nullptr);
    EXPECT_EQ(gate->CameraName->getText(), "Gate");
    EXPECT_EQ(gate->CameraUid->getText(), "uid-one");
    EXPECT_EQ(gate->serverId, 1u);
    // A new identifier: a version-4 UUID in standard Base64.
    const std::string uid = yard->CameraUid->getText();
    list.unlockShared();
    ASSERT_EQ(uid.size(), 24u);
    EXPECT_EQ(uid.substr(22), "==");
    EXPECT_EQ(uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);

    // Each load makes a new one for an empty identifier; a second load replaces everything.
    store.loadStore(devices_, store_);
    EXPECT_EQ(store.deviceCount(), 2);
    list.lockShared();
    EXPECT_NE(list.findById(2)->CameraUid->getText(), uid);
    list.unlockShared();

    EXPECT_GE(store.volumeUnits(), kc::LocalStorageCtrl::kMinimumVolumeUnits);
    EXPECT_DOUBLE_EQ(store.earliestStart().value(), fixture::videoTime(0));
    EXPECT_NEAR(store.latestEnd().value(), fixture::videoTime(19), 1e-9);
}

// An export numbers its devices with three digits, so it holds at most 999: a folder of exactly that many
// (beside folders that are no device's) loads whole; one more device, and the folder is refused before any
// device is read, with a line in the log, and the store holds nothing, not even the export loaded before.
// The refusal also comes through the worker's load, there and not on the caller's thread.
TEST_F(LocalStore, AFolderOfMoreDevicesThanAnExportHoldsIsRefusedWhole)
{
    ASSERT_EQ(kc::LocalStorageCtrl::kMaxDevices, 999);
    for (int32_t number = 1; number <= kc::LocalStorageCtrl::kMaxDevices; ++number) {
        addDeviceFolder(kova::format("%.3d.Device", number), "Camera " + std::to_string(number), "uid");
    }
    fs::create_directories(devices_ + "1000");  // no Device.ini
    addDeviceFolder("x", "Nameless", "uid-x");
    kc::LocalStorageCtrl store;
    EXPECT_TRUE(store.loadStore(devices_, store_));
    EXPECT_EQ(store.deviceCount(), kc::LocalStorageCtrl::kMaxDevices);

    addDeviceFolder("1000", "One too many", "uid");
    vexor::test::ScopedLogCapture log;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.loadStore(devices_, store_));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(store.deviceCount(), 0);
    EXPECT_FALSE(store.hasDevice(1));
    EXPECT_TRUE(log->contains("error", "holds more than 999 devices"));
    std::cout << "1000 device folders refused in " << seconds << " s\n";

    using Outcome = kc::LocalStorageCtrl::LoadOutcome;
    std::promise<std::pair<Outcome, std::thread::id>> ended;
    store.loadStoreLater(devices_, store_, [&](Outcome outcome) {
        ended.set_value({outcome, std::this_thread::get_id()});
    });
    std::future<std::pair<Outcome, std::thread::id>> result = ended.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto [outcome, thread] = result.get();
    EXPECT_EQ(outcome, Outcome::tooManyDevices);
    EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(LocalStore, DeviceTwelveReadsItsPaddedStoreFolder)
{
    addDeviceFolder("12", "Twelve", "uid-12");
    recordDevice(12, 5);
    ASSERT_TRUE(fs::exists(store_ + "KovaStore_012"));
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    EXPECT_TRUE(store.hasDevice(12));
    EXPECT_DOUBLE_EQ(store.earliestStart().value(), fixture::videoTime(0));
}

TEST_F(LocalStore, EmptyStoreStillHasARange)
{
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    kc::LocalRequestService requests(&store);
    const kc::RecordingRange range = requests.getRecordingRange(77);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first.value(), std::numeric_limits<double>::max());
    EXPECT_EQ(range->second.value(), 0.0);
    EXPECT_EQ(requests.getExportRangeBegin(1).value(), std::numeric_limits<double>::max());
    EXPECT_FALSE(requests.hasDevice(1, 1));
    EXPECT_EQ(requests.getDeviceName(1, 1), "");
}

TEST_F(LocalStore, PicturesReachTheViewerWithTheRequestNumber)
{
    addDeviceFolder("1", "Gate", "uid-gate");
    addDeviceFolder("2", "Empty", "uid-empty");
    recordDevice(1, 30, true);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    auto media = std::make_shared<RecordingPlayerMedia>();
    store.setMediaService(media);
    kc::LocalRequestService requests(&store);
    vexor::test::PostRecorder posts;

    kc::ImageRequest request;
    request.location = 2;  // at or before
    request.requestNumber = 41;
    request.deviceId = 1;
    request.dateTime = kova::TDateTime(fixture::videoTime(12));
    request.streamType = 1;
    requests.requestImage(99, request);
    request.location = 1;  // the one after
    request.requestNumber = 42;
    requests.requestImage(99, request);
    // A device of the export whose store holds nothing: started empty, so the requester learns it.
    request.deviceId = 2;
    request.requestNumber = 43;
    requests.requestImage(99, request);
    // A device the export does not hold: no picture at all.
    request.deviceId = 9;
    request.requestNumber = 44;
    requests.requestImage(99, request);
    store.sync();

    ASSERT_EQ(media->started.size(), 3u);
    const StartedPicture& at = media->started[0];
    EXPECT_EQ(at.requestNumber, 41);
    EXPECT_EQ(at.displayType, 2);
    EXPECT_DOUBLE_EQ(at.frameTime, fixture::videoTime(12));
    EXPECT_DOUBLE_EQ(at.previous, fixture::videoTime(11));
    EXPECT_DOUBLE_EQ(at.next, fixture::videoTime(13));
    EXPECT_EQ(at.payload, payloadOf(12));
    EXPECT_TRUE(at.audio);
    const StartedPicture& after = media->started[1];
    EXPECT_EQ(after.requestNumber, 42);
    EXPECT_DOUBLE_EQ(after.frameTime, fixture::videoTime(13));
    EXPECT_EQ(after.payload, payloadOf(13));
    const StartedPicture& empty = media->started[2];
    EXPECT_EQ(empty.requestNumber, 43);
    EXPECT_TRUE(empty.payload.empty());
    EXPECT_FALSE(empty.audio);
    EXPECT_EQ(media->released, 1);
    for (const auto& ask : media->asked) {
        EXPECT_EQ(ask.serverId, 1u);
        EXPECT_EQ(ask.viewerNumber, 0);
        EXPECT_EQ(ask.playbackGroup, 0);
    }

    // Each delivered picture posted its device's status; run the posts as the UI thread would.
    const auto statusPosts = posts.posts(112);
    ASSERT_EQ(statusPosts.size(), 2u);
    for (const auto& post : statusPosts) {
        (*std::static_pointer_cast<std::function<void()>>(post.object))();
    }
    EXPECT_EQ(kc::status::StatusList::get(kc::status::kDeviceStatusType).value("uid-gate"), "CameraNormal");
}

// The playback asks for the next picture from within the chain of the picture it was handed, on the store's
// own worker: that request waits for the job in progress and runs after it, picture after picture, instead
// of running inside it and waiting there for the device's read cache the job holds.
TEST_F(LocalStore, APictureChainAsksForTheNextPictureFromTheWorker)
{
    addDeviceFolder("1", "Gate", "uid-gate");
    recordDevice(1, 30);
    // Left to leak when the chain hangs: a worker stuck in its job could never be joined.
    auto* store = new kc::LocalStorageCtrl;
    store->loadStore(devices_, store_);
    auto media = std::make_shared<RecordingPlayerMedia>();
    constexpr size_t kChained = 12;
    std::atomic<int64_t> asked{1};
    media->onStart = [store, &asked](kc::TProcessItemViewer& item) {
        if (asked < static_cast<int64_t>(kChained)) {
            store->requestImage(1, ++asked, 1, item.ownFrameTime(), 1, nullptr);
        }
    };
    store->setMediaService(media);
    store->requestImage(3, 1, 1, kova::TDateTime(fixture::videoTime(0)), 1, nullptr);
    const size_t started = media->waitForStarted(kChained, std::chrono::seconds(30));
    ASSERT_EQ(started, kChained) << "the chain stopped after " << started << " pictures";
    store->sync();
    delete store;
    for (size_t k = 0; k < kChained; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(media->started[k].requestNumber, static_cast<int64_t>(k + 1));
        EXPECT_DOUBLE_EQ(media->started[k].frameTime, fixture::videoTime(static_cast<int64_t>(k)));
        EXPECT_EQ(media->started[k].payload, payloadOf(static_cast<int64_t>(k)));
    }
}

// What a received bundle may hold in place of one of its recording's files.
enum class LocalStoreHostileKind { pipe, linkToPipe, linkToBigFile };

struct LocalStoreHostileCase {
    const char* name;
    // "blocks.index" of the device's store, or the suffix of its block's files.
    std::string file;
    LocalStoreHostileKind kind;
};

// A named pipe, a link to one and a link to a big file where a bundle's "blocks.index" or a block's index or
// data file belongs: loading never waits on one in open() (it runs on the UI thread) and reads none of
// them, each is refused with a line that names it and why. Without its index the store still plays from
// its block files; without a block that can be read, nothing plays and both the log and the device's
// status (which its panel shows) say so.
TEST_F(LocalStore, APipeOrALinkInARecordingsPlaceIsRefusedAtOnceAndSaid)
{
    vexor::test::TempDir elsewhere;
    const std::string big = elsewhere.file("big");
    writeFile(big, "");
    fs::resize_file(big, uintmax_t{2} << 30);
    const LocalStoreHostileCase cases[] = {
        {"a pipe as blocks.index", "blocks.index", LocalStoreHostileKind::pipe},
        {"a link to a pipe as blocks.index", "blocks.index", LocalStoreHostileKind::linkToPipe},
        {"a link to a big file as blocks.index", "blocks.index", LocalStoreHostileKind::linkToBigFile},
        {"a pipe as the block's index", ".Video.index", LocalStoreHostileKind::pipe},
        {"a link to a pipe as the block's index", ".Video.index", LocalStoreHostileKind::linkToPipe},
        {"a link to a big file as the block's index", ".Video.index", LocalStoreHostileKind::linkToBigFile},
        {"a pipe as the block's data", ".Video.data", LocalStoreHostileKind::pipe},
        {"a link to a pipe as the block's data", ".Video.data", LocalStoreHostileKind::linkToPipe},
        {"a link to a big file as the block's data", ".Video.data", LocalStoreHostileKind::linkToBigFile},
    };
    int run = 0;
    for (const LocalStoreHostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A bundle of the case's own.
        data_ = temp_.path() + "/case" + std::to_string(++run);
        devices_ = data_ + "/Settings/Devices/";
        store_ = data_ + "/Store/";
        fs::create_directories(devices_);
        addDeviceFolder("1", "Gate", "uid-gate");
        recordDevice(1, 10);
        const std::string folder = kc::LocalStorageCtrl::deviceStoreFolder(store_, 1);
        std::string target = folder + c.file;
        if (c.file != "blocks.index") {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                const std::string path = entry.path().string();
                if (path.size() > c.file.size() &&
                    path.compare(path.size() - c.file.size(), c.file.size(), c.file) == 0) {
                    target = path;
                }
            }
        }
        ASSERT_TRUE(fs::is_regular_file(target)) << target;
        fs::remove(target);
        const std::string pipe = elsewhere.file("pipe" + std::to_string(run));
        switch (c.kind) {
        case LocalStoreHostileKind::pipe:
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            break;
        case LocalStoreHostileKind::linkToPipe:
            ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            fs::create_symlink(pipe, target);
            break;
        case LocalStoreHostileKind::linkToBigFile:
            fs::create_symlink(big, target);
            break;
        }

        // Lets a reader that waits in open() on the pipe go, before the case fails.
        const auto release = [&target] {
            const int writer = ::open(target.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        };
        vexor::test::ScopedLogCapture capture;
        vexor::test::PostRecorder posts;
        auto store = std::make_unique<kc::LocalStorageCtrl>();
        auto loading = std::async(std::launch::async, [&] { store->loadStore(devices_, store_); });
        if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            release();
            ADD_FAILURE() << "the load still waits on the file";
        }
        loading.get();
        ASSERT_EQ(store->deviceCount(), 1);
        EXPECT_TRUE(capture->contains("error", target + " is refused"))
            << ::testing::PrintToString(capture->texts("error"));

        auto media = std::make_shared<RecordingPlayerMedia>();
        store->setMediaService(media);
        store->requestImage(2, 7, 1, kova::TDateTime(fixture::videoTime(3)), 1, nullptr);
        if (media->waitForStarted(1, std::chrono::seconds(20)) < 1) {
            release();
            ADD_FAILURE() << "the picture job still waits on the file";
        }
        store->sync();
        const bool indexOnly = c.file == "blocks.index";
        ASSERT_EQ(media->started.size(), 1u);
        EXPECT_EQ(media->started[0].payload, indexOnly ? payloadOf(3) : std::string())
            << "the blocks are found by their files only when the index alone was refused";
        EXPECT_EQ(capture->contains("error", "no recording of device 1 can be read"), !indexOnly)
            << ::testing::PrintToString(capture->texts("error"));
        for (const auto& post : posts.posts(112)) {
            (*std::static_pointer_cast<std::function<void()>>(post.object))();
        }
        EXPECT_EQ(kc::status::StatusList::get(kc::status::kDeviceStatusType).value("uid-gate"),
                  indexOnly ? "CameraNormal" : "Corrupted video");
        store.reset();
    }
}

// Every file below the folder, as relative paths.
std::set<std::string> localStoreFiles(const std::string& folder)
{
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        found.insert(fs::relative(entry.path(), folder).string());
    }
    return found;
}

// A mask file as the export copies it from the site: masking on, one region over the lower left quarter
// of a 10000 x 10000 screen (y upwards), or masking off.
std::string localStoreMaskText(bool enabled)
{
    std::string text = "<?xml version=\"1.0\"?><PrivacyMask><enabled>" + std::string(enabled ? "true" : "false") +
                       "</enabled><howToBlur>pixel</howToBlur><blurRadius>7</blurRadius><normalizedScreenSize>"
                       "<normalizedScreenWidth>10000</normalizedScreenWidth><normalizedScreenHeight>10000"
                       "</normalizedScreenHeight></normalizedScreenSize><PrivacyMaskRegionList size=\"64\">";
    if (enabled) {
        text += "<PrivacyMaskRegion><color>#FF8000</color><enabled>true</enabled><RegionCoordinatesList>";
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5000, 0}, std::pair{5000, 5000}, std::pair{0, 5000}}) {
            text += "<RegionCoordinates><positionX>" + std::to_string(x) + "</positionX><positionY>" +
                    std::to_string(y) + "</positionY></RegionCoordinates>";
        }
        text += "</RegionCoordinatesList></PrivacyMaskRegion>";
    }
    return text + "</PrivacyMaskRegionList></PrivacyMask>";
}

// A picture that needs its privacy mask carries its sealed "Blur" record where this computer opens it;
// elsewhere (no site keys) the mask of the bundle's mask file; without a readable file the whole picture
// is hidden. Only a mask file that says masking is off leaves such a picture without a mask, and then
// it is "Corrupted video". Loading reads the bundle and writes nothing into it.
TEST_F(LocalStore, BlurRequiredPictureStatus)
{
    enum class MaskFile { none, regions, off };
    const std::string whole = "points=\"0,0 10000,0 10000,10000 0,10000\"";
    const std::string quarter = "points=\"0,10000 5000,10000 5000,5000 0,5000\"";
    const struct {
        const char* name;
        std::vector<std::string> analytics;
        MaskFile mask;
        bool siteKeysHere;
        const char* status;
        std::size_t viewers;
        std::string maskText;  // a part of the mask the picture carries; empty for none
    } cases[] = {
        {"sealed mask data", {"Blur"}, MaskFile::regions, true, "CameraNormal", 1, "Blur data"},
        {"sealed mask and drawing", {"Blur", "Svg"}, MaskFile::none, true, "CameraNormal", 2, "Blur data"},
        {"mask data that does not open here", {"Blur"}, MaskFile::regions, false, "CameraNormal", 1, quarter},
        {"no mask data, no mask file", {}, MaskFile::none, true, "CameraNormal", 1, whole},
        {"drawing only, no mask file", {"Svg"}, MaskFile::none, false, "CameraNormal", 2, whole},
        {"no mask data, masking off", {}, MaskFile::off, true, "Corrupted video", 0, ""},
    };
    int32_t number = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys_.emplace(keyFolder_);
        const std::string uid = "uid-masked-" + std::to_string(number);
        addDeviceFolder(std::to_string(number), "Masked", uid);
        if (c.mask != MaskFile::none) {
            fs::create_directories(devices_ + std::to_string(number) + "/blur");
            writeFile(devices_ + std::to_string(number) + "/blur/settings.xml",
                      localStoreMaskText(c.mask == MaskFile::regions));
        }
        recordDevice(number, 10, false, vms_common::graphics::TVideoDataStream::kBlurRequired, c.analytics);
        if (!c.siteKeysHere) {
            // Another computer: local keys of its own, no site set.
            keys_.reset();
            vexor::test::writeFile(keyFolder_.file("other.keys"),
                                   crypto::keyFileText(crypto::KeyFileContent{vexor::test::testSecrets(9), {}}));
            crypto::setKeyFilePath(keyFolder_.file("other.keys"));
        }
        const std::set<std::string> bundle = localStoreFiles(data_);
        kc::LocalStorageCtrl store;
        store.loadStore(devices_, store_);
        EXPECT_EQ(localStoreFiles(data_), bundle);
        auto media = std::make_shared<RecordingPlayerMedia>();
        // The viewer holds the device's settings as the store hands them out.
        store.deviceList().lockShared();
        media->factory.setDeviceSnapshot(
            std::make_shared<vms_common::kova_core::TDeviceSettings>(*store.deviceList().findById(number)));
        store.deviceList().unlockShared();
        store.setMediaService(media);
        vexor::test::PostRecorder posts;
        store.requestImage(3, 1, number, kova::TDateTime(fixture::videoTime(4)), 1, nullptr);
        store.sync();
        crypto::setKeyFilePath("");
        ASSERT_EQ(media->started.size(), 1u);
        EXPECT_EQ(media->started[0].analytics, c.viewers);
        std::string masks;
        for (const std::string& text : media->started[0].texts) {
            masks += text + "\n";
        }
        if (c.maskText.empty()) {
            EXPECT_EQ(masks.find("polygon"), std::string::npos) << masks;
        } else {
            EXPECT_NE(masks.find(c.maskText), std::string::npos) << masks;
        }
        const auto statusPosts = posts.posts(112);
        ASSERT_EQ(statusPosts.size(), 1u);
        (*std::static_pointer_cast<std::function<void()>>(statusPosts[0].object))();
        EXPECT_EQ(kc::status::StatusList::get(kc::status::kDeviceStatusType).value(uid), c.status);
        ++number;
    }
}

TEST_F(LocalStore, NoMediaServiceOrNoViewerDeliversNothing)
{
    addDeviceFolder("1", "Gate", "uid-1");
    recordDevice(1, 5);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    store.requestImage(2, 1, 1, kova::TDateTime(fixture::videoTime(2)), 1, nullptr);
    store.sync();  // no media service: nothing to do, nothing breaks

    auto media = std::make_shared<RecordingPlayerMedia>();
    media->giveItems = false;
    store.setMediaService(media);
    store.requestImage(2, 2, 1, kova::TDateTime(fixture::videoTime(2)), 1, nullptr);
    store.sync();
    EXPECT_EQ(media->asked.size(), 1u);
    EXPECT_TRUE(media->started.empty());

    media->giveItems = true;
    std::weak_ptr<RecordingPlayerMedia> gone = media;
    media.reset();
    store.requestImage(2, 3, 1, kova::TDateTime(fixture::videoTime(2)), 1, nullptr);
    store.sync();
    EXPECT_TRUE(gone.expired());
}

TEST_F(LocalStore, ExportSizePostsMessageFifteen)
{
    addDeviceFolder("1", "Gate", "uid-1");
    addDeviceFolder("2", "Yard", "uid-2");
    recordDevice(1, 40);
    recordDevice(2, 40);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    kc::LocalRequestService requests(&store);
    vexor::test::PostRecorder posts;

    const kova::TDateTime from(fixture::videoTime(0) - 1.0);
    const kova::TDateTime to(fixture::videoTime(39) + 1.0);
    const uint64_t one = store.exportDataSize(from, to, {1});
    const uint64_t both = store.exportDataSize(from, to, {1, 2, 9});
    EXPECT_GT(one, 0u);
    EXPECT_GT(both, one);
    requests.requestExportDataSize(5, from, to, {9});
    requests.requestExportRange(5, {1});

    const auto sizes = posts.posts(15);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].first, one);
    EXPECT_EQ(sizes[1].first, both);
    EXPECT_EQ(sizes[2].first, 0u);
    const auto ranges = posts.posts(16);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, 0u);
    EXPECT_EQ(ranges[0].second, 0u);
}

TEST_F(LocalStore, RequestServiceAnswersFromTheExport)
{
    addDeviceFolder("3", "Lobby", "uid-3");
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    kc::LocalRequestService requests(&store);
    EXPECT_TRUE(requests.hasDevice(42, 3));
    EXPECT_EQ(requests.getDeviceName(42, 3), "Lobby");
    EXPECT_EQ(requests.getAllDeviceSettings(), &store.deviceList());
    EXPECT_TRUE(requests.isServerConnected(8));
    EXPECT_TRUE(requests.isServerOnThisHost(8));
    EXPECT_FALSE(requests.canExport(1));
    EXPECT_EQ(requests.getExportDataSize(1), 0u);
    EXPECT_FALSE(requests.getVideoTagStartOffset(1).has_value());
    EXPECT_TRUE(requests.requestVideoTags(1).empty());
    EXPECT_EQ(requests.subscribeMessages(nullptr), nullptr);
    // A viewer gets the settings of the device the call names; an unknown device leaves it as it was.
    kc::TDeviceViewer viewer;
    requests.applyDeviceSettings(42, 3, viewer);
    EXPECT_EQ(viewer.settings->CameraName->getText(), "Lobby");
    kc::TDeviceViewer unknown;
    requests.applyDeviceSettings(42, 9, unknown);
    EXPECT_EQ(unknown.settings->CameraName->getText(), "");
}

// The device list shows a still picture of each device: its first recorded picture as a JPEG.
TEST_F(LocalStore, SnapshotIsAJpegOfTheFirstPicture)
{
    addDeviceFolder("1", "Gate", "uid-1");
    {
        std::vector<uint8_t> pixels(64 * 48 * 3, 0x80);
        vms_common::graphics::RyxBitmap bitmap(pixels.data(), 64, 48, 64 * 3, vms_common::graphics::BGR24);
        vms_common::graphics::TVideoDataStream jpeg;
        vms_common::graphics::JpegEncoder encoder;
        ASSERT_EQ(encoder.encode(jpeg, bitmap, 90), 1);
        jpeg.setFrameType(0);
        ks::DeviceDataStorage storage;
        storage.start(1);
        storage.addDirectory(kc::LocalStorageCtrl::deviceStoreFolder(store_, 1));
        ASSERT_GE(storage
                      .save("Video", 2, fixture::videoTime(0), jpeg.rawData(), static_cast<int32_t>(jpeg.rawSize()),
                            (2ull << 32) | 1)
                      .code,
                  1);
        storage.closeOutputs();
    }
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    const auto snapshot = store.deviceSnapshot(1);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_GT(snapshot->size(), 4u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(snapshot->memory());
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(store.deviceSnapshot(2), nullptr);
}

// The worker reads pictures of a device while the UI thread asks for sizes and ranges of the same device:
// each reader keeps its place, every picture arrives in order, and the sizes stay the same.
TEST_F(LocalStore, PicturesAndSizesFromTwoThreads)
{
    addDeviceFolder("1", "Gate", "uid-1");
    recordDevice(1, 60, true);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    auto media = std::make_shared<RecordingPlayerMedia>();
    store.setMediaService(media);
    vexor::test::PostRecorder posts;
    const kova::TDateTime from(fixture::videoTime(0));
    const kova::TDateTime to(fixture::videoTime(59));
    const uint64_t size = store.exportDataSize(from, to, {1});
    ASSERT_GT(size, 0u);

    constexpr int kRequests = 50;
    for (int i = 0; i < kRequests; ++i) {
        store.requestImage(2, 100 + i, 1, kova::TDateTime(fixture::videoTime(5 + i)), 1, nullptr);
        EXPECT_EQ(store.exportDataSize(from, to, {1}), size);
        EXPECT_TRUE(store.hasDevice(1));
        EXPECT_GT(store.latestEnd().value(), 0.0);
    }
    store.sync();
    ASSERT_EQ(media->started.size(), static_cast<size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(media->started[i].requestNumber, 100 + i);
        EXPECT_EQ(media->started[i].payload, payloadOf(5 + i));
    }
}

namespace {

// What a viewer's chain step saw of a picture the store read.
struct ChainPicture {
    int32_t viewerNumber = 0;
    int64_t requestNumber = 0;
    int32_t keepWhenFull = 0;
    std::string stored;
};

// The only step of a viewer's chain: notes each picture it is given.
class PlayerChainNote : public kc::ViewerTask {
public:
    PlayerChainNote(int32_t viewerNumber, std::mutex& mutex, std::vector<ChainPicture>& seen)
        : viewerNumber_(viewerNumber), mutex_(mutex), seen_(seen)
    {
    }
    void process(const std::shared_ptr<kc::ViewerItem>& item) override
    {
        const kc::TProcessItemViewer& picture = *item->resource;
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({viewerNumber_, picture.requestNumber(), item->keepWhenFull,
                         std::string(picture.frameStream()->memory(), picture.frameStream()->size())});
    }

private:
    int32_t viewerNumber_;
    std::mutex& mutex_;
    std::vector<ChainPicture>& seen_;
};

// The store answering a media service whose viewers' chains note each picture (the player mode's set-up
// without decoding).
struct PlayerThroughEngine {
    explicit PlayerThroughEngine(kc::LocalStorageCtrl& store)
        : requests(&store), service(std::make_unique<kc::ClientMediaService>(engine, 0, requests))
    {
        engine.chain = [this](kc::TDeviceViewer& viewer) {
            viewer.engine()->setTasks({std::make_shared<PlayerChainNote>(viewer.viewerNumber(), seenMutex, seen)});
        };
        store.setMediaService(service->playerMediaSource());
    }

    std::shared_ptr<kc::TDeviceViewer> start(int32_t deviceId, int32_t displayType)
    {
        vms_common::kova_core::StreamRequest request;
        request.serverId = 1;
        request.deviceId = deviceId;
        request.displayType = displayType;
        return service->start(request);
    }
    // The picture at or before the frame's time.
    void ask(int64_t number, int32_t deviceId, int64_t frame, int32_t streamType = 1)
    {
        kc::ImageRequest request;
        request.location = 2;
        request.requestNumber = number;
        request.deviceId = deviceId;
        request.dateTime = kova::TDateTime(fixture::videoTime(frame));
        request.streamType = streamType;
        requests.requestImage(1, request);
    }
    std::vector<ChainPicture> pictures()
    {
        std::lock_guard<std::mutex> lock(seenMutex);
        return seen;
    }

    kc::LocalRequestService requests;
    std::mutex seenMutex;
    std::vector<ChainPicture> seen;  // Guarded by seenMutex.
    vexor::test::FakeEngine engine;
    // Every viewer must be gone before it.
    std::unique_ptr<kc::ClientMediaService> service;
};

}  // namespace

// The media service is the store's media source in player mode: each picture goes into the chain of the
// viewer of its device and display type, as an item that a full step must queue rather than drop.
TEST_F(LocalStore, MediaServiceHandsPicturesToTheMatchingViewersChain)
{
    addDeviceFolder("1", "Gate", "uid-1");
    addDeviceFolder("2", "Yard", "uid-2");
    recordDevice(1, 10);
    recordDevice(2, 10);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    PlayerThroughEngine player(store);
    std::shared_ptr<kc::TDeviceViewer> playback1 = player.start(1, 2);
    std::shared_ptr<kc::TDeviceViewer> playback2 = player.start(2, 2);
    std::shared_ptr<kc::TDeviceViewer> flashback2 = player.start(2, 12);
    ASSERT_TRUE(playback1 && playback2 && flashback2);
    EXPECT_FALSE(player.start(9, 2));  // not in the export

    const struct {
        int32_t deviceId;
        int32_t streamType;
        int64_t frame;
        const kc::TDeviceViewer* viewer;  // null: no viewer gets it
    } cases[] = {
        {2, 1, 3, playback2.get()},  {1, 1, 4, playback1.get()},
        {2, 2, 5, flashback2.get()}, {1, 2, 6, nullptr},  // no flashback viewer of device 1
        {1, 7, 7, nullptr},  // stream type 7 is display type 0: nobody's
    };
    std::vector<ChainPicture> expected;
    int64_t number = 500;
    for (const auto& c : cases) {
        player.ask(++number, c.deviceId, c.frame, c.streamType);
        if (c.viewer != nullptr) {
            expected.push_back({c.viewer->viewerNumber(), number, 1, payloadOf(c.frame)});
        }
    }
    store.sync();
    {
        const std::vector<ChainPicture> seen = player.pictures();
        ASSERT_EQ(seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].viewerNumber, expected[i].viewerNumber);
            EXPECT_EQ(seen[i].requestNumber, expected[i].requestNumber);
            EXPECT_EQ(seen[i].keepWhenFull, 1);
            EXPECT_EQ(seen[i].stored, expected[i].stored);
        }
    }
    // Every item went back to its viewer's factory after its pass.
    for (const auto* viewer : {playback1.get(), playback2.get(), flashback2.get()}) {
        EXPECT_EQ(viewer->engine()->processFactory().busyCount(), 0);
    }

    // A job that still holds the source when the service goes gets no item (and touches nothing).
    const std::shared_ptr<kc::IPlayerMediaSource> held = player.service->playerMediaSource();
    playback1.reset();
    playback2.reset();
    flashback2.reset();
    player.service.reset();
    EXPECT_EQ(held->engineItem(1, 1, 0, 0, 2), nullptr);
}

// The UI thread takes the viewer down and makes it anew, and at last ends the media service, while the
// store's worker hands it pictures: no picture reaches a viewer that is gone, none is lost while one is
// there, and jobs still queued when the service ends find nothing to hand to.
TEST_F(LocalStore, ViewersComeAndGoWhilePicturesArrive)
{
    addDeviceFolder("1", "Gate", "uid-1");
    recordDevice(1, 20);
    kc::LocalStorageCtrl store;
    store.loadStore(devices_, store_);
    PlayerThroughEngine player(store);
    auto ask = [&](int64_t number) { player.ask(number, 1, number % 20); };
    auto seenCount = [&] { return player.pictures().size(); };

    std::shared_ptr<kc::TDeviceViewer> viewer = player.start(1, 2);
    std::set<int32_t> viewerNumbers;
    int64_t number = 0;
    for (int round = 0; round < 100; ++round) {
        viewerNumbers.insert(viewer->viewerNumber());
        for (int i = 0; i < 5; ++i) {
            ask(++number);
        }
        viewer.reset();  // while the worker may be handing it a picture
        viewer = player.start(1, 2);
        ASSERT_TRUE(viewer);
    }
    viewerNumbers.insert(viewer->viewerNumber());
    store.sync();
    const size_t before = seenCount();
    for (int i = 0; i < 5; ++i) {
        ask(++number);
    }
    store.sync();
    EXPECT_EQ(seenCount(), before + 5);
    for (const ChainPicture& picture : player.pictures()) {
        EXPECT_EQ(viewerNumbers.count(picture.viewerNumber), 1u);
    }

    for (int i = 0; i < 50; ++i) {
        ask(++number);
    }
    viewer.reset();
    player.service.reset();  // jobs still queued
    store.sync();
    const size_t atEnd = seenCount();
    EXPECT_LE(atEnd, before + 55);
    ask(++number);
    store.sync();
    EXPECT_EQ(seenCount(), atEnd);
}
