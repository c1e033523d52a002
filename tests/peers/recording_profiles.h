// The profile side of the recording-server stand-in: the server's recording profiles kept as records of its
// own, the profile list (0x40010138) built from them, and the profiles page's commands applied as a
// recording server does: add 0x401100D0 (a name with its zero byte), rename 0x401100D1 (the id in
// 0x40010009, the name), delete 0x401100D2 and copy 0x401100D3 (the id, 4 bytes, in 0x110006), each
// followed by the whole list pushed again; activation 0x401100DA (the id in 0x40010009) makes a profile the
// active one and pushes the list; a device's settings 0x401100D4 (0x40110001 profile, 0x110003 device,
// 0x40110014 the text enciphered with the site set) are deciphered and kept per profile and device; a request
// for a device's settings in a profile 0x400300D6 (0x40010009 profile, 0x110003 device) is answered as a
// server answers it, with its display settings 0x4001013C (the device in 0x110003 first, the kept text in
// 0x110006, the profile in 0x40110001): the text kept for that profile and device, else the defaults given for
// the device; nothing for a profile the server does not hold or a device without either. The fields are read
// here from the wire, never through the client's records.
//
//   RecordingProfiles profiles(server, {{1, "Default Profile"}, {5, "Day"}});
//   ... the client adds "Night" ...
//   ASSERT_TRUE(profiles.waitForCommands(1, 10s));
//   profiles.profiles();                          // what the server now keeps
//
// Every public function may be called from any thread; the commands are applied on the server's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingProfiles {
public:
    struct Profile {
        int32_t id = 0;
        std::string name;
        bool active = false;
        // 0x00BBGGRR; red unless given. A copy or a new profile gets red.
        int32_t color = 255;
    };
    // One command as it arrived.
    struct Command {
        uint32_t command = 0;
        std::optional<int32_t> profileId;  // 0x40010009, or the 4-byte 0x110006 of delete and copy
        std::string name;  // the 0x110006 of add and rename, up to its zero byte
        bool nameEndsWithZero = false;
        std::optional<int32_t> deviceId;  // 0x110003 of 0x401100D4 and 0x400300D6
        std::string plainText;  // the deciphered text of 0x401100D4
    };

    RecordingProfiles(NvRecordingServer& server, std::vector<Profile> profiles);
    ~RecordingProfiles();
    RecordingProfiles(const RecordingProfiles&) = delete;
    RecordingProfiles& operator=(const RecordingProfiles&) = delete;

    std::vector<Profile> profiles() const;
    std::vector<Command> commands() const;
    // The settings text last stored for a profile and device.
    std::optional<std::string> settings(int32_t profileId, int32_t deviceId) const;
    // What the server holds for a profile and device before the client sends any (plain settings text).
    void setSettings(int32_t profileId, int32_t deviceId, std::string text);
    // What the server holds for the device in every profile it was given no settings for (plain text).
    void setDefaultSettings(int32_t deviceId, std::string text);
    bool waitForCommands(size_t count, std::chrono::milliseconds timeout) const;

    static std::vector<uint8_t> listReply(const std::vector<Profile>& profiles);
    // One record of a device's settings as a server pushes it (0x4001013A).
    static std::vector<uint8_t> settingsReply(int32_t profileId, int32_t deviceId, const std::string& text);
    // The answer to a request for a device's settings in a profile (0x4001013C).
    static std::vector<uint8_t> displayReply(int32_t profileId, int32_t deviceId, const std::string& text);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
