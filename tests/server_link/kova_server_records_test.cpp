// The session's records and tables without a connection: the server entry, the state notifications,
// the server settings fields, the list replies, the client connections and the server list.
#include <gtest/gtest.h>

#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/client_connections.h"
#include "common/link_records/status/server_status.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "tests/common/recording_log_sink.h"
#include "tests/server_link/client_test_support.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace vexor::test;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::ClientConnectionEntry;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;
using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;

// Finishes the packet in place, so the argument itself changes, and returns a copy for
// DispatchPacket. Call it once, after the last field has been added. The tests keep the copy in a
// named variable and dispatch that one.
TNVPacket recordsParsed(TNVPacket& packet)
{
    packet.finish();
    return TNVPacket(packet);
}

// Puts a device straight into the session's list, without a reply, so a test needs no packet to
// get one. The session's id is copied at the time of the call: a test that needs a certain
// serverId on its devices must set it on the session first. Ids are not checked for duplicates
// here, and DeviceAccessors relies on that to store two records with id 3.
void addDevice(TKovaServer& session, int32_t id, const std::string& name, const std::string& type,
               const std::string& address = "10.0.0.1")
{
    auto* device = new TDeviceSettings();
    device->id->setValue(id);
    device->CameraName->setText(name);
    device->CameraType->setText(type);
    device->CameraAddress->setText(address);
    device->serverId = session.ServerId();
    // The list is changed only between lock and unlock. The device is filled in before that, so
    // the lock is held just for the add, and the list receives the bare pointer, which is not
    // deleted here.
    session.Lists().devices->lock();
    session.Lists().devices->add(device);
    session.Lists().devices->unlock();
}

// ---- server entry

TEST(ServerEntry_parser, SectionWithOnlyCommandPortGivesTheDefaults)
{
    TKovaServer session;
    session.SetHost("recorder1");
    // The ini object gets no file name and is filled by setText, so the entry under test is
    // exactly the text given here. The section name has to equal the session's host, since that is
    // how loadFromIni finds its entry.
    kova::TIniFile ini(nullptr, false);
    ini.setText("[recorder1]\r\nCommandPort=6000\r\n");
    session.loadFromIni(ini);
    const TKovaServer::LoginAs loginAs = session.GetLoginAs();
    EXPECT_EQ(session.UniqueId(), "");
    EXPECT_FALSE(loginAs.active);
    // The CommandPort of 6000 does not carry over to the login-as record, whose port keeps its own
    // default of 51410. Its host, missing from the section, is the session's host.
    EXPECT_EQ(loginAs.port, 51410);
    EXPECT_EQ(loginAs.host, "recorder1");
    EXPECT_EQ(loginAs.userId, "");
}

TEST(ServerEntry_parser, LoginAsAndPortValues)
{
    struct Case {
        const char* loginAs;
        bool expected;
        const char* port;
        uint16_t expectedPort;
    };
    // A missing LoginAs and "0" both mean off, while "1" and "yes" mean on. A port that is no
    // number, or is empty, gives the default 51410. A number too large for 16 bits keeps its low
    // 16 bits: 65537 - 65536 = 1.
    const Case cases[] = {
        {"0", false, "6001", 6001}, {"1", true, "x12", 51410}, {"yes", true, "", 51410}, {nullptr, false, "65537", 1}};
    for (const Case& c : cases) {
        TKovaServer session;
        session.SetHost("h");
        kova::TIniFile ini(nullptr, false);
        std::string text = "[h]\r\n";
        // A null leaves the whole LoginAs line out, which is a different input from a line with an
        // empty value.
        if (c.loginAs) {
            text += std::string("LoginAs=") + c.loginAs + "\r\n";
        }
        text += std::string("Port=") + c.port + "\r\n";
        ini.setText(text);
        session.loadFromIni(ini);
        EXPECT_EQ(session.GetLoginAs().active, c.expected) << (c.loginAs ? c.loginAs : "missing");
        EXPECT_EQ(session.GetLoginAs().port, c.expectedPort) << c.port;
    }
}

TEST(ServerEntry_parser, SaveThenLoadGivesBackTheEntry)
{
    TKovaServer session;
    session.SetHost("10.1.2.3");
    session.SetUniqueId("uid-9");
    session.SetDescription("Hall recorder");
    session.SetPorts(6000, 6001);
    TKovaServer::LoginAs loginAs;
    loginAs.active = true;
    loginAs.port = 7000;
    loginAs.userId = "u1";
    loginAs.username = "guard";
    session.SetLoginAs(loginAs);
    EXPECT_EQ(session.GetLoginAs().host, "10.1.2.3");  // an empty record host becomes the session's
    kova::TIniFile ini(nullptr, false);
    // Both keys are in the section before the save and neither is there after it, so saving
    // replaces the section instead of adding to what it holds.
    ini.writeString("10.1.2.3", "StreamPort", "6001");
    ini.writeString("10.1.2.3", "Stale", "x");
    session.saveToIni(ini);
    EXPECT_FALSE(ini.valueExists("10.1.2.3", "StreamPort"));
    EXPECT_FALSE(ini.valueExists("10.1.2.3", "Stale"));
    EXPECT_EQ(ini.readString("10.1.2.3", "CommandPort", ""), "6000");
    // The second session is given only the host, which names the section to read. Everything
    // compared below must therefore have come through the ini text.
    TKovaServer loaded;
    loaded.SetHost("10.1.2.3");
    loaded.loadFromIni(ini);
    EXPECT_EQ(loaded.UniqueId(), "uid-9");
    EXPECT_EQ(loaded.GetLoginAs().username, "guard");
    EXPECT_EQ(loaded.GetLoginAs().userId, "u1");
    EXPECT_EQ(loaded.GetLoginAs().port, 7000);
    EXPECT_TRUE(loaded.GetLoginAs().active);

    // A session without a host has no section name to save under, so the ini must stay without
    // sections.
    TKovaServer nameless;
    kova::TIniFile untouched(nullptr, false);
    nameless.saveToIni(untouched);
    EXPECT_TRUE(untouched.getSections().empty());
}

TEST(ServerEntry, DeviceAccessors)
{
    TKovaServer session;
    addDevice(session, 3, "Gate", "Axis", "10.0.0.1");
    addDevice(session, 3, "Gate twin", "Vexor Series 2", "10.0.0.1");
    addDevice(session, 4, "", "Axis", "10.0.0.9");
    // For the doubled id 3 the brand is that of the second record, whereas the name checked below
    // is that of the first. An id that is not in the list gives brand 0 and an empty name.
    EXPECT_EQ(session.Lists().GetCameraBrand(3), static_cast<uint32_t>(vms_common::kova_core::brandOwnSeriesTwo));
    EXPECT_EQ(session.Lists().GetCameraBrand(99), 0u);
    // Three records give a count of 2, because the two that share an id and an address count once.
    EXPECT_EQ(session.Lists().GetCameraCount(), 2);
    EXPECT_EQ(session.Lists().GetDeviceName(3), "Gate");
    // Device 4 has an empty name, so its address is given instead.
    EXPECT_EQ(session.Lists().GetDeviceName(4), "10.0.0.9");
    EXPECT_EQ(session.Lists().GetDeviceName(5), "");
    EXPECT_TRUE(session.Lists().HasDevice(4));
    EXPECT_FALSE(session.Lists().HasMivelDevice());
    vexor::test::StandInViewer viewer;
    session.Lists().ApplyDeviceSettings(4, viewer);
    EXPECT_EQ(viewer.settings->CameraAddress->getText(), "10.0.0.9");
    session.SetDescription("Main");
    EXPECT_EQ(session.GetDescription(), "Main");
}

// ---- state notifications

TEST(StateNotification, KindsAndTheirPosts)
{
    struct Case {
        unsigned kind;
        int code;  // 0: no post
        // Tells whether the post's first value is the session's address; when false, a kind that
        // posts must carry 0 there.
        bool sessionFirst;
    };
    const Case cases[] = {{0, 3, true},    {1, 41, true},   {2, 4, true},   {3, 5, true},   {4, 24, true},
                          {5, 7, true},    {6, 12, true},   {7, 27, true},  {8, 26, true},  {10, 29, true},
                          {11, 30, true},  {12, 32, true},  {14, 62, true}, {21, 66, true}, {22, 0, false},
                          {23, 42, false}, {24, 43, false}, {25, 81, true}, {27, 0, false}, {28, 0, false},
                          {9, 0, false},   {13, 0, false}};
    // One session serves all the kinds in turn. The profile lock is taken in its own block so that
    // it is released before NotifyState runs.
    TKovaServer session;
    {
        kova::TWriteLocker writer(*session.Lists().profiles->lock);
        session.Lists().profiles->setActiveProfileId(6);
    }
    // Collects the kinds passed to the callback, separately from the posts, since a kind may reach
    // the callback without causing a post.
    std::vector<int> kinds;
    session.Callbacks().onStateChanged = [&kinds](TKovaServer*, int kind) { kinds.push_back(kind); };
    for (const Case& c : cases) {
        // A new recorder for each kind keeps the posts of earlier kinds out of the count, so
        // exactly one post can be required.
        PostRecorder posts;
        session.NotifyState(c.kind);
        const auto all = posts.posts();
        if (c.code == 0) {
            EXPECT_TRUE(all.empty()) << c.kind;
            continue;
        }
        ASSERT_EQ(all.size(), 1u) << c.kind;
        EXPECT_EQ(all[0].code, c.code) << c.kind;
        EXPECT_EQ(all[0].first, c.sessionFirst ? reinterpret_cast<uint64_t>(&session) : 0u) << c.kind;
        // Kind 6 is the only one here with a non-zero second value, and that value equals the
        // active profile id set before the loop.
        EXPECT_EQ(all[0].second, c.kind == 6 ? 6u : 0u) << c.kind;
    }
    EXPECT_EQ(kinds.size(), sizeof(cases) / sizeof(cases[0]));  // every kind reaches the callback
}

// ---- server settings

TEST(ServerSettings_parser, EveryFieldSetsItsParameter)
{
    // The value serves twice, as the text sent and as the text expected back. The readers of
    // switches turn their bool into "1" or "0" so that they can be compared in the same way.
    struct Field {
        uint32_t id;
        const char* value;
        std::function<std::string(vms_common::kova_core::TKovaSettings&)> read;
    };
    using S = vms_common::kova_core::TKovaSettings;
    const Field fields[] = {
        {0x40010013, "Desc", [](S& s) { return s.KovaDescription->getText(); }},
        {0x40010014, "Title", [](S& s) { return s.KovaTitle->getText(); }},
        {0x40010015, "2.7.1", [](S& s) { return s.KovaVersion->getText(); }},
        {0x4001001F, "31", [](S& s) { return s.DaysToStoreMatches->getText(); }},
        {0x40010027, "40", [](S& s) { return s.TranscodingQuality->getText(); }},
        {0x4001004C, "NL,BE", [](S& s) { return s.PlavikAvailableCountries->getText(); }},
        {0x40010030, "NL", [](S& s) { return s.PlavikInstalledCountries->getText(); }},
        {0x40010032, "10.0.0.2", [](S& s) { return s.ManagementServerAddress->getText(); }},
        {0x400102DA, "51499", [](S& s) { return s.ManagementServerPort->getText(); }},
        {0x400102DB, "admin", [](S& s) { return s.ManagementServerUsername->getText(); }},
        {0x400102DC, "management-secret", [](S& s) { return s.ManagementServerPassword->getText(); }},
        {0x4001003E, "12", [](S& s) { return s.DaysToStorePOSMessages->getText(); }},
        {0x4011000B, "987", [](S& s) { return s.UniqueId->getText(); }},
        {0x400102AB, "90", [](S& s) { return s.PersonExpirationDate->getText(); }},
        {0x400102B8, "3", [](S& s) { return s.PlaybackLimit->getText(); }},
        {0x400102BA, "1", [](S& s) { return s.MinimumStorageEnabled->getBool() ? "1" : "0"; }},
        {0x400102BB, "100", [](S& s) { return s.MinimumStorage->getText(); }},
        {0x400102BC, "80", [](S& s) { return s.MinimumStorageThreshold->getText(); }},
        {0x400102C1, "15", [](S& s) { return s.VideoTagStartOffset->getText(); }},
        {0x400102DD, "20", [](S& s) { return s.PostEventVideoTag->getText(); }},
        {0x400102DE, "30", [](S& s) { return s.VideoTagMaxStorage->getText(); }},
        {0x400102D2, "40", [](S& s) { return s.ClipsRetentionSize->getText(); }},
        {0x400102D1, "50", [](S& s) { return s.ClipsRetentionTime->getText(); }},
        {0x400102D4, "/store", [](S& s) { return s.FailoverStorePath->getText(); }},
        {0x400102D5, "os", [](S& s) { return s.FailoverOsUsername->getText(); }},
        {0x400102D6, "failover-secret", [](S& s) { return s.FailoverOsPassword->getText(); }},
        {0x400102D7, "60", [](S& s) { return s.ExternalDBRetentionTime->getText(); }},
        {0x400102D8, "1", [](S& s) { return s.DorskSupport->getBool() ? "1" : "0"; }},
        {0x400102D9, "/edge", [](S& s) { return s.EdgeTempPath->getText(); }},
    };
    // The capture has to start before the reply is dispatched: the checks at the end look for the
    // two passwords in whatever was logged while the settings were being read.
    ScopedLogCapture capture;
    PostRecorder posts;
    TKovaServer session;
    TNVPacket packet(0x40010012);
    for (const Field& field : fields) {
        Link::addText(packet, field.id, field.value);
    }
    // This field goes as a byte, so it is added apart from the table, whose values are all sent as
    // text.
    Link::addByte(packet, 0x400102C8, 1);
    // All fields travel in one packet, so a field that overwrote the parameter of another would
    // show up in the loop below.
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    // The reader returns a std::string, so this compares characters and not pointers. The id is
    // printed in hex on failure, to be found in the table as it is written there.
    for (const Field& field : fields) {
        EXPECT_EQ(field.read(*session.Lists().settings), field.value) << std::hex << field.id;
    }
    // Besides filling the settings record, the reply updates the session itself: the text "987" of
    // field 0x4011000B becomes its numeric server id, and version "2.7.1" is accepted. The getters
    // that follow read values from the same reply.
    EXPECT_TRUE(session.serverSettingsFlag.load());
    EXPECT_EQ(session.ServerId(), 987u);
    EXPECT_TRUE(session.versionOk.load());
    EXPECT_EQ(session.GetVideoTagStartOffset(), 15);
    EXPECT_EQ(session.GetEdgeTempPath(), "/edge");
    EXPECT_TRUE(session.IsDorskSupported());
    EXPECT_FALSE(capture->contains("management-secret"));
    EXPECT_FALSE(capture->contains("failover-secret"));
}

TEST(ServerSettings_parser, IdentityAndManagementServer)
{
    struct Case {
        const char* uniqueId;
        const char* management;
        bool master;
        uint64_t id;
    };
    const Case cases[] = {{"0", "127.0.0.5", true, 0},
                          {"", "127", false, 0},
                          {"12x", "LOCALHOST", true, 12},
                          {"77", "10.0.0.1", false, 77},
                          {"78", "my-host", true, 78}};
    for (const Case& c : cases) {
        PostRecorder posts;
        TKovaServer session;
        // The host makes the last row work: its management address "my-host" names this very
        // session.
        session.SetHost("my-host");
        // The same reply is handled twice by one session, to tell what happens on the first answer
        // from what is repeated on later ones.
        for (int round = 0; round < 2; ++round) {
            TNVPacket packet(0x40010012);
            Link::addText(packet, 0x40010015, "2.0");
            Link::addText(packet, 0x4011000B, c.uniqueId);
            Link::addText(packet, 0x40010032, c.management);
            TNVPacket reply = recordsParsed(packet);
            session.Dispatch().DispatchPacket(reply);
        }
        EXPECT_EQ(session.isMaster.load(), c.master) << c.management;
        EXPECT_EQ(session.ServerId(), c.id) << c.uniqueId;
        // The status object goes out while the id is still 0, so twice for a server without an id.
        EXPECT_EQ(posts.count(99), c.id == 0 ? 2u : 1u) << c.uniqueId;
    }
}

// ---- list replies

TEST(ListReplies_parser, IoModulesCarryValuesOver)
{
    PostRecorder posts;
    TKovaServer session;
    // Set before the reply is dispatched, because the parsed modules take over the session's id;
    // the check for 5 below depends on it.
    session.serverId = 5;
    TNVPacket packet(0x4001013D);
    Link::addInt(packet, 0x00110003, 1);
    Link::addText(packet, 0x40010001, "First");
    Link::addText(packet, 0x40010006, "10.0.0.7");
    Link::addByte(packet, 0x40010043, 0);
    Link::addInt(packet, 0x00110003, 2);
    Link::addText(packet, 0x40010001, "Second");
    Link::addByte(packet, 0x40010043, 1);
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    // One post covers the whole reply, not one for each module.
    EXPECT_EQ(posts.count(41), 1u);
    // This read lock lasts to the end of the test and guards the pointers taken from the list.
    // GetIoDeviceName is called while it is held.
    kova::TReadLocker reader(*session.Lists().ioDevices->lock);
    ASSERT_EQ(session.Lists().ioDevices->items->Count(), 2);
    const auto* second = (*session.Lists().ioDevices->items)[1];
    EXPECT_EQ(second->getIpAddress(), "10.0.0.7");
    EXPECT_EQ(second->getDeviceName(), "Second");
    EXPECT_TRUE(second->getPollingActive());
    EXPECT_FALSE((*session.Lists().ioDevices->items)[0]->getPollingActive());
    EXPECT_EQ(second->getServerId(), 5u);
    EXPECT_EQ(session.Lists().GetIoDeviceName(2), "Second");
}

TEST(ListReplies_parser, ProfilesFromTextAndFromFields)
{
    PostRecorder posts;
    TKovaServer session;
    TNVPacket packet(0x40010138);
    // A profile's values come before its name, and the name adds the profile with the values
    // gathered so far. Id 4 is thus stored as "Night" with colour 0x00FF00 and 3 channels.
    Link::addInt(packet, 0x40010009, 4);
    Link::addByte(packet, 0x4001000B, 1);
    Link::addInt(packet, 0x4001000D, 0x00FF00);
    Link::addInt(packet, 0x400102C3, 3);
    Link::addText(packet, 0x4001000A, "Night");
    // The next profile keeps the values it does not repeat.
    Link::addInt(packet, 0x40010009, 5);
    // The active flag is sent again as 0. Without it the second profile would carry over the 1 of
    // the first, just as it carries over the colour and the channel count.
    Link::addByte(packet, 0x4001000B, 0);
    Link::addText(packet, 0x4001000A, "Weekend");
    Link::addText(packet, 0x4001000A, "");  // an empty name without a text adds nothing
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    {
        // The lock ends with this block, before the second reply is dispatched, since that reply
        // rewrites the same list.
        kova::TReadLocker reader(*session.Lists().profiles->lock);
        ASSERT_EQ(session.Lists().profiles->Count(), 2);
        EXPECT_EQ(session.Lists().profiles->activeProfileId(), 4);
        const vms_common::kova_core::TProfile* night = session.Lists().profiles->findProfile(4);
        ASSERT_NE(night, nullptr);
        EXPECT_EQ(night->name(), "Night");
        EXPECT_EQ(night->color(), 0x00FF00);
        EXPECT_EQ(night->reportedChannelCount(), 3);
        EXPECT_TRUE(night->isActive());
        const vms_common::kova_core::TProfile* weekend = session.Lists().profiles->findProfile(5);
        ASSERT_NE(weekend, nullptr);
        EXPECT_EQ(weekend->reportedChannelCount(), 3);
        EXPECT_EQ(weekend->color(), 0x00FF00);
        EXPECT_FALSE(weekend->isActive());
    }
    TNVPacket texts(0x40010138);
    // A profile given as ini text takes precedence over the name field that follows, so "ignored"
    // makes no profile. The reply also replaces the list: the count drops from 2 to 1 and only id
    // 9 remains.
    Link::addCounted(texts, "[profile]\r\nid=9\r\nname=Day\r\nactive=1\r\n");
    Link::addText(texts, 0x4001000A, "ignored");
    TNVPacket textReply = recordsParsed(texts);
    session.Dispatch().DispatchPacket(textReply);
    kova::TReadLocker reader(*session.Lists().profiles->lock);
    ASSERT_EQ(session.Lists().profiles->Count(), 1);
    EXPECT_EQ(session.Lists().profiles->findProfile(9)->name(), "Day");
    EXPECT_EQ(session.Lists().profiles->activeProfileId(), 9);
    // Each of the two replies posts once, however many profiles it holds.
    EXPECT_EQ(posts.count(4), 2u);
}

// A session whose handlers' calls are recorded, holding one profile of that id.
struct RecordsProfileSession {
    // The body runs after every member has been initialised, so fanOut can be used here although
    // it is declared below the session. A call then goes from the session through the adapter and
    // fanOut to the recording handler.
    explicit RecordsProfileSession(int32_t profileId)
    {
        session.AddMessageHandler(std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(&fanOut));
        // The write lock is held to the end of the constructor, while the profile is created,
        // given its id and added. The list receives the bare pointer.
        kova::TWriteLocker writer(*session.Lists().profiles->lock);
        auto* profile = new vms_common::kova_core::TProfile("");
        profile->setId(profileId);
        session.Lists().profiles->Add(profile);
    }

    // The members are initialised in the order written: the handler and fanOut must both exist
    // before the subscription, whose initialiser uses them. The subscription is kept as a member
    // so that it lasts as long as the recording is needed.
    TKovaServer session;
    std::shared_ptr<RecordingIdHandler> handler = std::make_shared<RecordingIdHandler>();
    vms_common::kova_core_client::ClientServerMessageHandler fanOut;
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription = fanOut.subscribe(handler);
};

TEST(ListReplies_parser, ProcessSettingsForAnUnknownProfileOnlyMoveTheActiveId)
{
    PostRecorder posts;
    RecordsProfileSession held(1);
    TKovaServer& session = held.session;
    const std::shared_ptr<RecordingIdHandler>& handler = held.handler;
    // The session knows profile 1 only. The reply for 2 finds no profile to store its settings in,
    // the first one for 1 adds the settings of device 5, and the second one for 1 meets settings
    // already there.
    for (int32_t profileId : {2, 1, 1}) {
        TNVPacket packet(0x4001013A);
        Link::addInt(packet, 0x00110003, 5);
        Link::addText(packet, kNVTextFieldId, "MotionActive=1");
        Link::addInt(packet, 0x40110001, profileId);
        TNVPacket reply = recordsParsed(packet);
        session.Dispatch().DispatchPacket(reply);
    }
    // The handlers hear of all three replies, including the one whose profile is unknown.
    EXPECT_EQ(handler->calls("process").size(), 3u);
    kova::TReadLocker reader(*session.Lists().profiles->lock);
    EXPECT_EQ(session.Lists().profiles->activeProfileId(), 1);
    EXPECT_EQ(session.Lists().profiles->findProfile(1)->settingsCount(), 1);  // added once, then overwritten
}

// The display settings a profiles page asked for (0x4001013C: the device, its settings text, the profile):
// a readable reply fills the profile and reaches the handlers and the page; one that cannot be read reaches
// the page without settings, so that it can say so, and changes nothing.
struct DisplayReplyCase {
    const char* name;
    std::vector<std::string> texts;  // the items after the device id; none: the device id alone
    bool readable;
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter,
// which would otherwise appear as raw bytes in failure messages.
void PrintTo(const DisplayReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayReplies_parser : public ::testing::TestWithParam<DisplayReplyCase> {};

TEST_P(DisplayReplies_parser, AreTakenOrReportedAsUnreadable)
{
    const DisplayReplyCase& c = GetParam();
    PostRecorder posts;
    RecordsProfileSession held(2);
    TKovaServer& session = held.session;
    const std::shared_ptr<RecordingIdHandler>& handler = held.handler;
    TNVPacket packet(0x4001013C);
    Link::addInt(packet, 0x00110003, 5);
    // With no texts the loop adds nothing and the packet has no text field at all, while a single
    // empty string adds a field that is present but empty. The cases NoText and EmptyText differ
    // in just this.
    for (const std::string& text : c.texts) {
        Link::addText(packet, kNVTextFieldId, text);
    }
    // Profile 2 is the one the held session was built with, so in the unreadable cases a settings
    // count of 0 comes from the text and not from an unknown profile.
    Link::addInt(packet, 0x40110001, 2);
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    // An assertion, not an expectation, because the next step takes the object of this post.
    ASSERT_EQ(posts.count(101), 1u) << "the page hears of every answer";
    const auto display = posts.lastObject<vms_common::kova_core_client::ProcessSettingsDisplayObject>(101);
    ASSERT_NE(display, nullptr);
    // The session is filled in for unreadable replies too, so the receiver can tell which server
    // the failed answer came from.
    EXPECT_EQ(display->server, &session);
    kova::TReadLocker reader(*session.Lists().profiles->lock);
    if (c.readable) {
        ASSERT_NE(display->settings, nullptr);
        // The settings carry the device id 5 and the profile id 2 from the packet's number fields,
        // not from the text, which names neither.
        EXPECT_EQ(display->settings->processId(), 5u);
        EXPECT_EQ(display->settings->profileId(), 2u);
        EXPECT_EQ(display->settings->findByName("MotionSensitivity")->getInteger(), 42);
        EXPECT_EQ(handler->calls("process").size(), 1u);
        EXPECT_EQ(session.Lists().profiles->findProfile(2)->settingsCount(), 1);
    } else {
        // The null settings are what marks the answer as unreadable. The handlers are not called
        // and the profile stays empty, so only the post tells of the reply.
        EXPECT_EQ(display->settings, nullptr);
        EXPECT_TRUE(handler->calls("process").empty());
        EXPECT_EQ(session.Lists().profiles->findProfile(2)->settingsCount(), 0);
    }
}

// UnknownNames is well formed but names no known setting, and that counts as unreadable as well.
// The last argument makes each case's name part of its test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, DisplayReplies_parser,
    ::testing::Values(DisplayReplyCase{"Settings", {"name=MotionSensitivity;type=2;value=42\n"}, true},
                      DisplayReplyCase{"NoText", {}, false}, DisplayReplyCase{"EmptyText", {""}, false},
                      DisplayReplyCase{"Garbage", {"\x01\x02<html>not settings</html>"}, false},
                      DisplayReplyCase{"UnknownNames", {"name=NoSuchSetting;value=1\n"}, false}),
    [](const ::testing::TestParamInfo<DisplayReplyCase>& info) { return std::string(info.param.name); });

TEST(ListReplies_parser, IntercomStationsAreLoaded)
{
    PostRecorder posts;
    TKovaServer session;
    TNVPacket packet(0x400102C4);
    // The two stations arrive in two forms, a text field and a counted text, and both must be
    // loaded from the same packet. Each text holds one station, and one post covers them both.
    Link::addText(packet, kNVTextFieldId, "[intercom]\r\nId=1\r\nDeviceName=Door 1\r\n");
    Link::addCounted(packet, "[intercom]\r\nId=2\r\nDeviceName=Door 2\r\n");
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    EXPECT_EQ(session.Lists().GetIntercomCount(), 2);
    EXPECT_EQ(posts.count(66), 1u);
}

// ---- client connections

TEST(ClientConnections_parser, EntriesFromTheStatusDocument)
{
    pugi::xml_document document;
    document.load_string(
        "<kovaconnections>"
        "<connection><description>A</description><type>Native Vexor Client</type><address>10.0.0.1</address>"
        "<address>10.0.0.2</address><username>op</username><kovaid>1</kovaid></connection>"
        "<other/>"
        "<connection/>"
        "</kovaconnections>");
    // Starting with one entry shows that the reader appends: 1 entry already there and 2
    // connection elements make 3. The element named other is skipped.
    std::vector<ClientConnectionEntry> entries(1);
    vms_common::kova_core_client::readClientConnections(document.child("kovaconnections"), entries);
    ASSERT_EQ(entries.size(), 3u);  // appended, not cleared
    // The first connection has two address elements, and the first of them is used.
    EXPECT_EQ(entries[1].address, "10.0.0.1");
    EXPECT_EQ(entries[1].kovaid, "1");
    // A connection element without children still makes an entry, with every field at its default.
    EXPECT_EQ(entries[2], ClientConnectionEntry());
    // Changing kovaid alone has to make two entries unequal, so the comparison must include that
    // field.
    ClientConnectionEntry differing = entries[1];
    differing.kovaid = "2";
    EXPECT_NE(differing, entries[1]);
    // A null node, as a document without that element gives, adds nothing.
    std::vector<ClientConnectionEntry> none;
    vms_common::kova_core_client::readClientConnections(pugi::xml_node(), none);
    EXPECT_TRUE(none.empty());
}

TEST(ClientConnections_parser, RemoteConnectionsOfAType)
{
    PostRecorder posts;
    TKovaServer session;
    session.SetHost("10.0.0.1");
    // Before a status reply has arrived there are no connections to count, and the answer is 0.
    EXPECT_EQ(session.CountRemoteConnections("Native Vexor Client"), 0);
    TNVPacket packet(0x40110132);
    Link::addText(packet, kNVTextFieldId,
                  "<systemstatus><kovaconnections>"
                  "<connection><type>Native Vexor Client</type><address>10.0.0.1</address></connection>"
                  "<connection><type>Native Vexor Client</type><address>10.0.0.2</address></connection>"
                  "<connection><type>Web</type><address>10.0.0.3</address></connection>"
                  "</kovaconnections></systemstatus>");
    TNVPacket reply = recordsParsed(packet);
    session.Dispatch().DispatchPacket(reply);
    EXPECT_EQ(session.CountRemoteConnections("Native Vexor Client"), 1);
    EXPECT_EQ(session.CountRemoteConnections("Web"), 1);
}

// ---- server list

TEST(ServerList, LookupsAndTexts)
{
    TKovaServerList servers(std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>());
    auto* named = new TKovaServer();
    named->SetHost("localhost");
    auto* address = new TKovaServer();
    address->SetHost("127.0.0.1");
    address->SetUniqueId("u2");
    address->serverId = 12;
    servers.AddServer(named);
    servers.AddServer(address);
    EXPECT_EQ(servers.FindLocal(), address);
    // Hosts are compared with regard to case: a session named "localhost" is in the list and is
    // still not found.
    EXPECT_EQ(servers.FindByHost("LOCALHOST"), nullptr);
    // The first session never received a server id, so looking up 0 finds it. An id of 0 means
    // "not known yet" and does not identify a server.
    EXPECT_EQ(servers.FindById(0), named);
    EXPECT_EQ(servers.FindByUniqueId("u2"), address);
    // An unknown server gives "-" and not an empty text, both for its description and for the name
    // of an I/O device on it.
    EXPECT_EQ(servers.GetDescriptionById(99), "-");
    EXPECT_EQ(servers.GetIoDeviceNameById(99, 1), "-");
    // Both sessions get a profile of the same name, so that the single name expected below shows
    // that duplicates are dropped across sessions.
    for (TKovaServer* session : {named, address}) {
        kova::TWriteLocker writer(*session->Lists().profiles->lock);
        auto* profile = new vms_common::kova_core::TProfile("");
        profile->setName("Default Profile");
        session->Lists().profiles->Add(profile);
    }
    kova::StringList names;
    servers.GetProfileNames(names);
    EXPECT_EQ(names.lines, std::vector<std::string>{"Default Profile"});
    // Find looks for the very session object in the list, so one that was never added gives null.
    TKovaServer stranger;
    EXPECT_EQ(servers.Find(&stranger), nullptr);
    EXPECT_EQ(servers.Find(address), address);
}

TEST(ServerList, MergedListDropsTheDevicesOfARemovedSession)
{
    TKovaServerList servers(true);
    auto* kept = new TKovaServer();
    kept->serverId = 1;
    auto* removed = new TKovaServer();
    removed->serverId = 2;
    // Both devices have id 1 and differ in their server ids, 1 and 2. The merged list must keep
    // them apart and hold 2 entries.
    addDevice(*kept, 1, "b", "Axis");
    addDevice(*removed, 1, "a", "Axis");
    servers.AddServer(kept);
    servers.AddServer(removed);
    servers.MergeDeviceList(kept);
    servers.MergeDeviceList(removed);
    EXPECT_EQ(servers.MergedDevices()->count(), 2);
    // Erasing takes only the pointer out of the list and does not delete the session, which is why
    // a unique_ptr takes it over on the next line. The session has to stay alive for the merge
    // that follows.
    servers.erase(servers.begin() + 1);  // the owner takes the session out
    std::unique_ptr<TKovaServer> gone(removed);
    // Merging a session that is no longer in the list adds nothing and drops its devices. Device
    // "b" of the other session stays.
    servers.MergeDeviceList(removed);
    ASSERT_EQ(servers.MergedDevices()->count(), 1);
    EXPECT_EQ(servers.MergedDevices()->get(0)->getDisplayName(), "b");
    EXPECT_EQ(servers.GetAllDeviceSettings()->count(), 1);
}

TEST(ServerList, DerivedListsAreCopiesSorted)
{
    TKovaServerList servers(true);
    auto* session = new TKovaServer();
    addDevice(*session, 1, "zulu", "Axis");
    addDevice(*session, 2, "alpha", "Axis");
    // The lock covers the change of both flags. Both devices must have the flag set to appear in
    // the derived list read below.
    session->Lists().devices->lock();
    session->Lists().devices->get(0)->VcaActive->setValue(true);
    session->Lists().devices->get(1)->VcaActive->setValue(true);
    session->Lists().devices->unlock();
    servers.AddServer(session);
    auto* vca = servers.GetVcaDeviceSettings();
    ASSERT_EQ(vca->count(), 2);
    // Sorted by display name, "alpha" comes first although it was added second.
    EXPECT_EQ(vca->get(0)->getDisplayName(), "alpha");
    session->Lists().devices->lock();
    // In the session's own order "alpha" is at index 1, in the derived list at index 0. The same
    // device under two addresses shows that the derived list holds a copy.
    EXPECT_NE(vca->get(0), session->Lists().devices->get(1));
    session->Lists().devices->unlock();
    EXPECT_EQ(servers.GetAllDeviceSettings()->get(0)->getDisplayName(), "zulu");  // server order
}

TEST(ServerList, WaitForServerIdsReturnsWhenAllAnswered)
{
    TKovaServerList servers(true);
    auto* session = new TKovaServer();
    // A non-zero id counts as answered, so the wait has nothing left to wait for. The limit of one
    // second below leaves room for a slow machine while still showing that no waiting took place.
    session->serverId = 3;
    servers.AddServer(session);
    const auto start = std::chrono::steady_clock::now();
    servers.WaitForServerIds();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(ServerList, WithoutFanOutNoSubscription)
{
    // Constructed with false, the list has no fan-out to subscribe to. Callers get null instead of
    // a subscription and have to be ready for it.
    TKovaServerList servers(false);
    EXPECT_EQ(servers.SubscribeServerMessages(std::make_shared<RecordingIdHandler>()), nullptr);
}

}  // namespace
