/*
 * Keeps one calendar text and serves it over two commands of the recording server. A request is
 * answered with the text enciphered anew; a store is deciphered, replaces the text and is pushed
 * to the server's clients through the same reply(). The text lies in a State under a mutex,
 * because text() may be called from other threads than the server's. The responders hold that
 * State weakly, so they answer nothing once the DemoCalendar is gone.
 */
#include "tests/peers/demo_site/demo_site_calendar.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <mutex>
#include <optional>
#include <utility>

namespace vexor::demo {

using vexor::test::NvRecordingServer;

struct DemoCalendar::State {
    mutable std::mutex mutex;
    std::string text;  // Guarded by mutex.
};

namespace {

// The deciphered text of a store: its counted text (0x40110014), enciphered with the site set; nothing for
// a store without one, a plain text or one that does not decipher.
std::optional<std::string> calendarStoredText(const vms_common::network::TNVPacket& packet)
{
    const vms_common::network::NVItem* item = packet.findItem(0x40110014);
    if (item == nullptr) {
        return std::nullopt;
    }
    const std::string text = vms_common::network::nvItemText(*item);
    // A text without the prefix is refused here, before any deciphering, so a plain text never
    // becomes the week.
    if (!crypto::hasEncryptedPrefix(text)) {
        return std::nullopt;
    }
    std::optional<std::string> plain = crypto::tryDecrypt(text, crypto::KeySet::site);
    if (!plain || plain->empty()) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace

DemoCalendar::DemoCalendar(NvRecordingServer& server, std::string plainText) : state_(std::make_shared<State>())
{
    state_->text = std::move(plainText);
    // A shared pointer here would keep the State alive as long as the server holds the responders.
    std::weak_ptr<State> weak = state_;
    server.respond(kRequest, [weak](const NvRecordingServer::ReceivedPacket&) {
        std::vector<NvRecordingServer::Answer> answers;
        if (auto state = weak.lock()) {
            std::string text;
            {
                // The lock covers the copy only, so callers of text() do not wait while the reply
                // is enciphered.
                std::lock_guard<std::mutex> lock(state->mutex);
                text = state->text;
            }
            std::vector<uint8_t> bytes = reply(text);
            if (!bytes.empty()) {
                answers.push_back({NvRecordingServer::Channel::Command, std::move(bytes)});
            }
        }
        return answers;
    });
    NvRecordingServer* to = &server;
    server.respond(kStore, [weak, to](const NvRecordingServer::ReceivedPacket& received) {
        auto state = weak.lock();
        const std::optional<std::string> plain = calendarStoredText(received.packet());
        if (state && plain) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->text = *plain;
            }
            // Built from the text just stored rather than read again, so this push carries this
            // store's week. The week stays replaced even if enciphering fails and nothing is
            // pushed.
            std::vector<uint8_t> bytes = reply(*plain);
            if (!bytes.empty()) {
                to->push(NvRecordingServer::Channel::Command, std::move(bytes));
            }
        }
        // The sender gets no answer of its own; the new week travels by the push.
        return std::vector<NvRecordingServer::Answer>();
    });
}

DemoCalendar::~DemoCalendar() = default;

std::string DemoCalendar::text() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->text;
}

// A new message for each call; the empty vector tells both responders to send nothing.
std::vector<uint8_t> DemoCalendar::reply(const std::string& plainText)
{
    const std::optional<std::string> enciphered = crypto::encrypt(plainText, crypto::KeySet::site);
    if (!enciphered) {
        return {};
    }
    vms_common::network::TNVPacket packet(kCalendar);
    vexor::test::RecordingServerLink::addCounted(packet, *enciphered);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace vexor::demo
