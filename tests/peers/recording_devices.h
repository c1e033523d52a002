// The device side of the recording-server stand-in: cameras kept as name/value records of its own, the
// device list (0x40010135) built from them, and the setup's device commands applied to them as a
// recording server does: add device 0x401100C9, update device 0x401100CA and delete device 0x401100CF,
// each followed by the whole list pushed again. The settings texts are deciphered with the site set of
// the key file in use (the test's own) and read line by line here, never through the client's records.
// Once `keepModules` is called it keeps the server's I/O modules too: the module list request 0x400300F8
// is answered with them, and the same commands of kind 3 (the module's "[IODevice]" ini text) add, change
// and delete them, each followed by the module list 0x4001013D. Without it a module command is only noted.
//
//   NvRecordingServer server(options);
//   RecordingDevices devices(server, {{2, {{"CameraName", "Gate"}, {"CameraAddress", "10.0.0.2"}}}});
//   ... the client logs in, asks for its device list, edits and applies camera 2 ...
//   ASSERT_TRUE(devices.waitForApplied(1, 10s));
//   devices.setting(2, "CameraName");            // what the server now stores
//
// Every public function may be called from any thread; the commands are applied on the server's thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

class RecordingDevices {
public:
    struct Device {
        int32_t id = 0;
        // In the order they were first set; "id" is written first by the list, from `id`.
        std::vector<std::pair<std::string, std::string>> settings;
    };

    // One device command as it arrived and what came of it.
    struct Command {
        uint32_t command = 0;
        int32_t deviceId = -1;  // 0x110003 (update, delete); the new id for an add
        int32_t kind = 0;  // 0x40110005
        std::optional<int32_t> copySource;  // 0x40110151 of an add
        std::string plainText;  // the deciphered settings text
        bool applied = false;
    };

    // Answers the server's device list request (0x400300C9) and the device commands from now on; the
    // server must outlive the stand-in.
    RecordingDevices(NvRecordingServer& server, std::vector<Device> devices);
    ~RecordingDevices();
    RecordingDevices(const RecordingDevices&) = delete;
    RecordingDevices& operator=(const RecordingDevices&) = delete;

    // From now on answers the module list request and applies the module commands to these modules.
    void keepModules(std::vector<RecordingServerLink::IoModule> modules);
    std::vector<RecordingServerLink::IoModule> modules() const;

    std::vector<Device> devices() const;
    std::optional<std::string> setting(int32_t deviceId, const std::string& name) const;
    std::vector<Command> commands() const;
    // Waits until `count` device commands were handled (applied or refused).
    bool waitForCommands(size_t count, std::chrono::milliseconds timeout) const;

    // The list reply of the devices: one "[Device]" ini text per device.
    static std::vector<uint8_t> listReply(const std::vector<Device>& devices);
    // The module list reply: every field of every module, so that no module takes another's value.
    static std::vector<uint8_t> moduleListReply(const std::vector<RecordingServerLink::IoModule>& modules);
    // The lines "name=N;value=V" of a settings text as (N, V); other lines are skipped.
    static std::vector<std::pair<std::string, std::string>> parseSettingsText(const std::string& text);

private:
    struct State;
    NvRecordingServer& server_;  // Not owned.
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
