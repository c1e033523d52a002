// The player-mode controller on a player bundle laid out as the export leaves it ("Program/VexorPlayer",
// "Data/Export_*_*/Settings/Devices/<n>/Device.ini", "Store/KovaStore_%03i/" written by the device store
// the export records with, "Settings/osm.xml" encrypted with the site keys): the export found beside the
// program started through a link, "-EXPORTPATH=" winning, the device records and callbacks, a picture of
// the export reaching the engine's work item, and the player's operator with its ten rights.
#include "client/app/player/vexor_player_ctrl.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/mainwindow/bar/player_bar_view.h"
#include "client/views/config/abstract_base_model.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/player/local_request_service.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/app/player_bundle.h"
#include "tests/common/event_wait.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace kc = vms_common::kova_core_client;
using player_test::kPlayerFirstFrame;
using player_test::kPlayerFrameStep;

// The engine's side of a picture: which device's item was started with which time.
class PlayerRecordingMedia : public kc::IPlayerMediaSource {
public:
    class Item : public kc::IPlayerWorkItem {
    public:
        Item(PlayerRecordingMedia& media, kc::TProcessItemViewer* item, int32_t deviceId)
            : media_(media), item_(item), deviceId_(deviceId)
        {
        }
        ~Item() override { item_->release(); }
        kc::TProcessItemViewer& resource() override { return *item_; }
        void start() override
        {
            std::lock_guard<std::mutex> lock(media_.mutex);
            media_.started.push_back({deviceId_, item_->ownFrameTime().value(), item_->frameStream()->size()});
        }

    private:
        PlayerRecordingMedia& media_;
        kc::TProcessItemViewer* item_;
        int32_t deviceId_;
    };

    std::shared_ptr<kc::IPlayerWorkItem> engineItem(uint64_t, int32_t deviceId, int32_t, int32_t, int32_t) override
    {
        return std::make_shared<Item>(*this, factory.NewSequencedProcessItem(), deviceId);
    }

    struct Started {
        int32_t deviceId;
        double time;
        uint64_t bytes;
    };
    std::mutex mutex;
    kc::TProcessFactoryViewer factory;
    std::vector<Started> started;
};

// The process's resident memory in MiB (the second field of /proc/self/statm, in pages).
long playerResidentMiB()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

class PlayerCtrl : public ::testing::Test {
protected:
    PlayerCtrl()
        : app_(argc_, argv_), keys_(temp_), bundleFiles_(temp_.path() + "/Bundle"), bundle_(bundleFiles_.folder())
    {
    }
    ~PlayerCtrl() override { CurrentLogin::instance().reset(); }

    std::string addExport(const std::string& name, const std::string& camera, int frames, const std::string& osm)
    {
        return bundleFiles_.addExport(name, camera, frames, osm);
    }

    // A controller started as the bundle's player with the arguments after the program.
    std::unique_ptr<VexorPlayerCtrl> player(const std::vector<std::string>& extra = {})
    {
        auto made = std::make_unique<VexorPlayerCtrl>();
        made->arguments = {bundle_ + "/Program/VexorPlayer"};
        made->arguments.insert(made->arguments.end(), extra.begin(), extra.end());
        made->registry = &registry_;
        made->onDevices = [this](kc::TDeviceSettingsList& devices) {
            devices.lockShared();
            for (int32_t i = 0; i < devices.count(); ++i) {
                deviceNames_.push_back(devices.get(i)->CameraName->getText());
            }
            devices.unlockShared();
        };
        made->onOsmSettings = [this](const std::string& text) { osmTexts_.push_back(text); };
        made->onPlaybackTime = [this](const kova::TDateTime& time) { playbackTimes_.push_back(time.value()); };
        made->onReload = [this] { ++reloads_; };
        made->onOpenEnded = [this] { ++openings_; };
        return made;
    }

    // Handles events until `count` openings have ended (the export is read on the store's worker).
    void waitForOpenings(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (openings_ < count && std::chrono::steady_clock::now() < deadline) {
            vexor::test::handleEventsOrSleep(100);
        }
        ASSERT_EQ(openings_, count);
    }

    std::vector<std::string> deviceRecordNames()
    {
        std::vector<std::string> names;
        for (const QBaseConfigCtrl::Record& record : registry_.controller(3)->configModel()->items()) {
            names.push_back(record->name.value);
        }
        return names;
    }

    static inline int argc_ = 1;
    static inline char name_[] = "app_tests";
    static inline char* argv_[] = {name_, nullptr};
    QApplication app_;
    vexor::test::TempDir temp_;
    vexor::test::ScopedTestKeyFile keys_;
    vexor::test::PostRecorder posts_;
    ConfigCtrlRegistry registry_;
    player_test::PlayerBundle bundleFiles_;
    std::string bundle_;
    std::vector<std::string> deviceNames_;
    std::vector<std::string> osmTexts_;
    std::vector<double> playbackTimes_;
    int reloads_ = 0;
    int openings_ = 0;
};

TEST_F(PlayerCtrl, ThePlayerOfABundleOpensItsExportThroughTheEngine)
{
    addExport("Export_A_1", "Gate", 10, "<osm><box>Entrance</box></osm>");
    std::unique_ptr<VexorPlayerCtrl> ctrl = player();
    auto media = std::make_shared<PlayerRecordingMedia>();
    ctrl->store().setMediaService(media);
    ctrl->init();
    waitForOpenings(1);

    EXPECT_EQ(ctrl->bar().playbackLocation().toStdString(), bundle_ + "/Data/Export_A_1");
    EXPECT_EQ(deviceNames_, std::vector<std::string>{"Gate"});
    EXPECT_EQ(osmTexts_, std::vector<std::string>{"<osm><box>Entrance</box></osm>"});
    ASSERT_EQ(playbackTimes_.size(), 1u);
    EXPECT_NEAR(playbackTimes_[0], kPlayerFirstFrame, 1e-9);
    EXPECT_EQ(reloads_, 1);
    EXPECT_EQ(posts_.posts(42).size(), 1u);
    // The device records of the export, with the store's picture as thumbnail.
    const std::vector<QBaseConfigCtrl::Record> records = registry_.controller(3)->configModel()->items();
    ASSERT_EQ(records.size(), 1u);
    const auto& device = static_cast<const vms_common::config::DeviceConfig&>(*records[0]);
    EXPECT_EQ(device.uid.value, "uid-Gate");
    EXPECT_EQ(device.locationName.value, "Hall");
    EXPECT_EQ(device.deviceId.value, 1);
    EXPECT_GT(device.thumbnail.value.size(), 100u);

    // A picture the engine asks for comes from the export's store.
    kc::LocalRequestService requests(&ctrl->store());
    kc::ImageRequest request;
    request.location = 2;
    request.requestNumber = 5;
    request.deviceId = 1;
    request.dateTime = kova::TDateTime(kPlayerFirstFrame + 3 * kPlayerFrameStep);
    request.streamType = 1;
    requests.requestImage(0, request);
    ctrl->store().sync();
    std::lock_guard<std::mutex> lock(media->mutex);
    ASSERT_EQ(media->started.size(), 1u);
    EXPECT_EQ(media->started[0].deviceId, 1);
    EXPECT_NEAR(media->started[0].time, kPlayerFirstFrame + 3 * kPlayerFrameStep, 1e-9);
    EXPECT_GT(media->started[0].bytes, 100u);
}

TEST_F(PlayerCtrl, ExportPathArgumentsWinAndTheLastOneStays)
{
    addExport("Export_A_1", "Beside", 3, "");
    const std::string first = addExport("Export_B_2", "First", 3, "");
    const std::string second = addExport("Export_C_3", "Second", 3, "");
    std::unique_ptr<VexorPlayerCtrl> ctrl = player({"-m", "-EXPORTPATH=" + first, "-EXPORTPATH=" + second});
    ctrl->init();
    // Both opened in turn, the second before the first was read: the second supersedes it. The folder beside
    // the program is not looked for.
    EXPECT_EQ(reloads_, 2);
    waitForOpenings(1);
    EXPECT_EQ(deviceNames_, std::vector<std::string>{"Second"});
    EXPECT_EQ(ctrl->bar().playbackLocation().toStdString(), second);
    EXPECT_EQ(deviceRecordNames(), std::vector<std::string>{"Second"});
    // Without osm.xml the text is empty.
    EXPECT_EQ(osmTexts_, std::vector<std::string>{""});
}

TEST_F(PlayerCtrl, ABadExportLeavesTheRecordsEmptyAndCallsNothingElse)
{
    addExport("Export_A_1", "Gate", 3, "");
    std::unique_ptr<VexorPlayerCtrl> ctrl = player();
    ctrl->init();
    waitForOpenings(1);
    ASSERT_EQ(deviceRecordNames(), std::vector<std::string>{"Gate"});
    // A folder without devices: the previous export's records go, nothing else is called.
    fs::create_directories(temp_.path() + "/Nothing/Settings/Devices");
    ctrl->bar().setPlaybackLocation(QString::fromStdString(temp_.path() + "/Nothing"));
    ctrl->openExport();
    waitForOpenings(2);
    EXPECT_EQ(reloads_, 2);
    EXPECT_TRUE(ctrl->bar().statusText().isEmpty());
    EXPECT_TRUE(deviceRecordNames().empty());
    EXPECT_EQ(deviceNames_.size(), 1u);
    EXPECT_EQ(posts_.posts(42).size(), 1u);
    // An empty location opens nothing at all.
    ctrl->bar().setPlaybackLocation(QString());
    ctrl->openExport();
    EXPECT_EQ(reloads_, 2);
    EXPECT_EQ(openings_, 2);
}

// A received folder of 9,000 empty device folders (Settings/Devices/N/Device.ini, Store/KovaStore_N), far
// more than the 999 an export holds: it is refused at once, said on the bar and in the log, and read off
// the UI thread, whose longest gap between two ticks of a 10 ms timer stays short. Before, the UI thread
// loaded every device (11 s, 2.7 GiB). The previous export's records go; nothing else is called.
TEST_F(PlayerCtrl, AFolderOfNineThousandDevicesIsRefusedWithoutHoldingTheUiThread)
{
    addExport("Export_A_1", "Gate", 3, "");
    std::unique_ptr<VexorPlayerCtrl> ctrl = player();
    ctrl->init();
    waitForOpenings(1);
    const std::string received = temp_.path() + "/Received/Export_X_1";
    for (int number = 1; number <= 9000; ++number) {
        const std::string folder = received + "/Settings/Devices/" + std::to_string(number);
        fs::create_directories(folder);
        std::ofstream(folder + "/Device.ini") << "[Settings]\r\nCameraName=Camera\r\n";
        fs::create_directories(kc::LocalStorageCtrl::deviceStoreFolder(received + "/Store/", number));
    }
    vexor::test::ScopedLogCapture log;
    const long residentBefore = playerResidentMiB();
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    ticks.start();
    sinceTick.start();
    ctrl->bar().setPlaybackLocation(QString::fromStdString(received));
    QElapsedTimer opening;
    opening.start();
    ctrl->openExport();
    longestGap = std::max(longestGap, sinceTick.elapsed());
    waitForOpenings(2);
    const qint64 refusedAfter = opening.elapsed();
    std::cout << "9000 device folders: refused after " << refusedAfter << " ms; the UI thread's longest gap "
              << longestGap << " ms; resident memory " << playerResidentMiB() - residentBefore << " MiB more\n";
    EXPECT_LT(longestGap, 400);
    EXPECT_LT(refusedAfter, 5000);
    EXPECT_TRUE(ctrl->bar().statusText().contains(QStringLiteral("more than 999 cameras")))
        << ctrl->bar().statusText().toStdString();
    EXPECT_TRUE(ctrl->bar().form()->laExportStatus->isVisibleTo(&ctrl->bar()));
    EXPECT_TRUE(log->contains("error", received + " is refused"));
    EXPECT_EQ(ctrl->store().deviceCount(), 0);
    EXPECT_TRUE(deviceRecordNames().empty());
    EXPECT_EQ(deviceNames_, std::vector<std::string>{"Gate"});
    EXPECT_EQ(posts_.posts(42).size(), 1u);
    // An export opened after it clears the line.
    ctrl->bar().setPlaybackLocation(QString::fromStdString(bundle_ + "/Data/Export_A_1"));
    ctrl->openExport();
    waitForOpenings(3);
    EXPECT_TRUE(ctrl->bar().statusText().isEmpty());
    EXPECT_FALSE(ctrl->bar().form()->laExportStatus->isVisibleTo(&ctrl->bar()));
    EXPECT_EQ(deviceRecordNames(), std::vector<std::string>{"Gate"});
}

TEST_F(PlayerCtrl, WithoutAnExportFolderNothingIsOpened)
{
    fs::create_directories(bundle_ + "/Data/Other");
    fs::create_directories(bundle_ + "/Data/Export_1");
    std::unique_ptr<VexorPlayerCtrl> ctrl = player();
    ctrl->init();
    EXPECT_TRUE(ctrl->bar().playbackLocation().isEmpty());
    EXPECT_EQ(reloads_, 0);
    EXPECT_EQ(findPlayerExportFolder(bundle_ + "/Data/"), "");
    fs::create_directories(bundle_ + "/Data/Export_B_2");
    fs::create_directories(bundle_ + "/Data/Export_A_1");
    EXPECT_EQ(findPlayerExportFolder(bundle_ + "/Data/"), "Export_A_1");
}

TEST_F(PlayerCtrl, ThePlayersOperator)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "users.example";
        record.port = 443;
        record.userName = "op";
        record.userId = "uid-1";
        record.token = "secret-token";
        record.loginKind = 4;
    });
    VexorPlayerCtrl ctrl;
    ctrl.setPlayerUser();
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    EXPECT_EQ(login.userName, "Player");
    EXPECT_EQ(login.host, "");
    EXPECT_EQ(login.port, 0);
    EXPECT_EQ(login.userId, "");
    EXPECT_EQ(login.token, "");
    EXPECT_EQ(login.loginKind, 0);
    EXPECT_EQ(crypto::decrypt(login.credential), "");

    ASSERT_NE(ctrl.rights(), nullptr);
    const std::vector<std::string> expected = {
        "AudioControl", "Close",      "ExportControl",   "ExportImageControl", "ExportPathSelection",
        "Live",         "PTZControl", "PlaybackControl", "TreeviewCameras",    "TreeviewLayouts"};
    kova::TIniFile rights(nullptr, false);
    rights.setText(ctrl.rightsText());
    std::vector<std::string> sections = rights.getSections();
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, expected);
    for (const std::string& section : sections) {
        EXPECT_EQ(rights.readString(section, "id", "absent"), "") << section;
    }
    EXPECT_TRUE(ctrl.rights()->live);
    EXPECT_TRUE(ctrl.rights()->exportPathSelection);
    EXPECT_FALSE(ctrl.rights()->serverManagement);
    EXPECT_EQ(ctrl.rights()->givenFlag, 1);
}

TEST_F(PlayerCtrl, StopTakesTheBarOutOfItsParent)
{
    QWidget page;
    VexorPlayerCtrl ctrl;
    ctrl.bar().setParent(&page);
    ctrl.stop();
    EXPECT_EQ(ctrl.bar().parentWidget(), nullptr);
}

}  // namespace
