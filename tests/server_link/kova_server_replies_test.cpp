// The list-shaped replies of the recording-server link (macros, matches, stored images, discovered devices,
// statistics, texts, POS connections, recording ranges) and the answers handed straight to callbacks,
// sent by the stand-in over a real connection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/pos/pos_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
namespace kova_server = vms_common::kova_core_client::kova_server;
using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;
using Channel = NvRecordingServer::Channel;

// Runs the session's per-item tasks last to first, each batch on a thread of its own.
class ReversingPoster {
public:
    explicit ReversingPoster(size_t batch) : batch_(batch) {}
    ~ReversingPoster()
    {
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }
    void push(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() == batch_) {
            std::vector<std::function<void()>> batch;
            batch.swap(tasks_);
            workers_.emplace_back([batch = std::move(batch)] {
                for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                    (*it)();
                }
            });
        }
    }

private:
    size_t batch_;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
};

// A logged-in session whose server has sent its settings and its two cameras (5 and 6).
class RepliesLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.state.managementAddress = "127.0.0.1";
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", true}};
        link.answerStartupRequests();
        session = makeLinkSession(server);
        ASSERT_TRUE(loginLinkSession(*session));
        ASSERT_TRUE(server.waitForPacket(0x20020001, 5s).has_value());
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(24));
        session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        ASSERT_TRUE(posts.waitFor(3));
        // From here on the per-item tasks (three macros at a time) finish last to first.
        session->SetTaskPoster([this](std::function<void()> task) { reverser.push(std::move(task)); });
        posts.clear();
    }
    void TearDown() override { session->Connection().Stop(); }

    void push(TNVPacket& packet) { server.push(Channel::Command, NvRecordingServer::packetBytes(packet)); }
    // A packet that marks the end of a test's input: once its post (43) arrives, everything before it was
    // handled (one packet thread handles them in order).
    void pushMarkerAndWait()
    {
        const size_t before = posts.count(43);
        TNVPacket marker(0x4001013E);
        Link::addInt(marker, 0x40110151, 999);
        Link::addDouble(marker, 0x40010002, 1.0);
        push(marker);
        ASSERT_TRUE(posts.waitFor(43, before + 1));
    }

    TempDir keyFolder;
    ScopedTestKeyFile keys{keyFolder};
    PostRecorder posts;
    NvRecordingServer server{linkServerOptions()};
    Link link{server};
    ReversingPoster reverser{3};
    std::unique_ptr<TKovaServer> session;
};

std::string macroIni(int id, const std::string& name)
{
    return "[macro]\nid=" + std::to_string(id) + "\nname=" + name + "\nactive=1\n";
}

TEST_F(RepliesLink, MacroListKeepsItemOrderWhenTasksFinishInReverse_peer)
{
    TNVPacket packet(0x4001019F);
    Link::addCounted(packet, macroIni(30, "Third"));
    Link::addCounted(packet, macroIni(10, "First"));
    Link::addCounted(packet, macroIni(20, "Second"));
    push(packet);
    ASSERT_TRUE(posts.waitFor(5));
    kova::TReadLocker reader(*session->Lists().macros->lock);
    ASSERT_EQ(session->Lists().macros->Count(), 3);
    EXPECT_EQ((*session->Lists().macros)[0]->id, 30);
    EXPECT_EQ((*session->Lists().macros)[1]->name, "First");
    EXPECT_EQ((*session->Lists().macros)[2]->id, 20);
    EXPECT_TRUE((*session->Lists().macros)[2]->active);
}

TEST_F(RepliesLink, MacroListReachesTheSessionWithSignalsAndActionsInBothLayouts_peer)
{
    TNVPacket packet(0x4001019F);
    Link::addCounted(packet, "[macro]\nid=1\nname=Current\nprofileId=4\nsignal.count=1\nsignal.0.name=AlarmInput1\n"
                             "signal.0.parameter.count=1\nsignal.0.parameter.0.name=deviceid\n"
                             "signal.0.parameter.0.type=integer\nsignal.0.parameter.0.value=3\naction.count=1\n"
                             "action.0.name=Wait\naction.0.parameter.count=1\naction.0.parameter.0.name=value\n"
                             "action.0.parameter.0.value=2\n");
    Link::addCounted(packet, "[macro]\nid=2\nname=Old\nSignalCount=1\nsignal.0.name=Motion\nsignal.0.DeviceId=9\n"
                             "ActionCount=1\naction.0.name=SetOutput\naction.0.Parameter=1\n");
    Link::addCounted(packet, macroIni(3, "Third"));  // the poster runs three tasks at a time
    push(packet);
    ASSERT_TRUE(posts.waitFor(5));
    kova::TReadLocker reader(*session->Lists().macros->lock);
    ASSERT_EQ(session->Lists().macros->Count(), 3);
    const vms_common::kova_core::TMacro& current = *(*session->Lists().macros)[0];
    EXPECT_EQ(current.profileId, 4);
    ASSERT_EQ(current.expectedSignals.Count(), 1);
    EXPECT_EQ(current.expectedSignals[0]->parameters.at("deviceid").type, "integer");
    ASSERT_EQ(current.actions.Count(), 1);
    EXPECT_TRUE(current.actions[0]->executor);
    const vms_common::kova_core::TMacro& old = *(*session->Lists().macros)[1];
    ASSERT_EQ(old.expectedSignals.Count(), 1);
    EXPECT_EQ(old.expectedSignals[0]->text, "Motion");
    EXPECT_EQ(old.expectedSignals[0]->getString("deviceid"), "9");
    ASSERT_EQ(old.actions.Count(), 1);
    EXPECT_EQ(old.actions[0]->valueText(), "1");
}

TEST_F(RepliesLink, MacroReplyReloadsAKnownMacroAndIgnoresAnUnknownOne_peer)
{
    TNVPacket list(0x4001019F);
    for (int id : {1, 2, 3}) {
        Link::addCounted(list, macroIni(id, "M" + std::to_string(id)));
    }
    push(list);
    ASSERT_TRUE(posts.waitFor(5));

    TNVPacket unknown(0x400101A1);
    Link::addInt(unknown, 0x40110005, 77);
    Link::addCounted(unknown, macroIni(77, "Ghost"));
    push(unknown);
    TNVPacket known(0x400101A1);
    Link::addInt(known, 0x40110005, 2);
    Link::addCounted(known, macroIni(2, "Renamed"));
    push(known);
    ASSERT_TRUE(posts.waitFor(6));
    pushMarkerAndWait();
    ASSERT_EQ(posts.count(6), 1u);
    EXPECT_EQ(posts.posts(6)[0].second, 2u);
    EXPECT_EQ(posts.posts(6)[0].first, reinterpret_cast<uint64_t>(session.get()));
    kova::TReadLocker reader(*session->Lists().macros->lock);
    EXPECT_EQ((*session->Lists().macros)[1]->name, "Renamed");
    EXPECT_EQ(session->Lists().macros->Count(), 3);
}

void addMatch(TNVPacket& packet, int32_t id, const std::string& plate, uint64_t matchId)
{
    vms_common::kova_core::TPlavikMatch match;
    match.setId(id);
    match.setPlateText(plate);
    match.setServerId(matchId);
    match.toPacket(packet);
}

TEST_F(RepliesLink, ANewMatchGoesFirstAndTheListStaysAtAThousand_peer)
{
    TNVPacket list(0x4001028D);
    for (int id = 1; id <= 1000; ++id) {
        addMatch(list, id, "P" + std::to_string(id), 500 + static_cast<uint64_t>(id));
    }
    push(list);
    ASSERT_TRUE(posts.waitFor(29));
    {
        kova::TReadLocker reader(*session->Lists().matches->lock);
        ASSERT_EQ(session->Lists().matches->Count(), 1000);
        EXPECT_EQ((*session->Lists().matches)[999]->id(), 1000);
        EXPECT_EQ((*session->Lists().matches)[0]->serverId(), 501u);
    }

    TNVPacket newest(0x4001001D);
    addMatch(newest, 4000, "discarded", 1);
    addMatch(newest, 5000, "NEW1", 2);
    push(newest);
    ASSERT_TRUE(posts.waitFor(29, 2));
    kova::TReadLocker reader(*session->Lists().matches->lock);
    ASSERT_EQ(session->Lists().matches->Count(), 1000);
    EXPECT_EQ((*session->Lists().matches)[0]->id(), 5000);
    EXPECT_EQ((*session->Lists().matches)[1]->id(), 1);
    EXPECT_EQ((*session->Lists().matches)[999]->id(), 999);  // the oldest, 1000, is gone
}

TNVPacket storedImage(int32_t deviceId, int32_t number, int32_t width, int32_t height, const std::string& bytes)
{
    TNVPacket packet(0x40010028);
    Link::addInt(packet, 0x40010029, number);
    packet.addField(0x00090001, bytes.data(), static_cast<int32_t>(bytes.size()), NVKind::Field);
    Link::addInt(packet, 0x00110003, deviceId);
    Link::addInt(packet, 0x40110005, 450);
    Link::addInt(packet, 0x401100F2, width);
    Link::addInt(packet, 0x401100F3, height);
    Link::addByte(packet, 0x40110002, 1);
    return packet;
}

TEST_F(RepliesLink, StoredImagesReachTheCallbacksAndTheirDevice_peer)
{
    std::mutex mutex;
    std::vector<std::string> seen;
    session->Callbacks().onDatabaseImage = [&](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::to_string(serverId) + " " + std::to_string(image.deviceId) + " " + image.cameraUid + " " +
                       std::to_string(image.width) + "x" + std::to_string(image.height) + " r" +
                       std::to_string(image.rotation) + (image.flagA ? " A" : ""));
    };
    session->Callbacks().onDeviceImage = [&](uint64_t, vms_common::kova_core::TDatabaseImage& image) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back("second " + std::to_string(image.id));
    };

    TNVPacket unknown = storedImage(42, 7, 160, 90, "jpeg-of-42");
    push(unknown);
    TNVPacket known = storedImage(5, 8, 160, 90, "jpeg-of-5");
    push(known);
    TNVPacket replaced = storedImage(5, 8, 160, 90, "jpeg-of-5-again!");
    push(replaced);
    TNVPacket otherSize = storedImage(5, 8, 320, 180, "jpeg-of-5-large");
    push(otherSize);
    ASSERT_TRUE(posts.waitFor(31, 3));
    pushMarkerAndWait();

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0], "4242 42  160x90 r90 A");  // unknown device: no uid, still handed on
    EXPECT_EQ(seen[1], "second 7");
    EXPECT_EQ(seen[2], "4242 5 uid-5 160x90 r90 A");
    for (const PostRecorder::Post& made : posts.posts(31)) {
        EXPECT_EQ(made.second, 5u);  // never the unknown device
    }
    session->Lists().devices->lockShared();
    vms_common::kova_core::TDeviceSettings* device = session->Lists().devices->findById(5);
    ASSERT_NE(device, nullptr);
    {
        kova::TReadLocker reader(*device->images->lock);
        ASSERT_EQ(device->images->Count(), 2);  // the same number and size replaced, the other size added
        const auto* first = (*device->images)[0];
        EXPECT_EQ(std::string(first->jpegData().memory(), first->jpegData().size()), "jpeg-of-5-again!");
        EXPECT_EQ((*device->images)[1]->width, 320);
    }
    session->Lists().devices->unlockShared();
}

TEST_F(RepliesLink, DataBlocksBeyondThoseSentAreZero_peer)
{
    std::vector<kova_server::DataBlock> blocks;
    int32_t deviceId = 0;
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    session->Callbacks().onDataBlocks = [&](uint64_t, int32_t id, const std::vector<kova_server::DataBlock>& received) {
        std::lock_guard<std::mutex> lock(mutex);
        deviceId = id;
        blocks = received;
        ++calls;
        done.notify_all();
    };
    const auto send = [&](int32_t announced, std::vector<std::string> payloads) {
        TNVPacket packet(0x4011016C);
        Link::addInt(packet, 0x00110003, 6);
        Link::addInt(packet, 0x40110005, announced);
        for (const std::string& bytes : payloads) {
            packet.addField(0x40110008, bytes.data(), static_cast<int32_t>(bytes.size()), NVKind::Field);
        }
        push(packet);
    };
    send(3, {std::string(96, 'a'), std::string(10, 'b')});
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return calls == 1; }));
        EXPECT_EQ(deviceId, 6);
        ASSERT_EQ(blocks.size(), 3u);
        EXPECT_EQ(blocks[0][95], 'a');
        EXPECT_EQ(blocks[1][9], 'b');
        EXPECT_EQ(blocks[1][10], 0);  // a short block is zero-filled
        EXPECT_EQ(blocks[2], kova_server::DataBlock{});
    }
    // A count far beyond the items present makes no more records than the packet could hold.
    send(0x7FFFFFFF, {std::string(96, 'c')});
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return calls == 2; }));
    EXPECT_LE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0][0], 'c');
}

TEST_F(RepliesLink, RangesComeInGroupsOfSixWithAShortLastGroup_peer)
{
    TNVPacket single(0x4001013E);
    Link::addInt(single, 0x40110151, 5);
    push(single);  // one item: nothing

    TNVPacket ranges(0x40010140);
    Link::addInt(ranges, 0x40110151, 5);
    Link::addDouble(ranges, 0x40010002, 45000.25);
    Link::addDouble(ranges, 0x40010002, 45001.5);
    Link::addUInt64(ranges, 0x400102CD, 11);
    Link::addUInt64(ranges, 0x400102CE, 12);
    Link::addUInt64(ranges, 0x400102CF, 13);
    Link::addInt(ranges, 0x40110151, 6);
    push(ranges);
    ASSERT_TRUE(posts.waitFor(43));
    EXPECT_EQ(posts.count(43), 1u);  // once for the whole reply, none for the single item

    const auto five = session->Lists().GetDeviceRecordingRange(5);
    ASSERT_TRUE(five.has_value());
    EXPECT_DOUBLE_EQ(five->first.value(), 45000.25);
    EXPECT_DOUBLE_EQ(five->last.value(), 45001.5);
    EXPECT_EQ(five->values, (std::array<int64_t, 3>{11, 12, 13}));
    const auto six = session->Lists().GetDeviceRecordingRange(6);
    ASSERT_TRUE(six.has_value());
    EXPECT_EQ(six->first.value(), 0.0);
    EXPECT_EQ(six->values, (std::array<int64_t, 3>{0, 0, 0}));

    // A single-device reply keeps values it does not carry.
    TNVPacket update(0x4001013E);
    Link::addInt(update, 0x40110151, 5);
    Link::addDouble(update, 0x40010002, 45002.0);
    Link::addUInt64(update, 0x400102CE, 99);
    push(update);
    ASSERT_TRUE(posts.waitFor(43, 2));
    const auto updated = session->Lists().GetDeviceRecordingRange(5);
    EXPECT_EQ(updated->first.value(), 45002.0);
    EXPECT_EQ(updated->last.value(), 0.0);
    EXPECT_EQ(updated->values, (std::array<int64_t, 3>{11, 99, 13}));
}

TEST_F(RepliesLink, StatisticsRecordsAreFilledAndReused_peer)
{
    const auto send = [&](const std::vector<std::string>& names) {
        TNVPacket packet(0x40010226);
        Link::addInt(packet, 0x40010227, 5);  // before any name: ignored
        for (size_t index = 0; index < names.size(); ++index) {
            Link::addText(packet, kNVTextFieldId, names[index]);
            Link::addInt(packet, 0x00110003, static_cast<int32_t>(index + 1));
            Link::addInt(packet, 0x40010227, 100);
            Link::addDouble(packet, 0x40010230, 45000.0);
            Link::addDouble(packet, 0x40010233, 37.5);
            Link::addInt(packet, 0x4001022F, 1);
        }
        Link::addText(packet, kNVTextFieldId, "unfinished");
        push(packet);
    };
    send({"A", "B"});
    ASSERT_TRUE(posts.waitFor(26));
    std::vector<const vms_common::kova_core::TProcessStatistics*> first;
    {
        std::lock_guard<std::mutex> lock(session->Lists().processStatisticsMutex);
        ASSERT_EQ(session->Lists().processStatistics.size(), 2u);
        EXPECT_EQ(session->Lists().processStatistics[1]->name, "B");
        EXPECT_EQ(session->Lists().processStatistics[1]->deviceId, 2);
        EXPECT_EQ(session->Lists().processStatistics[0]->storedFrames, 100);
        EXPECT_FLOAT_EQ(session->Lists().processStatistics[0]->livePercentage, 37.5f);
        EXPECT_EQ(session->Lists().processStatistics[0]->firstImage.value(), 45000.0);
        first.assign(session->Lists().processStatistics.begin(), session->Lists().processStatistics.end());
    }
    send({"C"});
    ASSERT_TRUE(posts.waitFor(26, 2));
    // Numbers out of range or NaN do not become undefined values.
    TNVPacket odd(0x40010226);
    Link::addText(odd, kNVTextFieldId, "odd");
    Link::addDouble(odd, 0x40010233, std::nan(""));
    Link::addDouble(odd, 0x40010234, 1e300);
    Link::addDouble(odd, 0x40010235, -1e300);
    Link::addInt(odd, 0x4001022F, 0);
    push(odd);
    ASSERT_TRUE(posts.waitFor(26, 3));
    {
        std::lock_guard<std::mutex> lock(session->Lists().processStatisticsMutex);
        ASSERT_EQ(session->Lists().processStatistics.size(), 1u);
        EXPECT_EQ(session->Lists().processStatistics[0]->livePercentage, 0.0f);
        EXPECT_EQ(session->Lists().processStatistics[0]->diskUsed, std::numeric_limits<int64_t>::max());
        EXPECT_EQ(session->Lists().processStatistics[0]->capacity, std::numeric_limits<int64_t>::min());
    }
    send({"C"});
    ASSERT_TRUE(posts.waitFor(26, 4));
    std::lock_guard<std::mutex> lock(session->Lists().processStatisticsMutex);
    ASSERT_EQ(session->Lists().processStatistics.size(), 1u);
    EXPECT_EQ(session->Lists().processStatistics[0]->name, "C");
    EXPECT_NE(std::find(first.begin(), first.end(), session->Lists().processStatistics[0]), first.end());  // recycled
}

TEST_F(RepliesLink, DiscoveredDevicesNeedTypeAndAddress_peer)
{
    TNVPacket packet(0x4001002A);
    Link::addText(packet, 0x40010005, "Camera");
    Link::addText(packet, 0x40010006, "10.0.0.9");
    Link::addText(packet, 0x4001002B, "Verint");
    Link::addText(packet, 0x4001002C, "00-11-22-33-44-55");
    Link::addText(packet, 0x4001002D, "4.2");
    Link::addText(packet, 0x400102CB, "VerintBrand");
    Link::addInt(packet, 0x40010023, 1);
    Link::addCounted(packet, "10.0.1.1\r\n10.0.1.2");
    Link::addText(packet, 0x40010006, "10.0.0.10");  // the rest carried over
    Link::addText(packet, 0x4001002B, "pelco");
    Link::addCounted(packet, "");
    push(packet);
    ASSERT_TRUE(posts.waitFor(32));
    kova::TReadLocker reader(*session->Lists().discoveredDevices->lock);
    ASSERT_EQ(session->Lists().discoveredDevices->Count(), 2);
    const auto* first = (*session->Lists().discoveredDevices)[0];
    // The report's four further texts: driver, MAC address, version, brand; it names no device.
    EXPECT_EQ(first->driver, "Verint");
    EXPECT_EQ(first->macAddress, "00-11-22-33-44-55");
    EXPECT_EQ(first->version, "4.2");
    EXPECT_EQ(first->deviceBrand, "VerintBrand");
    EXPECT_EQ(first->name, "");
    EXPECT_EQ(first->kind, 1);
    EXPECT_EQ(first->getChildAddresses(), "10.0.1.1, 10.0.1.2");
    const auto* second = (*session->Lists().discoveredDevices)[1];
    EXPECT_EQ(second->ipAddress, "10.0.0.10");
    EXPECT_EQ(second->type, "Camera");
    EXPECT_EQ(second->driver, "pelco");
    EXPECT_EQ(second->deviceBrand, "VerintBrand");
}

TEST_F(RepliesLink, BinaryInfoBlocksNeverReachPastTheirItem_peer)
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::string> calls;
    session->Callbacks().onBinaryInfo = [&](int32_t value, const kova_server::BinaryInfo* record) {
        std::lock_guard<std::mutex> lock(mutex);
        std::string entry = std::to_string(value);
        if (record != nullptr) {
            entry += " " + record->text + " " + std::to_string(record->values[4]) + " " +
                     std::to_string(record->blocks[0].size()) + " " + std::to_string(record->blocks[1].size()) +
                     (record->flag ? " on " : " off ") + std::to_string(record->last);
        }
        calls.push_back(entry);
        done.notify_all();
    };
    TNVPacket info(0x400102D0);
    Link::addInt(info, 0x40110005, 3);  // position 0
    Link::addText(info, 0x4011000F, "label");
    for (int value = 1; value <= 5; ++value) {
        Link::addInt(info, 0x40110005, value * 10);
    }
    Link::addInt(info, 0x40110005, 1000000);  // claims far more than the block holds
    info.addField(0x40110008, "abcd", 4, NVKind::Field);
    Link::addInt(info, 0x40110005, 2);
    info.addField(0x40110008, "wxyz", 4, NVKind::Field);
    Link::addInt(info, 0x40110005, 0);
    info.addField(0x40110008, "", 0, NVKind::Field);
    Link::addByte(info, 0x40110002, 1);
    Link::addInt(info, 0x40110005, 64);
    push(info);
    TNVPacket none(0x400102D1);
    Link::addInt(none, 0x40110005, 4);
    push(none);
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return calls.size() == 2; }));
    EXPECT_EQ(calls[0], "3 label 50 4 2 on 64");
    EXPECT_EQ(calls[1], "4");
}

TEST_F(RepliesLink, DateTimeRangesTakeTheTimesInPairs_peer)
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<kova_server::DateTimeRange> ranges;
    int32_t id = -1;
    session->Callbacks().onDateTimeRanges = [&](uint64_t, const std::vector<kova_server::DateTimeRange>& received,
                                                int32_t value) {
        std::lock_guard<std::mutex> lock(mutex);
        ranges = received;
        id = value;
        done.notify_all();
    };
    TNVPacket packet(0x400102E1);
    Link::addInt(packet, 0x40110151, 12);
    Link::addInt(packet, 0x40110005, 2);
    for (double time : {45000.0, 45000.5, 45001.0}) {
        Link::addDouble(packet, 0x40110004, time);
    }
    push(packet);
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return id != -1; }));
    EXPECT_EQ(id, 12);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first.value(), 45000.0);
    EXPECT_EQ(ranges[0].second.value(), 45000.5);
    // The second pair starts at the fifth item: its start is the third time, its end is missing.
    EXPECT_EQ(ranges[1].first.value(), 45001.0);
    EXPECT_EQ(ranges[1].second.value(), 0.0);
}

TEST_F(RepliesLink, TextsAndPosSettingsAreReplacedWhole_peer)
{
    TNVPacket texts(0x40010259);
    Link::addCounted(texts, "first");
    Link::addCounted(texts, "second");
    push(texts);
    {
        // Pumps of an earlier reply go: the reply replaces them whole.
        session->Lists().posSettings->lockWrite();
        session->Lists().posSettings->pumps.Add(new vms_common::pos::TPumpSettings);
        session->Lists().posSettings->unlockWrite();
    }
    TNVPacket pos(0x4001029E);
    Link::addCounted(pos, vms_common::kova_core::encipherForPeer(
                              "[POSConnection]\r\nHost=10.0.0.30\r\nPort=7600\r\n\r\n[PumpSetting4]\r\nDeviceId.0=9\r\n"
                              "Preset1.0=3\r\nPreset2.0=4\r\nGrabImageTime.0=5\r\nTimeToPreset2.0=6\r\n"
                              "TimeToHomePreset.0=7\r\n",
                              "test"));
    push(pos);
    ASSERT_TRUE(posts.waitFor(27));
    ASSERT_TRUE(posts.waitFor(35));
    {
        kova::TReadLocker reader(*session->Lists().textList->lock);
        ASSERT_EQ(session->Lists().textList->Count(), 2);
        EXPECT_EQ(*(*session->Lists().textList)[1], "second");
    }
    vms_common::pos::TPOSSettings& settings = *session->Lists().posSettings;
    settings.lockRead();
    EXPECT_EQ(settings.host, "10.0.0.30");
    EXPECT_EQ(settings.port, 7600);
    EXPECT_TRUE(settings.active);
    EXPECT_FALSE(settings.modified);
    EXPECT_EQ(settings.pumps.Count(), 1);
    EXPECT_EQ(settings.getTimeToHomePreset(4, 9), 7);
    settings.unlockRead();
}

}  // namespace
