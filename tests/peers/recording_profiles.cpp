/*
 * Plays the server's side of profile handling: it keeps a list of profiles and their settings
 * texts, lets the client's commands change them and answers from the result. The handlers
 * registered by the constructor reach the shared state through a weak pointer and work on it under
 * its mutex. A command is unpacked into a record, applied and then logged; waitForCommands wakes
 * on the log, so a test that has waited sees the command's effect. The static reply builders take
 * no lock, which lets the handlers call them with the mutex held.
 */
#include "tests/peers/recording_profiles.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vexor::test {

using vms_common::network::TNVPacket;

struct RecordingProfiles::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Profile> profiles;  // Guarded by mutex.
    std::vector<Command> commands;  // Guarded by mutex.
    std::map<std::pair<int32_t, int32_t>, std::string> settings;  // Guarded by mutex.
    std::map<int32_t, std::string> defaults;  // Guarded by mutex.
};

namespace {

std::optional<int32_t> profilesIntField(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    // A field shorter than four bytes counts as missing, so the copy below cannot read past its
    // end; bytes after the fourth are ignored.
    if (item == nullptr || item->size < 4) {
        return std::nullopt;
    }
    int32_t value = 0;
    std::memcpy(&value, item->data, 4);
    return value;
}

}  // namespace

RecordingProfiles::RecordingProfiles(NvRecordingServer& server, std::vector<Profile> profiles)
    : state_(std::make_shared<State>())
{
    state_->profiles = std::move(profiles);
    // The destructor does not take the handlers off the server, so they hold the state weakly and
    // answer nothing once this object is gone.
    std::weak_ptr<State> weak = state_;
    server.respond(0x400300D5, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            answers.push_back({NvRecordingServer::Channel::Command, listReply(state->profiles)});
        }
        return answers;
    });
    // A device's settings in a profile, as the server keeps them.
    server.respond(0x400300D6, [weak](const NvRecordingServer::ReceivedPacket& received) {
        std::vector<NvRecordingServer::Answer> answers;
        auto state = weak.lock();
        if (!state) {
            return answers;
        }
        const TNVPacket packet = received.packet();
        Command seen;
        seen.command = 0x400300D6;
        seen.profileId = profilesIntField(packet, 0x40010009);
        seen.deviceId = profilesIntField(packet, 0x110003);
        std::lock_guard<std::mutex> lock(state->mutex);
        const bool held = seen.profileId && std::any_of(state->profiles.begin(), state->profiles.end(),
                                                        [&seen](const Profile& p) { return p.id == *seen.profileId; });
        if (held && seen.deviceId) {
            auto kept = state->settings.find({*seen.profileId, *seen.deviceId});
            auto defaults = state->defaults.find(*seen.deviceId);
            // The text for the exact pair wins over the device's default. With a text for profile
            // 1 and device 7 and a default for device 7, profile 1 gets its own text and profile 5
            // the default.
            if (kept != state->settings.end()) {
                answers.push_back(
                    {NvRecordingServer::Channel::Command, displayReply(*seen.profileId, *seen.deviceId, kept->second)});
            } else if (defaults != state->defaults.end()) {
                answers.push_back({NvRecordingServer::Channel::Command,
                                   displayReply(*seen.profileId, *seen.deviceId, defaults->second)});
            }
        }
        // Logged even when nothing is answered, so settings requests count in waitForCommands
        // along with the changing commands.
        state->commands.push_back(seen);
        state->changed.notify_all();
        return answers;
    });
    for (const uint32_t command : {0x401100D0u, 0x401100D1u, 0x401100D2u, 0x401100D3u, 0x401100DAu, 0x401100D4u}) {
        server.respond(command, [weak, command](const NvRecordingServer::ReceivedPacket& received) {
            std::vector<NvRecordingServer::Answer> answers;
            auto state = weak.lock();
            if (!state) {
                return answers;
            }
            const TNVPacket packet = received.packet();
            Command seen;
            seen.command = command;
            if (command == 0x401100D0u || command == 0x401100D1u) {
                if (const vms_common::network::NVItem* name = packet.findItem(0x110006)) {
                    const char* bytes = reinterpret_cast<const char*>(name->data);
                    const size_t size = static_cast<size_t>(name->size);
                    // The name stops at the first zero, or at the field's end when there is none.
                    // "Day" with its zero has size 4 and end 3, so the flag is set; without it
                    // both are 3 and the flag stays false.
                    const size_t end = std::find(bytes, bytes + size, '\0') - bytes;
                    seen.name.assign(bytes, end);
                    seen.nameEndsWithZero = end < size;
                }
            }
            if (command == 0x401100D1u || command == 0x401100DAu) {
                seen.profileId = profilesIntField(packet, 0x40010009);
            } else if (command == 0x401100D2u || command == 0x401100D3u) {
                // Delete and copy carry a binary id in the field that holds the name in add and
                // rename, so the command decides how this field is read.
                seen.profileId = profilesIntField(packet, 0x110006);
            } else if (command == 0x401100D4u) {
                seen.profileId = profilesIntField(packet, 0x40110001);
                seen.deviceId = profilesIntField(packet, 0x110003);
                if (const vms_common::network::NVItem* text = packet.findItem(0x40110014)) {
                    seen.plainText = crypto::tryDecrypt(vms_common::network::nvItemText(*text), crypto::KeySet::site)
                                         .value_or(std::string());
                }
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            std::vector<Profile>& list = state->profiles;
            const auto byId = [&list](std::optional<int32_t> id) {
                // A missing id matches no profile, so the cases below treat it like an unknown
                // one.
                return std::find_if(list.begin(), list.end(), [id](const Profile& p) { return id && p.id == *id; });
            };
            int32_t next = 1;
            for (const Profile& p : list) {
                // One above the highest id and at least 1: ids 1 and 5 give 6, an empty list gives
                // 1. Gaps are not filled.
                next = std::max(next, p.id + 1);
            }
            // Add, rename, delete, copy and activation push the list even when the id matched
            // nothing and the list is unchanged; the settings command gets no answer.
            bool push = true;
            switch (command) {
            case 0x401100D0u:
                list.push_back({next, seen.name, false});
                break;
            case 0x401100D1u:
                if (auto found = byId(seen.profileId); found != list.end()) {
                    found->name = seen.name;
                }
                break;
            case 0x401100D2u:
                if (auto found = byId(seen.profileId); found != list.end()) {
                    list.erase(found);
                }
                break;
            case 0x401100D3u:
                if (auto found = byId(seen.profileId); found != list.end()) {
                    // The new record is built in full before push_back can move the list's
                    // storage, so found is still valid when its name is read.
                    list.push_back({next, found->name + " copy", false});
                }
                break;
            case 0x401100DAu:
                // The flag is written on every profile, which also clears the one active before;
                // an id that matches none leaves all inactive.
                for (Profile& p : list) {
                    p.active = seen.profileId && p.id == *seen.profileId;
                }
                break;
            default:
                push = false;
                // A text that did not decipher is nothing a server could keep.
                if (seen.profileId && seen.deviceId && !seen.plainText.empty()) {
                    // The profile is not looked up here: a text for an id outside the list is
                    // kept, but the settings request serves it only while the list holds that id.
                    state->settings[{*seen.profileId, *seen.deviceId}] = seen.plainText;
                }
                break;
            }
            if (push) {
                answers.push_back({NvRecordingServer::Channel::Command, listReply(list)});
            }
            // Logged after the change and under the same lock, so a thread woken by the count
            // finds the list already updated.
            state->commands.push_back(seen);
            state->changed.notify_all();
            return answers;
        });
    }
}

RecordingProfiles::~RecordingProfiles() = default;

std::vector<RecordingProfiles::Profile> RecordingProfiles::profiles() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->profiles;
}

std::vector<RecordingProfiles::Command> RecordingProfiles::commands() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->commands;
}

std::optional<std::string> RecordingProfiles::settings(int32_t profileId, int32_t deviceId) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto found = state_->settings.find({profileId, deviceId});
    // Defaults are not consulted: nullopt means nothing was stored for this very pair, though a
    // request may still be answered from the device's default.
    if (found == state_->settings.end()) {
        return std::nullopt;
    }
    return found->second;
}

void RecordingProfiles::setSettings(int32_t profileId, int32_t deviceId, std::string text)
{
    // Nothing is pushed and no command is logged; the client gets the text with its next request
    // for the pair.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->settings[{profileId, deviceId}] = std::move(text);
}

void RecordingProfiles::setDefaultSettings(int32_t deviceId, std::string text)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->defaults[deviceId] = std::move(text);
}

bool RecordingProfiles::waitForCommands(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->commands.size() >= count; });
}

std::vector<uint8_t> RecordingProfiles::listReply(const std::vector<Profile>& profiles)
{
    std::vector<RecordingServerLink::Profile> listed;
    for (const Profile& profile : profiles) {
        listed.push_back({profile.id, profile.name, profile.active, profile.color});
    }
    return RecordingServerLink::profileListReply(listed);
}

std::vector<uint8_t> RecordingProfiles::settingsReply(int32_t profileId, int32_t deviceId, const std::string& text)
{
    TNVPacket packet(0x4001013A);
    RecordingServerLink::addInt(packet, 0x40110001, profileId);
    RecordingServerLink::addInt(packet, 0x110003, deviceId);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, text);
    return NvRecordingServer::packetBytes(packet);
}

// Carries the same three fields as settingsReply under another command and in another order: the
// device first, then the text, the profile last.
std::vector<uint8_t> RecordingProfiles::displayReply(int32_t profileId, int32_t deviceId, const std::string& text)
{
    TNVPacket packet(0x4001013C);
    RecordingServerLink::addInt(packet, 0x110003, deviceId);
    RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, text);
    RecordingServerLink::addInt(packet, 0x40110001, profileId);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace vexor::test
