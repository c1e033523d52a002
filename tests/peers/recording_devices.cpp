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
};

namespace {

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

}  // namespace

RecordingDevices::RecordingDevices(NvRecordingServer& server, std::vector<Device> devices)
    : state_(std::make_shared<State>())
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
            seen.kind = devicesIntField(packet, 0x40110005).value_or(0);
            seen.deviceId = devicesIntField(packet, 0x110003).value_or(-1);
            if (command == 0x401100C9u) {
                seen.copySource = devicesIntField(packet, 0x40110151);
            }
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
            if (command == 0x401100CFu) {
                const auto before = state->devices.size();
                state->devices.erase(std::remove_if(state->devices.begin(), state->devices.end(),
                                                    [&seen](const Device& d) { return d.id == seen.deviceId; }),
                                     state->devices.end());
                seen.applied = state->devices.size() != before;
            } else if (plain && seen.kind == 1) {
                Device* target = nullptr;
                if (command == 0x401100C9u) {
                    int32_t next = 1;
                    for (const Device& d : state->devices) {
                        next = std::max(next, d.id + 1);
                    }
                    state->devices.push_back(Device{next, {}});
                    target = &state->devices.back();
                    seen.deviceId = next;
                } else {
                    for (Device& d : state->devices) {
                        if (d.id == seen.deviceId) {
                            target = &d;
                        }
                    }
                }
                if (target != nullptr) {
                    for (const auto& [name, value] : parseSettingsText(*plain)) {
                        devicesSet(*target, name, value);
                    }
                    seen.applied = true;
                }
            }
            if (seen.applied) {
                answers.push_back({NvRecordingServer::Channel::Command, listReply(state->devices)});
            }
            state->commands.push_back(seen);
            state->changed.notify_all();
            return answers;
        });
    }
}

RecordingDevices::~RecordingDevices() = default;

std::vector<RecordingDevices::Device> RecordingDevices::devices() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->devices;
}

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
    return state_->changed.wait_for(lock, timeout, [&] { return state_->commands.size() >= count; });
}

std::vector<uint8_t> RecordingDevices::listReply(const std::vector<Device>& devices)
{
    TNVPacket packet(0x40010135);
    for (const Device& device : devices) {
        std::string text = "[Device]\nVersion=2.0\nid=" + std::to_string(device.id) + "\n";
        for (const auto& [name, value] : device.settings) {
            if (name != "id") {
                text += name + "=" + value + "\n";
            }
        }
        RecordingServerLink::addText(packet, vms_common::network::kNVTextFieldId, text);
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
        start = end + 1;
        const std::string marker = ";value=";
        const size_t split = line.find(marker);
        if (line.rfind("name=", 0) != 0 || split == std::string::npos) {
            continue;
        }
        settings.emplace_back(line.substr(5, split - 5), line.substr(split + marker.size()));
    }
    return settings;
}

}  // namespace vexor::test
