/*
 * Answers the client's POS requests and takes in its saves through handlers on the recording
 * server, which share one state object with the test's accessors. The constructor fills the state
 * with the two starting texts and registers one handler per command. A request handler logs the
 * command and builds its reply from the text held at that moment. A save handler deciphers what
 * arrived, logs it and, when that worked, replaces the held text, so the next request gets the
 * saved one. Both notify the condition variable on which the wait functions sleep.
 */
#include "tests/peers/recording_pos.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace vexor::test {

using vms_common::network::TNVPacket;

struct RecordingPos::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<uint32_t> requests;  // Guarded by mutex.
    std::vector<Save> saves;  // Guarded by mutex.
    // What the server keeps and answers the next request with: the texts given, then the last deciphered save
    // of each. Guarded by mutex.
    std::string posIni;
    std::string ftpIni;
};

namespace {

std::vector<uint8_t> posTextReply(uint32_t command, const std::string& plain)
{
    TNVPacket packet(command);
    // Enciphering can fail; the reply then still goes out, with an empty text in place of the
    // settings.
    const std::optional<std::string> sealed = crypto::encrypt(plain, crypto::KeySet::site);
    vms_common::network::NVPacketTextWriter(packet).write(sealed.value_or(std::string()));
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> posStatusReply(uint8_t status)
{
    TNVPacket packet(0x4001003B);
    packet.addField(0x40010005, &status, 1, vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

RecordingPos::RecordingPos(NvRecordingServer& server, uint8_t status, std::string posIni, std::string ftpIni)
    : state_(std::make_shared<State>())
{
    state_->posIni = std::move(posIni);
    state_->ftpIni = std::move(ftpIni);
    // The handlers stay registered after this object is gone. Through a weak pointer they do not
    // keep the state alive, and once it is destroyed they return no answers instead of touching
    // it.
    std::weak_ptr<State> weak = state_;
    // The reply to a request: made when it comes, from what the server keeps then.
    const auto request = [weak](uint32_t command, std::function<std::vector<uint8_t>(const State&)> reply) {
        return [weak, command, reply](const NvRecordingServer::ReceivedPacket&) {
            std::vector<NvRecordingServer::Answer> answers;
            if (auto state = weak.lock()) {
                // Held while the reply is built, so a request gets the text from before or after a
                // save, not one being replaced.
                std::lock_guard<std::mutex> lock(state->mutex);
                state->requests.push_back(command);
                state->changed.notify_all();
                answers.push_back({NvRecordingServer::Channel::Command, reply(*state)});
            }
            return answers;
        };
    };
    server.respond(0x400300F5, request(0x400300F5, [status](const State&) { return posStatusReply(status); }));
    server.respond(0x400300F3,
                   request(0x400300F3, [](const State& state) { return posTextReply(0x4001029E, state.posIni); }));
    server.respond(0x400300F4,
                   request(0x400300F4, [](const State& state) { return posTextReply(0x4001029F, state.ftpIni); }));
    for (const uint32_t command : {0x401100FEu, 0x401100FDu}) {
        server.respond(command, [weak, command](const NvRecordingServer::ReceivedPacket& received) {
            std::vector<NvRecordingServer::Answer> answers;
            auto state = weak.lock();
            if (!state) {
                return answers;
            }
            const TNVPacket packet = received.packet();
            Save save;
            save.command = command;
            if (const vms_common::network::NVItem* text = packet.findItem(0x40110014)) {
                // Deciphered before the lock is taken, so threads that read the state do not wait
                // for it.
                const std::optional<std::string> plain =
                    crypto::tryDecrypt(vms_common::network::nvItemText(*text), crypto::KeySet::site);
                save.deciphered = plain.has_value();
                save.plainText = plain.value_or(std::string());
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            // The flag decides, not the text: a save that deciphers to an empty text clears the
            // held one, while a failed one leaves it alone but still enters the list below.
            if (save.deciphered) {
                (command == 0x401100FEu ? state->posIni : state->ftpIni) = save.plainText;
            }
            state->saves.push_back(save);
            state->changed.notify_all();
            return answers;
        });
    }
}

RecordingPos::~RecordingPos() = default;

std::vector<uint32_t> RecordingPos::requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordingPos::Save> RecordingPos::saves() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->saves;
}

bool RecordingPos::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The count runs from construction: after waiting for 1, the next request is awaited with 2. A
    // count already reached returns at once.
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

bool RecordingPos::waitForSaves(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->saves.size() >= count; });
}

}  // namespace vexor::test
