// The recording server's side of the link, on top of the NVPacket stand-in: the replies to the client's
// start-up requests built from the fixtures in tests/data/client/, and the packets a server pushes on its
// own (lists, settings, images, notifications, pictures).
//
//   NvRecordingServer server(options);
//   RecordingServerLink link(server);
//   link.state.version = "2.0";
//   link.state.cameras = RecordingServerLink::makeCameras(1000);
//   link.answerStartupRequests();                       // every start-up request gets its reply
//   ... the client connects and asks ...
//   link.state.cameras.pop_back();
//   link.pushDeviceList();                              // the server reports a change by itself
//
// The packets are built field by field here, from the commands and fields the link defines, never
// through the client's own records, so that a fault cannot hide on both sides.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingServerLink {
public:
    struct Camera {
        int32_t id = 0;
        std::string name;
        std::string address;
        bool vca = false;
        // Further "key=value" lines of the camera's settings (each ending in "\n"), after the fixture's; a
        // line whose key the fixture has takes the fixture line's place instead.
        std::string extraSettings;
    };

    struct IoModule {
        int32_t id = 0;
        std::string name;
        std::string type;
        std::string address;
        std::string location;
        bool polling = true;
    };

    struct Profile {
        int32_t id = 0;
        std::string name;
        bool active = false;
        // 0x00BBGGRR; red unless given.
        int32_t color = 255;
    };

    struct State {
        std::string version = "2.0";
        std::string uniqueId = "4242";
        std::string description = "Recorder One";
        std::string managementAddress = "10.1.1.1";
        // Seconds, "VideoTagStartOffset".
        std::string videoTagStartOffset = "5";
        std::vector<Camera> cameras;
        std::vector<IoModule> ioModules;
        std::vector<int32_t> intercoms;
        std::vector<Profile> profiles;
        int32_t activeProfile = 1;
        // Further fields of the settings reply (field id, text), after the fixture's.
        std::vector<std::pair<uint32_t, std::string>> extraSettings;
    };

    explicit RecordingServerLink(NvRecordingServer& server) : server_(server) {}

    // Scripts a reply for each of the eight start-up requests from the current state. Call it again after
    // changing the state.
    void answerStartupRequests();
    // Pushes a list to every command connection, as a server reports changes.
    void pushDeviceList();
    void pushServerSettings();
    void push(std::vector<uint8_t> packet);

    State state;

    // ---- packets
    // Cameras 1..count named "Camera <n>" at 10.0.<n / 250>.<n % 250 + 1>, in descending name order so
    // that the server's order and the name order differ.
    static std::vector<Camera> makeCameras(int count);
    static std::string fixture(const std::string& name);
    static std::string deviceText(const Camera& camera);
    static std::vector<uint8_t> deviceListReply(const std::vector<Camera>& cameras);
    static std::vector<uint8_t> serverSettingsReply(const State& state);
    static std::vector<uint8_t> ioDeviceListReply(const std::vector<IoModule>& modules);
    static std::vector<uint8_t> intercomListReply(const std::vector<int32_t>& ids);
    static std::vector<uint8_t> profileListReply(const std::vector<Profile>& profiles);
    static std::vector<uint8_t> calendarReply();
    static std::vector<uint8_t> activeProfileReply(int32_t id);
    // A picture message (0x400D012D live, 0x40010137 recorded) holding `size` bytes of picture data.
    static std::vector<uint8_t> pictureMessage(uint32_t command, size_t size);

    // Helpers for building further packets field by field.
    static void addText(vms_common::network::TNVPacket& packet, uint32_t id, const std::string& text);
    static void addCounted(vms_common::network::TNVPacket& packet, const std::string& text);
    static void addInt(vms_common::network::TNVPacket& packet, uint32_t id, int32_t value);
    static void addByte(vms_common::network::TNVPacket& packet, uint32_t id, uint8_t value);
    static void addDouble(vms_common::network::TNVPacket& packet, uint32_t id, double value);
    static void addUInt64(vms_common::network::TNVPacket& packet, uint32_t id, uint64_t value);

private:
    NvRecordingServer& server_;
};

}  // namespace vexor::test
