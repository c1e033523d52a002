/*
 * Stands in for a recording server's macro store, which clients reach through HTTP-like requests
 * wrapped in packets. Each request under the macro path is unwrapped, its body deciphered, and
 * then matched by method and path against the stored macros. Reads are answered with a packet,
 * while creating, changing and deleting only alter the store. Every such request is logged,
 * refused ones too, and the store and the log share one mutex, so tests can wait for a request and
 * then look at its effect.
 */
#include "tests/peers/recording_macros.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace vexor::test {

using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kHttpRequest = 0x401C0001;
constexpr uint32_t kMacroList = 0x4001019F;
constexpr uint32_t kOneMacro = 0x400101A1;
const std::string kMacrosPath = "server/macros";

// The id of "server/macros/<id>": a positive decimal number, else nothing.
std::optional<int32_t> macroIdOf(const std::string& path)
{
    const std::string prefix = kMacrosPath + "/";
    // At most nine digits are let through, so the largest id is 999999999, which fits an int32_t
    // and cannot overflow strtol. "server/macros/12" gives 12, while "server/macros/" gives
    // nothing.
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size() || path.size() - prefix.size() > 9) {
        return std::nullopt;
    }
    const std::string digits = path.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    const auto id = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10));
    return id > 0 ? std::optional<int32_t>(id) : std::nullopt;
}

// The key must be exactly "id" in any case: "ID=7" matches, "GridId=7" does not. Without an '='
// the whole line becomes the key, so a bare "id" is ruled out by the separate check for the sign.
bool isIdLine(const std::string& line)
{
    std::string key = line.substr(0, line.find('='));
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return line.find('=') != std::string::npos && key == "id";
}

}  // namespace

struct RecordingMacros::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Macro> macros;  // Guarded by mutex.
    std::vector<Request> requests;  // Guarded by mutex.
    int32_t lastId = 0;  // Guarded by mutex.

    // Runs on the server's thread. Parsing and deciphering touch only local data; the mutex is
    // taken just for the store and the log.
    std::vector<NvRecordingServer::Answer> handle(const NvRecordingServer::ReceivedPacket& received)
    {
        std::vector<NvRecordingServer::Answer> answers;
        const CameraAnalytics::Request wire = CameraAnalytics::readRequest(received.packet());
        // Requests for other paths are neither answered nor logged. The slash in the prefix keeps
        // out names that merely begin the same, such as "server/macros2".
        if (wire.path != kMacrosPath && wire.path.rfind(kMacrosPath + "/", 0) != 0) {
            return answers;
        }
        Request request;
        request.method = wire.method;
        request.path = wire.path;
        request.contentType = wire.contentType;
        // A negative length means none was given and the whole body counts. Otherwise the body is
        // cut to the stated length, but not beyond what arrived: 100 bytes with a length of 96
        // leave 96. Bytes past that length must not reach the deciphering.
        const size_t length =
            wire.contentLength < 0 ? wire.body.size() : std::min(wire.body.size(), size_t(wire.contentLength));
        request.body = wire.body.substr(0, length);
        // A body must come enciphered: a plain text would read back unchanged, hiding a client that forgot to
        // encipher.
        if (crypto::hasEncryptedPrefix(request.body)) {
            const std::optional<std::string> plain = crypto::tryDecrypt(request.body, crypto::KeySet::site);
            request.deciphered = plain.has_value();
            request.plainText = plain.value_or(std::string());
        }
        const std::optional<int32_t> id = macroIdOf(request.path);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Looks the macro up afresh at each use and gives end() when the path holds no valid
            // id, so comparing with end() also proves that id may be dereferenced.
            const auto stored = [&]() {
                return id ? std::find_if(macros.begin(), macros.end(), [&](const Macro& m) { return m.id == *id; })
                          : macros.end();
            };
            if (request.method == "GET" && request.path == kMacrosPath) {
                answers.push_back({NvRecordingServer::Channel::Command, listReply(macros)});
                request.applied = true;
            } else if (request.method == "GET" && stored() != macros.end()) {
                request.id = *id;
                answers.push_back({NvRecordingServer::Channel::Command, macroReply(*stored())});
                request.applied = true;
            } else if (request.method == "POST" && request.path == kMacrosPath && request.deciphered) {
                // Numbers go on from the highest ever used, so a deleted macro's id is not handed
                // out again: after 2 and 5 comes 6, and if 6 is deleted the next is still 7.
                request.id = ++lastId;
                macros.push_back({request.id, request.plainText});
                request.applied = true;
            } else if (request.method == "PUT" && request.deciphered && stored() != macros.end()) {
                request.id = *id;
                stored()->plainText = request.plainText;
                request.applied = true;
            } else if (request.method == "DELETE" && stored() != macros.end()) {
                request.id = *id;
                macros.erase(stored());
                request.applied = true;
            } else if (id) {
                // A refused request still notes which macro it named, for example a PUT whose body
                // could not be deciphered.
                request.id = *id;
            }
            // Logged in the same locked section as the change, so whoever sees the request in the
            // log also sees its result in the store.
            requests.push_back(request);
        }
        changed.notify_all();
        return answers;
    }
};

RecordingMacros::RecordingMacros(NvRecordingServer& server, std::vector<Macro> macros)
    : state_(std::make_shared<State>()), server_(server)
{
    // Must come before the move below, which leaves the parameter without its macros; new ids then
    // start above all the given ones.
    for (const Macro& macro : macros) {
        state_->lastId = std::max(state_->lastId, macro.id);
    }
    state_->macros = std::move(macros);
    // The responder holds the state, not the stand-in: a call already under way on the server's thread may
    // outlive it.
    server_.respond(kHttpRequest, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
        return state->handle(received);
    });
}

RecordingMacros::~RecordingMacros()
{
    server_.respond(kHttpRequest, nullptr);
}

std::vector<RecordingMacros::Macro> RecordingMacros::macros() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->macros;
}

std::optional<std::string> RecordingMacros::storedText(int32_t id) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const Macro& macro : state_->macros) {
        if (macro.id == id) {
            return macro.plainText;
        }
    }
    return std::nullopt;
}

std::vector<RecordingMacros::Request> RecordingMacros::requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

bool RecordingMacros::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

// Gives the text as the server lists it, with the macro's real id whatever the client wrote. For
// id 7, "[Macro]" followed by "name=A" gets "id=7" between the two lines, and an existing "Id=0"
// is overwritten where it stands. The stored text itself is not changed, so storedText() still
// returns what the client sent.
std::string RecordingMacros::listedText(const Macro& macro)
{
    std::vector<std::string> lines;
    std::istringstream in(macro.plainText);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const std::string idLine = "id=" + std::to_string(macro.id);
    const auto found = std::find_if(lines.begin(), lines.end(), isIdLine);
    if (found != lines.end()) {
        *found = idLine;
    } else {
        const auto header =
            std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind('[', 0) == 0; });
        // Without a section header the id becomes the first line, which also covers an empty text.
        lines.insert(header == lines.end() ? lines.begin() : header + 1, idLine);
    }
    std::string text;
    // getline dropped the newlines, so each line gets one back, and the last line ends in one even
    // if the stored text did not.
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::vector<uint8_t> RecordingMacros::listReply(const std::vector<Macro>& macros)
{
    TNVPacket packet(kMacroList);
    for (const Macro& macro : macros) {
        // One counted text per macro, with no separate id field; the reader finds the id inside
        // the text.
        RecordingServerLink::addCounted(packet, listedText(macro));
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingMacros::macroReply(const Macro& macro)
{
    TNVPacket packet(kOneMacro);
    // Here this field holds the macro's id, whereas in the device commands the same number holds
    // the kind.
    RecordingServerLink::addInt(packet, 0x40110005, macro.id);
    RecordingServerLink::addCounted(packet, listedText(macro));
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace vexor::test
