/*
 * Plays the device side of a recording server by registering responders for the list requests and
 * the device commands. A command is read from its packet, its text deciphered, then applied to the
 * camera or module records, noted in the command log, and answered with the full new list when it
 * took effect. The responders run on the server's thread while tests read copies from their own,
 * so everything they share sits in one state object behind one mutex.
 */
#include "tests/peers/recording_devices.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vexor::test {

using vms_common::network::TNVPacket;

struct RecordingDevices::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Device> devices;  // Guarded by mutex.
    std::vector<Command> commands;  // Guarded by mutex.
    bool keepsModules = false;  // Guarded by mutex.
    std::vector<RecordingServerLink::IoModule> modules;  // Guarded by mutex.
};

namespace {

// A missing field and one shorter than four bytes look alike to the caller, which picks its own
// fallback. The value is copied out with memcpy, so the item's data needs no alignment.
std::optional<int32_t> devicesIntField(const TNVPacket& packet, uint32_t id)
{
    const vms_common::network::NVItem* item = packet.findItem(id);
    if (item == nullptr || item->size < 4) {
        return std::nullopt;
    }
    int32_t value = 0;
    std::memcpy(&value, item->data, 4);
    return value;
}

// An existing name keeps its place and only its value changes; a new name goes to the end. This
// keeps the order in which listReply() writes the settings stable across updates.
void devicesSet(RecordingDevices::Device& device, const std::string& name, const std::string& value)
{
    for (auto& [key, current] : device.settings) {
        if (key == name) {
            current = value;
            return;
        }
    }
    device.settings.emplace_back(name, value);
}

// Values of field 0x40110005 that pick which records a command applies to; commands of other kinds
// are only noted.
constexpr int32_t kDevicesCameraKind = 1;
constexpr int32_t kDevicesModuleKind = 3;

// The "Key=Value" lines of a module's "[IODevice]" text onto the module; its id stays the server's.
void devicesReadModuleText(RecordingServerLink::IoModule& module, const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Accepts CR LF line ends too; a CR left on would become part of the value and make the
        // comparison with "1" fail.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '[' || equals == std::string::npos) {
            continue;
        }
        // Split at the first '=', so a value may itself contain one. Keys not handled below are
        // ignored, and fields the text does not mention keep their former value, which lets an
        // update carry only some of them.
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "DeviceName") {
            module.name = value;
        } else if (key == "LocationName") {
            module.location = value;
        } else if (key == "DeviceType") {
            module.type = value;
        } else if (key == "IpAddress") {
            module.address = value;
        } else if (key == "PollingActive") {
            module.polling = value == "1";
        }
    }
}

// Applies an add, update or delete of kind 3 to the kept modules; false when it names no module or
// carries no text.
bool devicesApplyModuleCommand(std::vector<RecordingServerLink::IoModule>& modules, uint32_t command,
                               const std::optional<std::string>& plain, RecordingDevices::Command& seen)
{
    const auto named = std::find_if(modules.begin(), modules.end(),
                                    [&seen](const RecordingServerLink::IoModule& m) { return m.id == seen.deviceId; });
    // Handled before the text check, since a delete carries no text and would otherwise be
    // refused.
    if (command == 0x401100CFu) {
        if (named == modules.end()) {
            return false;
        }
        modules.erase(named);
        return true;
    }
    if (!plain) {
        return false;
    }
    // The new id is one above the highest in use, and at least 1: modules 2 and 5 give 6, an empty
    // list gives 1. Deleting the highest module therefore frees its id for the next add.
    if (command == 0x401100C9u) {
        int32_t next = 1;
        for (const RecordingServerLink::IoModule& m : modules) {
            next = std::max(next, m.id + 1);
        }
        RecordingServerLink::IoModule added;
        added.id = next;
        devicesReadModuleText(added, *plain);
        modules.push_back(added);
        // Hands the chosen id back to the caller, whose command log then shows it in place of the
        // one from the packet.
        seen.deviceId = next;
        return true;
    }
    // Only an update gets this far, and it must name a module that is already kept.
    if (named == modules.end()) {
        return false;
    }
    devicesReadModuleText(*named, *plain);
    return true;
}

}  // namespace

RecordingDevices::RecordingDevices(NvRecordingServer& server, std::vector<Device> devices)
    : server_(server), state_(std::make_shared<State>())
{
    state_->devices = std::move(devices);
    std::weak_ptr<State> weak = state_;
    server.respond(0x400300C9, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            answers.push_back({NvRecordingServer::Channel::Command, listReply(state->devices)});
        }
        return answers;
    });
    // One handler serves add, update and delete; the lambda captures its command by value because
    // the loop variable changes.
    for (const uint32_t command : {0x401100C9u, 0x401100CAu, 0x401100CFu}) {
        server.respond(command, [weak, command](const NvRecordingServer::ReceivedPacket& received) {
            std::vector<NvRecordingServer::Answer> answers;
            auto state = weak.lock();
            if (!state) {
                return answers;
            }
            const TNVPacket packet = received.packet();
            Command seen;
            seen.command = command;
            // Without a kind field the command counts as kind 0, which a delete below treats as a
            // camera's. A missing id becomes -1, the same value the Command record starts with.
            seen.kind = devicesIntField(packet, 0x40110005).value_or(0);
            seen.deviceId = devicesIntField(packet, 0x110003).value_or(-1);
            if (command == 0x401100C9u) {
                seen.copySource = devicesIntField(packet, 0x40110151);
            }
            // Stays empty when the text field is missing or cannot be deciphered; an add or update
            // then changes nothing but is still logged, with an empty plainText. Deciphering is
            // done before the mutex is taken, so readers are not held up by it.
            std::optional<std::string> plain;
            if (command != 0x401100CFu) {
                const vms_common::network::NVItem* text = packet.findItem(0x40110014);
                if (text != nullptr) {
                    plain = crypto::tryDecrypt(vms_common::network::nvItemText(*text), crypto::KeySet::site);
                }
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            if (plain) {
                seen.plainText = *plain;
            }
            // Modules are split off first because their ids are separate from the cameras': a
            // delete of module 2 must not remove camera 2. Unless keepModules() was called,
            // applied stays false and no list is sent.
            if (seen.kind == kDevicesModuleKind) {
                if (state->keepsModules) {
                    seen.applied = devicesApplyModuleCommand(state->modules, command, plain, seen);
                }
                if (seen.applied) {
                    answers.push_back({NvRecordingServer::Channel::Command, moduleListReply(state->modules)});
                }
            } else if (command == 0x401100CFu && (seen.kind == kDevicesCameraKind || seen.kind == 0)) {
                // A delete of another kind (an intercom's) names no camera, whatever its id.
                const auto before = state->devices.size();
                state->devices.erase(std::remove_if(state->devices.begin(), state->devices.end(),
                                                    [&seen](const Device& d) { return d.id == seen.deviceId; }),
                                     state->devices.end());
                // An id that matches no camera leaves the size unchanged, so the delete is logged
                // as refused and no list is pushed.
                seen.applied = state->devices.size() != before;
            } else if (plain && seen.kind == kDevicesCameraKind) {
                Device* target = nullptr;
                if (command == 0x401100C9u) {
                    // Same numbering as for modules: cameras 2 and 7 make the next one 8.
                    int32_t next = 1;
                    for (const Device& d : state->devices) {
                        next = std::max(next, d.id + 1);
                    }
                    state->devices.push_back(Device{next, {}});
                    // Taken after push_back, which may move the whole vector; nothing is added
                    // again while the pointer is in use.
                    target = &state->devices.back();
                    seen.deviceId = next;
                } else {
                    for (Device& d : state->devices) {
                        if (d.id == seen.deviceId) {
                            target = &d;
                        }
                    }
                }
                // Null when an update names an unknown camera; the command then stays unapplied.
                if (target != nullptr) {
                    // The text is merged into the record, not put in its place. If a camera has
                    // CameraName and CameraAddress and the text holds only
                    // "name=CameraName;value=Yard", the address stays as it was.
                    for (const auto& [name, value] : parseSettingsText(*plain)) {
                        devicesSet(*target, name, value);
                    }
                    seen.applied = true;
                }
            }
            // A module command has already queued its own list above; without the kind check it
            // would be followed by the camera list as well.
            if (seen.applied && seen.kind != kDevicesModuleKind) {
                answers.push_back({NvRecordingServer::Channel::Command, listReply(state->devices)});
            }
            // Logged under the same lock as the change and after it, so a test woken by
            // waitForCommands() sees the devices already updated. The list is only returned to the
            // server after that, so the client may not have it yet.
            state->commands.push_back(seen);
            state->changed.notify_all();
            return answers;
        });
    }
}

RecordingDevices::~RecordingDevices() = default;

void RecordingDevices::keepModules(std::vector<RecordingServerLink::IoModule> modules)
{
    {
        // The modules are in place before the list request gets its responder, so the first answer
        // already carries them. The lock ends before respond() is called. A second call replaces
        // the whole set.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->keepsModules = true;
        state_->modules = std::move(modules);
    }
    std::weak_ptr<State> weak = state_;
    server_.respond(0x400300F8, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            answers.push_back({NvRecordingServer::Channel::Command, moduleListReply(state->modules)});
        }
        return answers;
    });
}

std::vector<RecordingServerLink::IoModule> RecordingDevices::modules() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->modules;
}

std::vector<RecordingDevices::Device> RecordingDevices::devices() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->devices;
}

// Empty both for an unknown device and for a device without that setting; an empty string means
// the setting is stored with an empty value.
std::optional<std::string> RecordingDevices::setting(int32_t deviceId, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const Device& d : state_->devices) {
        if (d.id != deviceId) {
            continue;
        }
        for (const auto& [key, value] : d.settings) {
            if (key == name) {
                return value;
            }
        }
    }
    return std::nullopt;
}

std::vector<RecordingDevices::Command> RecordingDevices::commands() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->commands;
}

bool RecordingDevices::waitForCommands(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Counts every logged command since construction, refused ones included, so a test with
    // several steps must raise the count each time.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->commands.size() >= count; });
}

std::vector<uint8_t> RecordingDevices::listReply(const std::vector<Device>& devices)
{
    TNVPacket packet(0x40010135);
    for (const Device& device : devices) {
        std::string text = "[Device]\nVersion=2.0\nid=" + std::to_string(device.id) + "\n";
        for (const auto& [name, value] : device.settings) {
            // The id line is already written from the device's own number; a setting called "id",
            // which a client's text may bring in, would otherwise add a second and perhaps
            // different one.
            if (name != "id") {
                text += name + "=" + value + "\n";
            }
        }
        RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, text);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingDevices::moduleListReply(const std::vector<RecordingServerLink::IoModule>& modules)
{
    TNVPacket packet(0x4001013D);
    for (const RecordingServerLink::IoModule& module : modules) {
        // The id opens each module's group of fields, and the same field ids repeat for the next
        // module, so it is their order that tells the modules apart.
        RecordingServerLink::addInt(packet, 0x00110003, module.id);
        RecordingServerLink::addText(packet, 0x40010001, module.name);
        RecordingServerLink::addText(packet, 0x40010005, module.type);
        RecordingServerLink::addText(packet, 0x40010006, module.address);
        RecordingServerLink::addText(packet, 0x40010036, module.location);
        RecordingServerLink::addByte(packet, 0x40010043, module.polling ? 1 : 0);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<std::pair<std::string, std::string>> RecordingDevices::parseSettingsText(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> settings;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        // After a last line without a newline this steps past the end of the text, which ends the
        // loop.
        start = end + 1;
        const std::string marker = ";value=";
        const size_t split = line.find(marker);
        if (line.rfind("name=", 0) != 0 || split == std::string::npos) {
            continue;
        }
        // For "name=CameraName;value=Gate" split is 15: the name is the 10 characters from 5, the
        // value starts at 15 + 7 = 22. A line that begins with "name=" cannot have the marker
        // before position 5, so the length does not go below zero. The first marker splits, so a
        // later ";value=" belongs to the value.
        settings.emplace_back(line.substr(5, split - 5), line.substr(split + marker.size()));
    }
    return settings;
}

}  // namespace vexor::test
