// Every received command of the recording-server link, sent by the stand-in over a real connection, and
// what the session makes of it: the UI post or object, the handler call, the callback.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "common/base/text/text_conversions.h"
#include "common/link_records/status/server_status.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/macros/signals/macro_signal.h"
#include "common/media/tags/video_tag.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/messages/server_response.h"
#include "common/model/analytics/process/timeline_data.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/kova_settings.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::ClientServerMessageHandler;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::PtzPosition;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;
using Link = RecordingServerLink;
using Channel = NvRecordingServer::Channel;

// One log of everything the session hands out: posts, objects, handler calls and callbacks.
class LinkEvents : public MessagePoster, public vms_common::kova_core_client::IServerIdMessageHandler {
public:
    // Registers itself as the process-wide message poster, so posts made while it lives land in
    // this log. The destructor puts the poster back to null, which means the object has to outlive
    // any session that may still post; both users declare it before their session for that reason.
    explicit LinkEvents(const TKovaServer* session = nullptr) : session_(session) { setMessagePoster(this); }
    ~LinkEvents() override { setMessagePoster(nullptr); }

    // Separate from the constructor because the log must exist before the session does. Until this
    // is called the pointer is null and posts print their first argument as a plain number.
    void setSession(const TKovaServer* session) { session_ = session; }

    // The entry reads "post code first second". A session address differs on every run, so it is
    // printed as "S", which lets tests compare fixed text such as "post 33 S 5". The check against
    // zero keeps a null session from turning a zero argument into "S". The second argument goes
    // through a signed type, so -1 prints as -1 and not as a huge number.
    bool postMessage(int code, uint64_t first, uint64_t second, bool) override
    {
        const std::string firstText =
            first == reinterpret_cast<uint64_t>(session_) && first != 0 ? std::string("S") : std::to_string(first);
        add("post " + std::to_string(code) + " " + firstText + " " + std::to_string(static_cast<int64_t>(second)));
        return true;
    }
    // Stores the object before logging the entry, so a test that has seen "object 102" will find
    // the object in the map. The lock sits in its own block because add() takes the same
    // non-recursive mutex and would otherwise deadlock. A second object with the same code
    // replaces the first.
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            objects_[code] = object;
        }
        add("object " + std::to_string(code));
        return true;
    }
    // The last number is the count of items in the picture packet, so table rows match only the
    // part up to the kind.
    void handleImage(uint64_t id, const TNVPacket& picture, int kind) override
    {
        add("image " + std::to_string(id) + " " + std::to_string(kind) + " " + std::to_string(picture.items().size()));
    }
    // The %g format drops trailing zeros: 1.5, -2.0 and 3.25 are logged as "1.5 -2 3.25", which is
    // the form the table expects.
    void handlePtzPosition(uint64_t id, int deviceId, const PtzPosition* p) override
    {
        add("ptz " + std::to_string(id) + " " + std::to_string(deviceId) + " " +
            kova::format("%g %g %g", p->pan, p->tilt, p->zoom));
    }
    void handleDeviceSettings(uint64_t id, int deviceId, vms_common::kova_core::TDeviceSettings* settings) override
    {
        add("device " + std::to_string(id) + " " + std::to_string(deviceId) + " " + settings->CameraName->getText());
    }
    void handleProcessSettings(uint64_t id, int deviceId, vms_common::kova_core::TProcessSettings*) override
    {
        add("process " + std::to_string(id) + " " + std::to_string(deviceId));
    }
    void handleServerConnectionReady(uint64_t id) override { add("ready " + std::to_string(id)); }
    void handleServerConnectionChange(uint64_t id, bool up) override
    {
        add("connection " + std::to_string(id) + " " + (up ? "up" : "down"));
    }
    // For the packet of videoTag() the entry is "tag 4242 77 3 comment|second|5|10:00|11:00|12:00
    // title=second". The times stand in the order start, event, end, which is not the order they
    // have in the packet. Tests match the beginning and then search the returned entry for the
    // rest.
    void handleVideoTag(uint64_t id, vms_common::kova_storage::VideoTag& tag, int value) override
    {
        add("tag " + std::to_string(id) + " " + std::to_string(tag.id) + " " + std::to_string(value) + " " +
            tag.comment + "|" + tag.secondText + "|" + std::to_string(tag.deviceId) + "|" +
            tag.startTime.format("hh:nn") + "|" + tag.eventTime.format("hh:nn") + "|" + tag.endTime.format("hh:nn") +
            " title=" + tag.title);
    }
    void handleVideoTagProgress(uint64_t id, int progress) override
    {
        add("tagProgress " + std::to_string(id) + " " + std::to_string(progress));
    }
    void handleVideoTagReleased(uint64_t id, uint64_t tagId) override
    {
        add("tagReleased " + std::to_string(id) + " " + std::to_string(tagId));
    }

    // Appends under the lock and notifies after releasing it, so a woken waiter can take the mutex
    // at once. It must not be called with mutex_ already held.
    void add(const std::string& entry)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            log_.push_back(entry);
        }
        changed_.notify_all();
    }
    // Waits for an entry that begins with the text; returns the entry or "".
    std::string waitFor(const std::string& prefix, std::chrono::milliseconds timeout = 5s)
    {
        // The match is on the beginning of an entry, so "post 3" would also accept "post 33 S 5";
        // callers add a trailing space where that matters. Entries are not consumed: a second wait
        // for the same text returns the same, earliest entry until clear() is called.
        std::unique_lock<std::mutex> lock(mutex_);
        std::string found;
        // The condition is tested before sleeping, so an entry logged before the call is found
        // immediately, and it is tested again after each wake-up. On timeout found is still empty
        // and the caller gets "".
        changed_.wait_for(lock, timeout, [&] {
            for (const std::string& entry : log_) {
                if (entry.compare(0, prefix.size(), prefix) == 0) {
                    found = entry;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Counts what is in the log at this moment and does not wait. To show that something was not
    // logged, a test first waits for the entry of a packet pushed later and then expects a count
    // of zero.
    size_t count(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const std::string& entry : log_) {
            n += entry.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return n;
    }
    // The cast from void is unchecked, so T has to be the type the session posted under this code.
    // A code that was never posted gives a null pointer, because the map lookup creates an empty
    // entry; callers assert on the pointer before using it.
    template <typename T>
    std::shared_ptr<T> object(int code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::static_pointer_cast<T>(objects_[code]);
    }
    // Empties the log but keeps the stored objects, so object() can still return one that was
    // posted before the call.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.clear();
    }

private:
    // Compared with posted arguments and never dereferenced.
    const TKovaServer* session_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> log_;
    std::map<int, std::shared_ptr<void>> objects_;
};

// A logged-in session whose server has sent its settings (id 4242, its own management server) and,
// when asked, its device list.
class LinkFixture {
public:
    // Brings the session to a known state and then wipes the log, so a test sees just the entries
    // that follow its own packets. Failures are collected in ok, since gtest's fatal assertions
    // cannot be used in a constructor; each test asserts ok first.
    explicit LinkFixture(bool withDevices)
    {
        link.state.managementAddress = "127.0.0.1";
        // Device 5 is the one the device updates and images refer to, and device 6 is the one in
        // the process settings replies.
        link.state.cameras = {{5, "Gate", "10.0.0.5", false}, {6, "Yard", "10.0.0.6", true}};
        link.answerStartupRequests();
        session = makeLinkSession(server);
        events.setSession(session.get());
        // The session owns this adapter, but the adapter keeps a plain pointer to fanOut, so
        // fanOut has to live longer than the session. Handlers behind it receive the server's id,
        // which is why their entries show 4242 where posts show "S".
        session->AddMessageHandler(
            std::make_unique<vms_common::kova_core_client::ServerPtr2IdMessageHandler>(fanOut.get()));
        subscription = fanOut->subscribe(handlerShare);
        // The callbacks are installed before the login, so nothing the server sends during startup
        // finds them unset. They capture this and write into events, which therefore has to
        // outlive the session.
        session->Callbacks().onStateChanged = [this](TKovaServer*, int kind) {
            events.add("state " + std::to_string(kind));
        };
        session->Callbacks().onSignal = [this](std::unique_ptr<vms_common::kova_core_client::SignalViewer> signal) {
            events.add("signal " + signal->text + " " + signal->getValue());
        };
        session->Callbacks().onEventText = [this](uint64_t id, int32_t value, const std::string& text) {
            events.add("event " + std::to_string(id) + " " + std::to_string(value) + " " + text);
        };
        session->Callbacks().onServerText = [this](const std::string& text) { events.add("servertext " + text); };
        session->Callbacks().onClientHandlerReady = [this](TKovaServer* ready) {
            events.add(std::string("clientready ") + (ready->IsAdministrable() ? "administrable" : "pending"));
        };
        // Subscriptions come on top of the normal handling: an export size (40010010) logs both
        // "post 14" and "subscription 40010010". For 40110073, 40110170 and 40040009 the
        // subscription entry is the one the table checks. The command is captured by value because
        // the loop variable is gone when the packet arrives, and %08X fixes the spelling to eight
        // upper-case digits.
        for (uint32_t command : {0x40110073u, 0x40110170u, 0x40110136u, 0x40040009u, 0x40010010u, 0x401C0005u}) {
            session->Dispatch().Subscribe(
                command, [this, command](const TNVPacket&) { events.add(kova::format("subscription %08X", command)); });
        }
        // From here on the results are chained with &&, so after a failed step the later waits are
        // skipped instead of each running into its five-second timeout.
        ok = loginLinkSession(*session);
        // The stream connection registers after the login; pictures pushed before would find none.
        ok = ok && server.waitForPacket(0x20020001, 5s).has_value();
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ok = ok && !events.waitFor("post 24").empty();
        if (withDevices) {
            session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
            // The trailing space keeps "post 33" and its like from passing for the device list
            // post.
            ok = ok && !events.waitFor("post 3 ").empty();
        }
        // Startup has already logged entries such as "post 24 S 0" and, with devices, "post 3 S
        // 0". Left in place they would satisfy the table rows and waits for the same text before
        // the pushed packet was handled.
        events.clear();
    }
    // The connection is stopped while all members still exist, because the callbacks,
    // subscriptions and handlers write into events.
    ~LinkFixture() { session->Connection().Stop(); }

    // Packets go out on the command connection unless told otherwise; pictures and the stream
    // notice need Channel::Stream.
    void push(std::vector<uint8_t> packet, Channel channel = Channel::Command)
    {
        server.push(channel, std::move(packet));
    }

    // The order of the members matters. The key file needs its folder, the link needs the server,
    // and destruction runs backwards: the session goes first, then the subscription and fanOut it
    // reports through, and events after the server and link.
    TempDir keyFolder;
    ScopedTestKeyFile keys{keyFolder};
    LinkEvents events;
    NvRecordingServer server{linkServerOptions()};
    Link link{server};
    std::unique_ptr<ClientServerMessageHandler> fanOut = std::make_unique<ClientServerMessageHandler>();
    // A shared pointer with an empty deleter, because events is a member of this object and must
    // not be deleted through it. It exists only to satisfy subscribe().
    std::shared_ptr<LinkEvents> handlerShare{&events, [](LinkEvents*) {}};
    std::unique_ptr<vms_common::kova_core_client::IServerMessageSubscription> subscription;
    std::unique_ptr<TKovaServer> session;
    bool ok = false;
};

std::vector<uint8_t> bytesOf(TNVPacket& packet)
{
    return NvRecordingServer::packetBytes(packet);
}

// ---- packets of the table

std::vector<uint8_t> only(uint32_t command)
{
    TNVPacket packet(command);
    return bytesOf(packet);
}

// The value travels as a four-byte item. That width matters: the export size is expected in eight
// bytes, and a test uses this helper to send one that is too short.
std::vector<uint8_t> withInt(uint32_t command, uint32_t id, int32_t value)
{
    TNVPacket packet(command);
    Link::addInt(packet, id, value);
    return bytesOf(packet);
}

std::vector<uint8_t> withText(uint32_t command, uint32_t id, const std::string& text)
{
    TNVPacket packet(command);
    Link::addText(packet, id, text);
    return bytesOf(packet);
}

// The number does not fit in 32 bits (the limit is 4294967295), so it needs the eight-byte item.
// The resulting post is "post 14 S 0" and does not carry the size.
std::vector<uint8_t> exportSize()
{
    TNVPacket packet(0x40010010);
    Link::addUInt64(packet, 0x40010012, 123456789012ull);
    return bytesOf(packet);
}

// Both ends of the range use the same field id, so only their order tells them apart: the first
// becomes the start (45000), the second the end (45001).
std::vector<uint8_t> exportRange()
{
    TNVPacket packet(0x40010011);
    Link::addDouble(packet, 0x40010002, 45000.0);
    Link::addDouble(packet, 0x40010002, 45001.0);
    return bytesOf(packet);
}

std::vector<uint8_t> imageNumbers()
{
    TNVPacket packet(0x40010031);
    Link::addInt(packet, 0x00110003, 5);
    Link::addInt(packet, 0x40010029, 1);
    return bytesOf(packet);
}

// Start and end again share one id and are told apart by order. The post for this reply, "post 42
// 0 0", names no session; the range itself is read back from the session's lists.
std::vector<uint8_t> recordingRange()
{
    TNVPacket packet(0x40010136);
    Link::addDouble(packet, 0x40010002, 45000.0);
    Link::addDouble(packet, 0x40010002, 45002.0);
    return bytesOf(packet);
}

// Two layouts are built here. Command 4001013C puts device 5 first and describes the setting as a
// name and value pair, and ends as "object 101". The other commands carry "MotionActive=1" with
// device 6 as the last item, and end as "process 4242 6".
std::vector<uint8_t> processSettings(uint32_t command)
{
    TNVPacket packet(command);
    if (command == 0x4001013C) {
        Link::addInt(packet, 0x00110003, 5);
        Link::addText(packet, kNVTextFieldId, "name=MotionActive;value=-1\n");
        Link::addInt(packet, 0x40110001, 1);
        return bytesOf(packet);
    }
    Link::addText(packet, kNVTextFieldId, "MotionActive=1");
    Link::addInt(packet, 0x40110001, 1);
    Link::addInt(packet, 0x00110003, 6);
    return bytesOf(packet);
}

std::vector<uint8_t> ioList()
{
    return Link::ioDeviceListReply({{1, "Module 1", "6050", "10.0.1.1", "Hall", true}});
}

// The four bytes are just the JPEG start and end markers, enough for a picture field without real
// image data. The 450 is a rotation beyond a full turn, which the session brings down to 450 - 360
// = 90; the ID image test checks that result.
std::vector<uint8_t> imageObject()
{
    TNVPacket packet(0x4001028C);
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    packet.addField(0x00090001, jpeg, 4, vms_common::network::NVKind::Field);
    Link::addInt(packet, 0x40010037, 450);
    return bytesOf(packet);
}

// Carries the same minimal picture as the image object but no rotation, and is announced by a post
// ("post 30 S 0") instead of an object.
std::vector<uint8_t> mapImage()
{
    TNVPacket packet(0x40010290);
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    packet.addField(0x00090001, jpeg, 4, vms_common::network::NVKind::Field);
    return bytesOf(packet);
}

std::vector<uint8_t> ftpSettings()
{
    return withText(0x4001029F, kNVTextFieldId, "[FTP]\r\nFTPActive=1\r\nFTPHost=ftp.example\r\n");
}

// The text is produced by the settings class itself, so the packet follows its format without the
// test spelling it out. The device id appears twice, as an item and inside the text. One such
// packet leads to both "device 4242 5 Gate updated" and "object 98".
std::vector<uint8_t> deviceUpdate()
{
    vms_common::kova_core::TDeviceSettings camera;
    camera.id->setValue(5);
    camera.CameraName->setText("Gate updated");
    TNVPacket packet(0x400102A2);
    Link::addInt(packet, 0x00110003, 5);
    Link::addCounted(packet, camera.toColonList());
    return bytesOf(packet);
}

std::vector<uint8_t> textObject()
{
    TNVPacket packet(0x400102B4);
    Link::addCounted(packet, "first");
    Link::addCounted(packet, "last");
    return bytesOf(packet);
}

// The 77 is the tag's id, 5 its device and the closing 3 the value handed to the handler beside
// the tag. The text "second" fills both secondText and title.
std::vector<uint8_t> videoTag()
{
    TNVPacket packet(0x400102BF);
    Link::addUInt64(packet, 0x40030183, 77);
    Link::addText(packet, kNVTextFieldId, "comment");
    Link::addText(packet, 0x4011000F, "second");
    Link::addInt(packet, 0x40110151, 5);
    // First, third, then second time: 10:00, 12:00, 11:00 (UTC day fractions).
    Link::addDouble(packet, 0x00110004, 45000.0 + 10.0 / 24);
    // The three times share one field id and are assigned by position, so swapping this line with
    // the next would swap event and end time in the logged entry.
    Link::addDouble(packet, 0x00110004, 45000.0 + 12.0 / 24);
    Link::addDouble(packet, 0x00110004, 45000.0 + 11.0 / 24);
    Link::addInt(packet, 0x00110005, 3);
    return bytesOf(packet);
}

// An id of 2^40 = 1099511627776 lies above 32 bits, so cutting it to an int anywhere on the way
// would log 0 instead.
std::vector<uint8_t> tagReleased()
{
    TNVPacket packet(0x400102DF);
    Link::addUInt64(packet, 0x40030183, 1ull << 40);
    return bytesOf(packet);
}

std::vector<uint8_t> eventText()
{
    TNVPacket packet(0x400102C6);
    Link::addInt(packet, 0x40110151, 9);
    Link::addText(packet, kNVTextFieldId, "door open");
    return bytesOf(packet);
}

// The leading 3 does not show up in the log: the expected entry is "post 34 S 0".
std::vector<uint8_t> serverImage()
{
    TNVPacket packet(0x400102CC);
    Link::addInt(packet, 0x00110003, 3);
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    packet.addField(0x00090001, jpeg, 4, vms_common::network::NVKind::Field);
    return bytesOf(packet);
}

// Holds the host and deliberately no port, so the stored options must fall back to the default
// 5432.
std::vector<uint8_t> databaseOptions()
{
    TNVPacket packet(0x400302DA);
    Link::addText(packet, kNVTextFieldId, "db.example");
    return bytesOf(packet);
}

std::vector<uint8_t> databaseStatus()
{
    TNVPacket packet(0x400302DC);
    Link::addByte(packet, 0x40110002, 1);
    return bytesOf(packet);
}

// The packet starts with command 0 and is filled by the response's own writeTo, so the layout
// under test is the one that class defines.
std::vector<uint8_t> serverResponse()
{
    vms_common::kova_core::ServerResponse response;
    response.firstId = 4;
    response.secondId = 9;
    response.firstText = "done";
    TNVPacket packet(0);
    response.writeTo(packet);
    return bytesOf(packet);
}

// The names are kept by the session as one text, "desk-1;desk-2", without being split. The reply
// has an effect only while the server counts as the management server.
std::vector<uint8_t> clientConnections()
{
    TNVPacket packet(0x400E0004);
    Link::addUInt64(packet, 0x40110012, 4242);
    Link::addText(packet, 0x4011000F, "desk-1;desk-2");
    return bytesOf(packet);
}

// Eight items, read by position since several ids repeat: an id, the device, the name, two times,
// a second id, the announced length and the block. The length says 3 while the block has 4 bytes,
// so the resulting data must be 3 bytes long.
std::vector<uint8_t> timeline()
{
    TNVPacket packet(0x40110156);
    Link::addUInt64(packet, 0x40110012, 4242);
    Link::addInt(packet, 0x40110005, 5);
    Link::addText(packet, kNVTextFieldId, "day");
    Link::addDouble(packet, 0x40110004, 45000.0);
    Link::addDouble(packet, 0x40110004, 45001.0);
    Link::addUInt64(packet, 0x40110012, 7);
    Link::addInt(packet, 0x40110005, 3);
    const uint8_t block[] = {1, 2, 3, 4};
    packet.addField(0x40110008, block, 4, vms_common::network::NVKind::Field);
    return bytesOf(packet);
}

// The three values are sent as raw four-byte floats. They are all exactly representable in binary,
// so the logged text has no rounding in it.
std::vector<uint8_t> ptzPosition()
{
    TNVPacket packet(0x4011015A);
    Link::addInt(packet, 0x00110003, 5);
    const float pan = 1.5F;
    const float tilt = -2.0F;
    const float zoom = 3.25F;
    packet.addField(0x400D000F, &pan, 4, vms_common::network::NVKind::Field);
    packet.addField(0x400D0010, &tilt, 4, vms_common::network::NVKind::Field);
    packet.addField(0x400D0011, &zoom, 4, vms_common::network::NVKind::Field);
    return bytesOf(packet);
}

// Only the value 12 and the code 3 come from the packet. The server id and the description
// "Recorder One" in the stored message are added by the session from what it knows of the server.
std::vector<uint8_t> serverMessage()
{
    TNVPacket packet(0x4011015E);
    Link::addInt(packet, 0x4011000B, 12);
    Link::addInt(packet, 0x40110005, 3);
    return bytesOf(packet);
}

// The announced length of 2 matches the two bytes of the body "{}", so both have to change
// together.
std::vector<uint8_t> httpReply()
{
    TNVPacket packet(0x401C0005);
    Link::addText(packet, 0x401C0002, "PUT /server/status/counter KOVA/1.0\r\nContent-Length: 2");
    Link::addCounted(packet, "{}");
    return bytesOf(packet);
}

// The command is a parameter because the same signal has to arrive under several commands: the
// server number 40110065, type one (10990001), and 40040070.
std::vector<uint8_t> signalMessage(uint32_t command)
{
    vms_common::kova_core::TSignal signal("GenericEvent");
    signal.setValue("from server");
    TNVPacket packet(0);
    signal.writeTo(packet, command);
    return bytesOf(packet);
}

// One line of the table. The packet is a function, so it is built when the test runs and not while
// gtest registers the table at startup. The name becomes part of the test's name and has to be
// unique and made of letters and digits.
struct Row {
    const char* name;
    std::function<std::vector<uint8_t>()> packet;
    const char* expected;  // the first entry that must appear
    // Set for replies about a device, so that the session already holds devices 5 and 6 when the
    // packet arrives.
    bool devices = false;
    Channel channel = Channel::Command;
};

// gtest finds this function through the type's namespace and uses it to describe a row; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class ReceivedCommand_peer : public ::testing::TestWithParam<Row> {};

// Builds a fresh server, session and log for each row, so no row can see another's entries. A
// missing entry shows up as an empty string after the five-second wait.
TEST_P(ReceivedCommand_peer, ReachesItsPostObjectOrCallback)
{
    const Row& row = GetParam();
    LinkFixture fixture(row.devices);
    ASSERT_TRUE(fixture.ok);
    fixture.push(row.packet(), row.channel);
    EXPECT_NE(fixture.events.waitFor(row.expected), "") << row.name << ": no \"" << row.expected << "\"";
}

// "S" stands for the session's address and 4242 for the server's id. A reply with several effects
// has several rows, one per effect. In PtzPositionText the tilt "x" is not a number and is
// expected as 0, giving "ptz 4242 6 0.5 0 2". The kind after 4242 is 1 for the live picture and 2
// for the recorded one.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceivedCommand_peer,
    ::testing::Values(
        Row{"Calendar", &Link::calendarReply, "post 7 S 0"},
        Row{"ActiveProfile", [] { return Link::activeProfileReply(3); }, "post 12 S 3"},
        Row{"ExportDataSize", &exportSize, "post 14 S 0"},
        Row{"ExportDataSizeSubscription", &exportSize, "subscription 40010010"},
        Row{"ExportRange", &exportRange, "post 16 S 0"},
        Row{"ServerSettings", [] { return Link::serverSettingsReply(Link::State()); }, "post 24 S 0"},
        Row{"DeviceImageNumbers", &imageNumbers, "post 33 S 5"},
        Row{"ServerFlag", [] { return withInt(0x4001003B, 0x40110002, 1); }, "post 37 S 0"},
        Row{"ServerValue", [] { return withInt(0x400100C9, 0x40110005, 8); }, "post 25 4242 8"},
        Row{"DeviceList", [] { return Link::deviceListReply(Link::makeCameras(2)); }, "post 3 S 0"},
        Row{"DeviceListHandlers", [] { return Link::deviceListReply(Link::makeCameras(2)); },
            "device 4242 2 Camera 0002"},
        Row{"RecordingRange", &recordingRange, "post 42 0 0"},
        Row{"ProfileList",
            [] {
                return Link::profileListReply({{1, "Default Profile", true}});
            },
            "post 4 S 0"},
        Row{"ProcessSettings", [] { return processSettings(0x4001013A); }, "process 4242 6", true},
        Row{"ProcessSettingsDisplay", [] { return processSettings(0x4001013C); }, "object 101", true},
        Row{"IoDeviceList", &ioList, "post 41 S 0"},
        Row{"ProcessSettingsCombined", [] { return processSettings(0x4001013F); }, "process 4242 6", true},
        Row{"ImageObject", &imageObject, "object 103"}, Row{"MapImage", &mapImage, "post 30 S 0"},
        Row{"FtpSettings", &ftpSettings, "post 36 S 0"},
        Row{"DeviceUpdate", &deviceUpdate, "device 4242 5 Gate updated", true},
        Row{"DeviceUpdateObject", &deviceUpdate, "object 98", true},
        Row{"ClientHandlerReady", [] { return only(0x400102AD); }, "ready 4242"},
        Row{"ClientHandlerReadyCallback", [] { return only(0x400102AD); }, "clientready administrable"},
        Row{"TextObject", &textObject, "object 124"}, Row{"VideoTag", &videoTag, "tag 4242 77 3 comment|second|5|"},
        Row{"VideoTagProgress", [] { return withInt(0x400102C0, 0x40110005, 40); }, "tagProgress 4242 40"},
        Row{"IntercomList",
            [] {
                return Link::intercomListReply({1, 2});
            },
            "post 66 S 0"},
        Row{"EventText", &eventText, "event 4242 9 door open"}, Row{"ServerImage", &serverImage, "post 34 S 0"},
        Row{"VideoTagReleased", &tagReleased, "tagReleased 4242 1099511627776"},
        Row{"DatabaseOptions", &databaseOptions, "state 29"},
        Row{"DatabaseNotification", [] { return withInt(0x400302DB, 0x40110005, 2); }, "state 31"},
        Row{"DatabaseStatus", &databaseStatus, "state 30"},
        Row{"Notice", [] { return only(0x40040008); }, "post 80 0 0"},
        Row{"ServerResponse", &serverResponse, "object 113"},
        Row{"GroupFourRangeToSubscription", [] { return only(0x40040009); }, "subscription 40040009"},
        Row{"ClientConnections", &clientConnections, "state 22"},
        Row{"SubscriptionOnly73", [] { return only(0x40110073); }, "subscription 40110073"},
        Row{"SubscriptionOnly170", [] { return only(0x40110170); }, "subscription 40110170"},
        Row{"SystemStatus", [] { return withText(0x40110132, kNVTextFieldId, "<systemstatus/>"); }, "post 62 S 0"},
        Row{"ServerTexts", [] { return withText(0x40110136, 0x4011000F, "hello"); }, "servertext hello"},
        Row{"ServerTextsSubscription", [] { return withText(0x40110136, 0x4011000F, "x"); }, "subscription 40110136"},
        Row{"Timeline", &timeline, "object 102"}, Row{"PtzPosition", &ptzPosition, "ptz 4242 5 1.5 -2 3.25"},
        Row{"ServerMessage", &serverMessage, "post 81 S 0"},
        Row{"PtzPositionText", [] { return withText(0x4011017B, kNVTextFieldId, "id=6;pan=0.5;tilt=x;zoom=2"); },
            "ptz 4242 6 0.5 0 2"},
        Row{"HttpReply", &httpReply, "object 100"}, Row{"HttpReplySubscription", &httpReply, "subscription 401C0005"},
        Row{"SignalToServerNumber", [] { return signalMessage(0x40110065); }, "signal GenericEvent from server"},
        Row{"SignalOfTypeOne", [] { return signalMessage(0x10990001); }, "signal GenericEvent from server"},
        Row{"GroupFourOutsideRangeStillSignals", [] { return signalMessage(0x40040070); }, "signal GenericEvent"},
        Row{"LivePicture", [] { return Link::pictureMessage(0x400D012D, 100); }, "image 4242 1", false,
            Channel::Stream},
        Row{"RecordedPicture", [] { return Link::pictureMessage(0x40010137, 100); }, "image 4242 2", false,
            Channel::Stream},
        Row{"StreamNotice", [] { return only(0x400200E0); }, "state 28", false, Channel::Stream}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// ---- what the replies leave in the session

TEST(ReceivedReplies_peer, RepliesFillTheSessionsRecords)
{
    LinkFixture fixture(true);
    ASSERT_TRUE(fixture.ok);
    TKovaServer& session = *fixture.session;
    fixture.push(exportRange());
    fixture.push(recordingRange());
    fixture.push(clientConnections());
    fixture.push(withText(0x400200CF, kNVTextFieldId, "a,b"));
    // A second text list must replace the first and not extend it: afterwards the lines are c, d,
    // e.
    fixture.push(withText(0x400200CF, kNVTextFieldId, "c,d,e"));
    fixture.push(databaseOptions());
    fixture.push(serverMessage());
    fixture.push(ftpSettings());
    fixture.push(timeline());
    fixture.push([] {
        TNVPacket packet(0x40040011);
        Link::addText(packet, kNVTextFieldId, "chunked_clip");
        return bytesOf(packet);
    }());
    // Pushed last on the same connection as the others, so its "post 37" shows that the replies
    // before it have been handled and the records can be read.
    fixture.push(withInt(0x4001003B, 0x40110002, 7));
    ASSERT_NE(fixture.events.waitFor("post 37"), "");

    EXPECT_DOUBLE_EQ(session.GetExportRangeStart().value(), 45000.0);
    EXPECT_DOUBLE_EQ(session.GetExportRangeEnd().value(), 45001.0);
    const auto range = session.Lists().GetRecordingRange();
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->second.value(), 45002.0);
    EXPECT_EQ(session.Lists().GetClientConnectionsText(), "desk-1;desk-2");
    EXPECT_EQ(session.Lists().GetTextItems().lines, (std::vector<std::string>{"c", "d", "e"}));
    const auto options = session.Lists().GetDatabaseOptions();
    EXPECT_EQ(options.host, "db.example");
    EXPECT_EQ(options.port, 5432);  // the reply lacks the port: the default, not an earlier value
    const auto message = session.Lists().GetServerMessage();
    // Both this id and the description below come from the session, as the packet has neither.
    EXPECT_EQ(message.serverId, 4242u);
    EXPECT_EQ(message.description, "Recorder One");
    EXPECT_EQ(message.value, 12);
    EXPECT_EQ(message.code, 3);
    // The settings are shared with the session, so they are read under their lock. The checks in
    // between are EXPECTs on purpose: an ASSERT would leave the test with the lock still held.
    session.Lists().ftpSettings->lockRead();
    EXPECT_TRUE(session.Lists().ftpSettings->active);
    EXPECT_EQ(session.Lists().ftpSettings->host, "ftp.example");
    session.Lists().ftpSettings->unlockRead();
    EXPECT_TRUE(session.Lists().serverFeatures.contains("chunked_clip"));
    // The flag keeps the number it was sent, 7, and is not reduced to true or false.
    EXPECT_EQ(session.serverFlag.load(), 7);
    const auto data = fixture.events.object<vms_common::kova_core::TimelineData>(102);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->deviceId, 5);
    EXPECT_EQ(data->name, "day");
    EXPECT_EQ(data->data.size(), 3u);  // three of the block's four bytes were announced
}

// The answer to the ID image request is the stand-alone image: it reaches the person layouts with its person,
// while a device's stored image (0x40010028, which carries no person) stays with the device image handlers.
TEST(ReceivedReplies_peer, AnIdImageReachesTheUiWithItsPersonAndADeviceImageDoesNot)
{
    LinkFixture fixture(true);
    ASSERT_TRUE(fixture.ok);
    // The end marker FF D9 is followed by one more byte, so the size and content checks below also
    // show that the picture is passed on whole, all eight bytes, and not cut at the marker.
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x01, 0xFF, 0xD9, 0x00};
    // The device image goes first, so it has been handled by the time the stand-alone image's
    // effects are complete. It differs by its device number 5 and by lacking the person fields
    // 40010037 and 40010038.
    TNVPacket device(0x40010028);
    Link::addInt(device, 0x40010029, 1);
    device.addField(0x00090001, jpeg, 8, vms_common::network::NVKind::Field);
    Link::addInt(device, 0x00110003, 5);
    Link::addInt(device, 0x40010258, 17);
    fixture.push(bytesOf(device));
    TNVPacket reference(0x4001028C);
    reference.addField(0x00090001, jpeg, 8, vms_common::network::NVKind::Field);
    Link::addInt(reference, 0x40010037, 450);
    Link::addInt(reference, 0x40010038, 2);
    Link::addInt(reference, 0x40010258, 17);
    fixture.push(bytesOf(reference));
    ASSERT_NE(fixture.events.waitFor("object 103"), "");
    EXPECT_EQ(fixture.events.count("object 103"), 1u) << "the device image went to the person layouts";
    EXPECT_NE(fixture.events.waitFor("post 31 S 5"), "") << "the device's image list changed";
    const auto image = fixture.events.object<vms_common::kova_core::TDatabaseImage>(103);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->secondNumber, 17);
    EXPECT_EQ(image->numberA, 2);
    EXPECT_EQ(image->rotation, 90);
    ASSERT_EQ(image->jpegData().size(), 8u);
    EXPECT_EQ(std::memcmp(image->jpegData().memory(), jpeg, 8), 0);
}

TEST(ReceivedReplies_peer, ClientConnectionsAreIgnoredWhenNotTheManagementServer)
{
    LinkFixture fixture(false);
    ASSERT_TRUE(fixture.ok);
    fixture.link.state.managementAddress = "10.9.9.9";
    fixture.link.pushServerSettings();
    ASSERT_NE(fixture.events.waitFor("post 24"), "");
    EXPECT_FALSE(fixture.session->isMaster.load());
    fixture.push(clientConnections());
    // An ignored reply logs nothing one could wait for. This notice follows it on the same
    // connection, so once "post 80" is there, the reply before it has been dealt with and the zero
    // count means something.
    fixture.push(only(0x40040008));
    ASSERT_NE(fixture.events.waitFor("post 80"), "");
    EXPECT_EQ(fixture.events.count("state 22"), 0u);
    EXPECT_EQ(fixture.session->Lists().GetClientConnectionsText(), "");
}

TEST(ReceivedReplies_peer, EncipheredDeviceUpdateThatDoesNotDecipherChangesNothing)
{
    LinkFixture fixture(true);
    ASSERT_TRUE(fixture.ok);
    // Enciphered with the local key set, whereas the session deciphers device updates with the
    // site key set, so this text cannot be read and the update has to be dropped.
    const std::optional<std::string> local = crypto::encrypt("x:Not a camera", crypto::KeySet::local);
    ASSERT_TRUE(local);
    TNVPacket forged(0x400102A2);
    Link::addInt(forged, 0x00110003, 5);
    Link::addCounted(forged, *local);
    fixture.push(bytesOf(forged));
    vms_common::kova_core::TDeviceSettings camera;
    camera.id->setValue(5);
    camera.CameraName->setText("Gate enciphered");
    // The same kind of update with the site key set is accepted. Sent second, it also marks the
    // point at which the unreadable one has been passed over.
    const std::optional<std::string> site = crypto::encrypt(camera.toColonList(), crypto::KeySet::site);
    ASSERT_TRUE(site);
    TNVPacket update(0x400102A2);
    Link::addInt(update, 0x00110003, 5);
    Link::addCounted(update, *site);
    fixture.push(bytesOf(update));
    ASSERT_NE(fixture.events.waitFor("device 4242 5 Gate enciphered"), "");
    EXPECT_EQ(fixture.events.count("device 4242 5"), 1u);  // the forged update reached nobody
    EXPECT_EQ(fixture.session->Lists().GetDeviceName(5), "Gate enciphered");
}

TEST(ReceivedReplies_peer, ShortAndOversizedRepliesAreIgnored)
{
    LinkFixture fixture(false);
    ASSERT_TRUE(fixture.ok);
    // A timeline reply with seven items, an export size of 4 bytes, a calendar and a flag without items.
    TNVPacket shortTimeline(0x40110156);
    // A complete timeline reply has eight items; one less must be dropped without posting an
    // object.
    for (int i = 0; i < 7; ++i) {
        Link::addInt(shortTimeline, 0x40110005, 1);
    }
    fixture.push(bytesOf(shortTimeline));
    // The export size is expected as an eight-byte item, and this one has four bytes.
    fixture.push(withInt(0x40010010, 0x40010012, 5));
    fixture.push(only(0x4001000E));
    fixture.push(only(0x4001003B));
    // A timeline block claiming 4 GiB in a four-byte item.
    TNVPacket huge(0x40110156);
    Link::addUInt64(huge, 0x40110012, 1);
    Link::addInt(huge, 0x40110005, 1);
    Link::addText(huge, kNVTextFieldId, "d");
    // Fills the places of the two times and the second id. All three are eight bytes wide, so the
    // reply gets past the item checks and reaches the length.
    for (int i = 0; i < 3; ++i) {
        Link::addUInt64(huge, 0x40110012, 1);
    }
    // Read as unsigned, -1 is 4294967295, while the block in the next item has four bytes. The
    // length must be limited to what the item holds, so the data ends up four bytes long.
    Link::addInt(huge, 0x40110005, -1);
    Link::addInt(huge, 0x40110008, 0x01020304);
    fixture.push(bytesOf(huge));
    fixture.push(only(0x40040008));
    ASSERT_NE(fixture.events.waitFor("post 80"), "");
    // The single object comes from the reply with the oversized length; the one with seven items
    // produced none.
    EXPECT_EQ(fixture.events.count("object 102"), 1u);
    EXPECT_EQ(fixture.events.object<vms_common::kova_core::TimelineData>(102)->data.size(), 4u);
    EXPECT_EQ(fixture.events.count("post 14"), 0u);
    EXPECT_EQ(fixture.events.count("post 7 "), 0u);
    EXPECT_EQ(fixture.events.count("post 37"), 0u);
}

TEST(ReceivedReplies_peer, VideoTagTimesFillFirstThirdThenSecond)
{
    LinkFixture fixture(false);
    ASSERT_TRUE(fixture.ok);
    fixture.push(videoTag());
    // Waits on the short beginning and gets the whole entry back, so the times can be searched for
    // in it.
    const std::string entry = fixture.events.waitFor("tag 4242 77");
    // start 10:00, event (second) 11:00, end (third) 12:00
    EXPECT_NE(entry.find("|10:00|11:00|12:00"), std::string::npos) << entry;
}

TEST(ReceivedReplies_peer, VideoTagTitleIsItsTextField)
{
    // The video-tag list shows the title: a tag from a server must not arrive without one.
    LinkFixture fixture(false);
    ASSERT_TRUE(fixture.ok);
    fixture.push(videoTag());
    const std::string entry = fixture.events.waitFor("tag 4242 77");
    EXPECT_NE(entry.find(" title=second"), std::string::npos) << entry;
}

TEST(ReceivedReplies, DatabaseRepliesPostWithoutStateCallback)
{
    // Works without a server or a login: the packets are handed straight to the dispatcher on this
    // thread, so the counts can be checked right away without waiting. The log is declared before
    // the session and so outlives it.
    LinkEvents events;
    TKovaServer session;
    events.setSession(&session);
    for (const auto& bytes : {databaseOptions(), withInt(0x400302DB, 0x40110005, 2), databaseStatus()}) {
        // Rebuilds each packet from its bytes through a stream, so the dispatcher gets one that
        // was read and not the object that was assembled.
        TNVPacket packet{vms_common::network::makeOwnedNVStream()};
        auto stream = vms_common::network::makeOwnedNVStream();
        stream->write(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_TRUE(packet.setStream(std::move(stream)));
        session.Dispatch().DispatchPacket(packet);
    }
    // No state callback is set on this session, and the posts must still go out, once per reply
    // and with the session as first argument.
    EXPECT_EQ(events.count("post 92 S"), 1u);
    EXPECT_EQ(events.count("post 94 S"), 1u);
    EXPECT_EQ(events.count("post 93 S"), 1u);
    EXPECT_TRUE(session.Lists().GetDatabaseStatus());
    EXPECT_EQ(session.Lists().GetDatabaseNotification().code, 2);
}

}  // namespace
