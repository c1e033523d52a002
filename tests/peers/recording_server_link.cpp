#include "tests/peers/recording_server_link.h"
#include "tests/common/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vexor::test {

using vms_common::network::kNVTextFieldId;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

namespace {

std::string linkReplace(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

}  // namespace

void RecordingServerLink::addText(TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
}

void RecordingServerLink::addCounted(TNVPacket& packet, const std::string& text)
{
    std::vector<uint8_t> bytes(4 + text.size());
    const auto count = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    }
    std::copy(text.begin(), text.end(), bytes.begin() + 4);
    packet.addField(0x40110014, bytes.data(), static_cast<int32_t>(bytes.size()), NVKind::Field);
}

void RecordingServerLink::addInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, NVKind::Field);
}

void RecordingServerLink::addByte(TNVPacket& packet, uint32_t id, uint8_t value)
{
    packet.addField(id, &value, 1, NVKind::Field);
}

void RecordingServerLink::addDouble(TNVPacket& packet, uint32_t id, double value)
{
    packet.addField(id, &value, 8, NVKind::Field);
}

void RecordingServerLink::addUInt64(TNVPacket& packet, uint32_t id, uint64_t value)
{
    packet.addField(id, &value, 8, NVKind::Field);
}

std::string RecordingServerLink::fixture(const std::string& name)
{
    const std::string path = vexor::test::dataDir() + "/client/" + name;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("missing fixture " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<RecordingServerLink::Camera> RecordingServerLink::makeCameras(int count)
{
    std::vector<Camera> cameras;
    for (int n = count; n >= 1; --n) {
        Camera camera;
        camera.id = n;
        char name[32];
        std::snprintf(name, sizeof(name), "Camera %04d", n);
        camera.name = name;
        camera.address = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
        camera.vca = n % 3 == 0;
        cameras.push_back(camera);
    }
    return cameras;
}

std::string RecordingServerLink::deviceText(const Camera& camera)
{
    std::string text = fixture("device.ini");
    text = linkReplace(text, "{id}", std::to_string(camera.id));
    text = linkReplace(text, "{name}", camera.name);
    text = linkReplace(text, "{address}", camera.address);
    text = linkReplace(text, "{vca}", camera.vca ? "1" : "0");
    if (!camera.extraSettings.empty()) {
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        // A line whose key the fixture has replaces the fixture's line (a reader takes a key's first line).
        std::istringstream lines(camera.extraSettings);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t equals = line.find('=');
            const std::string key = equals == std::string::npos ? std::string() : line.substr(0, equals + 1);
            size_t at = key.empty() ? std::string::npos : (text.rfind(key, 0) == 0 ? 0 : text.find("\n" + key));
            if (at != std::string::npos && at != 0) {
                ++at;
            }
            if (at == std::string::npos) {
                text += line + "\n";
                continue;
            }
            // The fixture's line end stays as it was.
            size_t end = text.find('\n', at);
            if (end != std::string::npos && end > at && text[end - 1] == '\r') {
                --end;
            }
            const std::string value = !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
            text.replace(at, end == std::string::npos ? std::string::npos : end - at, value);
        }
    }
    return text;
}

std::vector<uint8_t> RecordingServerLink::deviceListReply(const std::vector<Camera>& cameras)
{
    TNVPacket packet(0x40010135);
    bool counted = false;
    for (const Camera& camera : cameras) {
        // Both record forms the link allows, alternating.
        if (counted) {
            addCounted(packet, deviceText(camera));
        } else {
            addText(packet, kNVTextFieldId, deviceText(camera));
        }
        counted = !counted;
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::serverSettingsReply(const State& state)
{
    TNVPacket packet(0x40010012);
    std::istringstream lines(fixture("server_settings.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        const auto id = static_cast<uint32_t>(std::stoul(line.substr(0, equals), nullptr, 16));
        std::string value = line.substr(equals + 1);
        value = linkReplace(value, "{version}", state.version);
        value = linkReplace(value, "{uniqueId}", state.uniqueId);
        value = linkReplace(value, "{description}", state.description);
        value = linkReplace(value, "{management}", state.managementAddress);
        value = linkReplace(value, "{videoTagStartOffset}", state.videoTagStartOffset);
        addText(packet, id, value);
    }
    for (const auto& [id, value] : state.extraSettings) {
        addText(packet, id, value);
    }
    addByte(packet, 0x400102C8, 1);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::ioDeviceListReply(const std::vector<IoModule>& modules)
{
    TNVPacket packet(0x4001013D);
    for (const IoModule& module : modules) {
        addInt(packet, 0x00110003, module.id);
        addText(packet, 0x40010001, module.name);
        if (!module.type.empty()) {
            addText(packet, 0x40010005, module.type);
        }
        if (!module.address.empty()) {
            addText(packet, 0x40010006, module.address);
        }
        addText(packet, 0x40010036, module.location);
        addByte(packet, 0x40010043, module.polling ? 1 : 0);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::intercomListReply(const std::vector<int32_t>& ids)
{
    TNVPacket packet(0x400102C4);
    for (int32_t id : ids) {
        addCounted(packet, linkReplace(fixture("intercom.ini"), "{id}", std::to_string(id)));
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::profileListReply(const std::vector<Profile>& profiles)
{
    TNVPacket packet(0x40010138);
    for (const Profile& profile : profiles) {
        std::string text = fixture("profile.ini");
        text = linkReplace(text, "{id}", std::to_string(profile.id));
        text = linkReplace(text, "{name}", profile.name);
        text = linkReplace(text, "{active}", profile.active ? "1" : "0");
        text = linkReplace(text, "{color}", std::to_string(profile.color));
        addInt(packet, 0x40010009, profile.id);
        addByte(packet, 0x4001000B, profile.active ? 1 : 0);
        addCounted(packet, text);
        addText(packet, 0x4001000A, profile.name);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::calendarReply()
{
    TNVPacket packet(0x4001000E);
    addText(packet, kNVTextFieldId, fixture("calendar.ini"));
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::activeProfileReply(int32_t id)
{
    TNVPacket packet(0x4001000F);
    addInt(packet, 0x40010009, id);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerLink::pictureMessage(uint32_t command, size_t size)
{
    TNVPacket packet(command);
    addInt(packet, 0x00110003, 7);
    std::vector<uint8_t> picture(size);
    for (size_t i = 0; i < size; ++i) {
        picture[i] = static_cast<uint8_t>(i * 31u + 7u);
    }
    packet.addField(0x400D0001, picture.data(), static_cast<int32_t>(picture.size()), NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

void RecordingServerLink::answerStartupRequests()
{
    server_.on(0x400300C9, {{deviceListReply(state.cameras)}});
    server_.on(0x400300F8, {{ioDeviceListReply(state.ioModules)}});
    server_.on(0x400300D5, {{profileListReply(state.profiles)}});
    // No macro list is played here: the client reads it in its own step.
    server_.on(0x400300D8, {});
    server_.on(0x400300E0, {{serverSettingsReply(state)}});
    server_.on(0x400300D9, {{calendarReply()}});
    server_.on(0x400300DA, {{activeProfileReply(state.activeProfile)}});
    server_.on(0x400300E1, {});
    // The intercom list has no start-up request; the server sends it with its settings.
    server_.on(0x400300E0, {{serverSettingsReply(state), intercomListReply(state.intercoms)}});
}

void RecordingServerLink::pushDeviceList()
{
    server_.on(0x400300C9, {{deviceListReply(state.cameras)}});
    push(deviceListReply(state.cameras));
}

void RecordingServerLink::pushServerSettings()
{
    push(serverSettingsReply(state));
}

void RecordingServerLink::push(std::vector<uint8_t> packet)
{
    server_.push(NvRecordingServer::Channel::Command, std::move(packet));
}

}  // namespace vexor::test
