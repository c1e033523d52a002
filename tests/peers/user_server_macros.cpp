/*
 * Answers a client's macro requests from a list held in memory and records each request so that a
 * test can check it. The constructor registers one handler for each of four commands. Each handler
 * calls State::handle, which finds the connection's user, works on the list under a lock and
 * returns the packets to send. Handlers and public functions share one State, so a test reads,
 * extends and waits on the same data that the server's thread changes. The text helpers work on
 * whole lines and keep the lines they don't replace, so a stored text can go out under another
 * section name.
 */
#include "tests/peers/user_server_macros.h"

#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace vexor::test {

using vms_common::network::NVItem;
using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kCountedTextField = 0x40110014;
constexpr uint32_t kIdField = 0x40110005;
constexpr uint32_t kNameField = 0x00110006;
constexpr uint32_t kExistsField = 0x40110002;

// Only A to Z change, whatever the locale. Bytes above 127, such as those of UTF-8 letters, pass
// through untouched.
std::string asciiLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return text;
}

// The lines of a text, each with the line end it had ("\r\n", "\n" or none for the last).
std::vector<std::string> linesOf(const std::string& text)
{
    // "a\r\nb" gives "a\r\n" and "b", "a\n" gives one line, and an empty text gives none. Joining
    // the lines gives back the exact text, which sectionText relies on.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // npos + 1 would wrap to 0, so a last line without a newline needs its own case.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// A line without its line end.
std::string bare(const std::string& line)
{
    size_t size = line.size();
    while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) {
        --size;
    }
    return line.substr(0, size);
}

// Exactly what bare cuts off, so bare(line) + lineEnd(line) is the line again.
std::string lineEnd(const std::string& line)
{
    return line.substr(bare(line).size());
}

// The key is everything before the first '=', with no trimming: "ID=5" matches "id", but "id =5"
// does not. A line without '=' matches no key.
bool hasKey(const std::string& line, const std::string& key)
{
    const std::string text = bare(line);
    const size_t equals = text.find('=');
    return equals != std::string::npos && asciiLower(text.substr(0, equals)) == asciiLower(key);
}

// The text of a 0x40110014 field: a 32-bit little-endian count, then that many bytes within the field.
std::optional<std::string> countedText(const TNVPacket& packet)
{
    const NVItem* item = packet.findItem(kCountedTextField);
    if (item == nullptr || item->data == nullptr || item->size < 4) {
        return std::nullopt;
    }
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 05 01 00 00 gives 5 + 256 = 261. The cast comes before the shift so
        // that the top byte is shifted as an unsigned value.
        count |= uint32_t(item->data[i]) << (8 * i);
    }
    // The size check above keeps this subtraction from going below zero. With a field of 9 bytes a
    // count of 5 fits and 6 is refused; a count of 3 is accepted and the last two bytes are
    // ignored.
    if (count > uint32_t(item->size - 4)) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(item->data) + 4, count);
}

// An empty result means that the field is missing or shorter than four bytes, which keeps it apart
// from a real 0. FF FF FF FF reads as -1.
std::optional<int32_t> intField(const TNVPacket& packet, uint32_t id)
{
    const NVItem* item = packet.findItem(id);
    if (item == nullptr || item->data == nullptr || item->size < 4) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= uint32_t(item->data[i]) << (8 * i);
    }
    return static_cast<int32_t>(value);
}

std::vector<uint8_t> countedPacket(uint32_t command, const std::string& text)
{
    TNVPacket packet(command);
    RecordingServerLink::addCounted(packet, text);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

// Everything the handlers and the public object share, under a single mutex. The condition
// variable is signalled once a request has been recorded.
struct UserServerMacros::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Macro> macros;  // Guarded by mutex.
    std::vector<Request> requests;  // Guarded by mutex.
    // The highest id seen so far, not lowered by a delete, so a number is not given out twice.
    // With ids 1 and 4 stored, the next new macro gets 5; if 5 is deleted, the one after gets 6.
    int32_t lastId = 0;  // Guarded by mutex.
    OwnerOf ownerOf;  // Guarded by mutex.
    std::function<void()> onChanged;  // Guarded by mutex.

    // With mutex held.
    std::vector<uint8_t> listLocked(const std::string& owner) const
    {
        std::string text;
        for (const Macro& macro : macros) {
            // An owner without macros still gets a list packet, with an empty text.
            if (macro.owner == owner) {
                text += sectionText(macro, "macro" + std::to_string(macro.id));
            }
        }
        return countedPacket(kList, text);
    }

    // Takes the lock twice: briefly to copy the owner function, then for the whole change and its
    // record. Every request is recorded, whether or not it is answered.
    std::vector<NvRecordingServer::Answer> handle(const NvRecordingServer::ReceivedPacket& received)
    {
        const TNVPacket packet = received.packet();
        Request request;
        request.command = received.command;
        std::vector<NvRecordingServer::Answer> answers;
        // The owner is asked before the store's lock is taken: the site's own lock comes first.
        OwnerOf owners;
        {
            std::lock_guard<std::mutex> lock(mutex);
            owners = ownerOf;
        }
        const std::string owner = owners ? owners(received.clientNumber) : std::string();
        std::function<void()> notify;
        {
            // Held until the request is recorded, so other threads see a change and its record
            // together.
            std::lock_guard<std::mutex> lock(mutex);
            // Matches id and owner together, so another user's macro looks like an unknown id. The
            // search is repeated at each use because an iterator would not survive a push_back or
            // erase.
            const auto stored = [this, &owner](int32_t id) {
                return std::find_if(macros.begin(), macros.end(),
                                    [id, &owner](const Macro& m) { return m.id == id && m.owner == owner; });
            };
            // Without an owner function an empty owner is normal and matches macros that have
            // none. With one, it means an unknown user, whose request is only recorded.
            if (owners && owner.empty()) {
                // A connection of no known user: nothing of anyone's is shown or changed.
            } else if (received.command == kListRequest) {
                answers.push_back({NvRecordingServer::Channel::Command, listLocked(owner)});
                request.applied = true;
            } else if (received.command == kStore) {
                const std::optional<std::string> body = countedText(packet);
                // A text must come enciphered: a plain one would read back unchanged, hiding a client that
                // forgot to encipher.
                if (body && crypto::hasEncryptedPrefix(*body)) {
                    const std::optional<std::string> plain = crypto::tryDecrypt(*body, crypto::KeySet::site);
                    // Kept separately because an empty plain text alone would not tell a failed
                    // deciphering from an empty macro.
                    request.deciphered = plain.has_value();
                    request.plainText = plain.value_or(std::string());
                }
                // The id comes from the deciphered text, not from a packet field. A missing or
                // non-numeric id counts as 0 and so, like a negative one, asks for a new macro.
                const std::string idText = valueOf(request.plainText, "id");
                const int32_t id = idText.empty() ? 0 : static_cast<int32_t>(std::strtol(idText.c_str(), nullptr, 10));
                if (request.deciphered && id <= 0) {
                    request.id = ++lastId;
                    // The text is kept as sent, so it may still say "id=0"; the real number is in
                    // the id member. If lastId was 4, the macro is stored as 5 and the answer
                    // below says "id=5".
                    macros.push_back({request.id, request.plainText, owner});
                    request.applied = true;
                } else if (request.deciphered && stored(id) != macros.end()) {
                    request.id = id;
                    // Only the text changes; the macro keeps its owner and its place in the list
                    // order.
                    stored(id)->plainText = request.plainText;
                    request.applied = true;
                } else {
                    request.id = id;
                }
                if (request.applied) {
                    // The section here is plain "macro", without the number that list sections
                    // carry. The owner can stay empty because sectionText doesn't read it.
                    const std::string echoed = sectionText({request.id, request.plainText}, "macro");
                    answers.push_back({NvRecordingServer::Channel::Command, countedPacket(kUpdated, echoed)});
                }
            } else if (received.command == kDelete) {
                const std::optional<int32_t> id = intField(packet, kIdField);
                request.id = id.value_or(0);
                // Tests the optional itself, so a packet without the field is not taken as a
                // delete of id 0.
                if (id && stored(*id) != macros.end()) {
                    macros.erase(stored(*id));
                    TNVPacket removed(kRemoved);
                    RecordingServerLink::addInt(removed, kIdField, *id);
                    answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(removed)});
                    request.applied = true;
                }
            } else if (received.command == kNameTest) {
                const NVItem* item = packet.findItem(kNameField);
                if (item != nullptr && item->data != nullptr && item->size > 0) {
                    const auto* data = reinterpret_cast<const char*>(item->data);
                    // Stops at the first NUL or at the end of the field, so a name without a NUL
                    // is not read past its bytes.
                    request.name = std::string(data, std::find(data, data + item->size, '\0'));
                    // Names are read from the stored texts on each test, so a store that renames a
                    // macro counts at once.
                    const bool exists = std::any_of(macros.begin(), macros.end(), [&](const Macro& macro) {
                        return macro.owner == owner &&
                               asciiLower(valueOf(macro.plainText, "name")) == asciiLower(request.name);
                    });
                    TNVPacket answer(kNameAnswer);
                    RecordingServerLink::addByte(answer, kExistsField, exists ? 1 : 0);
                    answers.push_back({NvRecordingServer::Channel::Command, NvRecordingServer::packetBytes(answer)});
                    request.applied = true;
                }
            }
            requests.push_back(request);
            // The callback is copied under the lock and called after it is released, since a
            // callback that reads the macros would otherwise block on the same mutex.
            if (request.applied && (received.command == kStore || received.command == kDelete)) {
                notify = onChanged;
            }
        }
        // Waiters wake before the answers are returned to the server, so a finished wait does not
        // mean that the client has its answer yet.
        changed.notify_all();
        if (notify) {
            notify();
        }
        return answers;
    }
};

UserServerMacros::UserServerMacros(NvRecordingServer& server, std::vector<Macro> macros)
    : state_(std::make_shared<State>()), server_(server)
{
    // Starts numbering above the given ids: with 1 and 7, the first new macro gets 8. This has to
    // come before the move below, which takes the vector's contents.
    for (const Macro& macro : macros) {
        state_->lastId = std::max(state_->lastId, macro.id);
    }
    // Needs no lock, as nothing else can reach the state until the handlers are registered.
    state_->macros = std::move(macros);
    // The responders hold the state, not the stand-in: a call already under way on the server's thread may
    // outlive it.
    for (uint32_t command : {kListRequest, kStore, kDelete, kNameTest}) {
        server_.respond(command, [state = state_](const NvRecordingServer::ReceivedPacket& received) {
            return state->handle(received);
        });
    }
}

// Uses the server through a reference, so the server must outlive this object.
UserServerMacros::~UserServerMacros()
{
    for (uint32_t command : {kListRequest, kStore, kDelete, kNameTest}) {
        server_.respond(command, nullptr);
    }
}

// Once this is set, macros with an empty owner match no client, so those given to the constructor
// or to add need their owner filled in.
void UserServerMacros::setOwners(OwnerOf ownerOf)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ownerOf = std::move(ownerOf);
}

// A request already under way may have copied the previous function and can still call it after
// this returns.
void UserServerMacros::setChanged(std::function<void()> changed)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->onChanged = std::move(changed);
}

std::vector<uint8_t> UserServerMacros::listPacket(const std::string& owner) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->listLocked(owner);
}

// The caller picks a free id: a duplicate is appended too, and lookups by id find the earlier
// entry. Raising lastId keeps later new macros clear of this id. Neither the request record nor
// the change callback is involved.
void UserServerMacros::add(Macro macro)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lastId = std::max(state_->lastId, macro.id);
    state_->macros.push_back(std::move(macro));
}

std::vector<UserServerMacros::Macro> UserServerMacros::macros() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->macros;
}

// Searches the macros of all owners. The text's own "id" line may differ from the id asked for, as
// with a new macro sent with "id=0".
std::optional<std::string> UserServerMacros::storedText(int32_t id) const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const Macro& macro : state_->macros) {
        if (macro.id == id) {
            return macro.plainText;
        }
    }
    return std::nullopt;
}

std::vector<UserServerMacros::Request> UserServerMacros::requests() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

std::vector<UserServerMacros::Request> UserServerMacros::requests(const std::vector<uint32_t>& commands) const
{
    std::vector<Request> found;
    // requests() locks and returns a copy, so this function must not hold the mutex itself.
    for (const Request& request : requests()) {
        if (std::find(commands.begin(), commands.end(), request.command) != commands.end()) {
            found.push_back(request);
        }
    }
    return found;
}

// Counts from the start of the store, not from this call: to wait for a second store, ask for 2.
// Refused requests count too, and a count already reached returns at once.
bool UserServerMacros::waitForRequests(uint32_t command, size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] {
        return size_t(std::count_if(state_->requests.begin(), state_->requests.end(),
                                    [command](const Request& request) { return request.command == command; })) >= count;
    });
}

std::string UserServerMacros::macroText(int32_t id, const std::string& name, const std::vector<std::string>& lines)
{
    std::string text = "[macro]\r\nid=" + std::to_string(id) + "\r\nname=" + name + "\r\nactive=1\r\n";
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// With id 5 and section "macro5", "[macro]\r\nid=0\r\nname=A\r\n" becomes
// "[macro5]\r\nid=5\r\nname=A\r\n".
std::string UserServerMacros::sectionText(const Macro& macro, const std::string& section)
{
    std::vector<std::string> lines = linesOf(macro.plainText);
    const auto header =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind('[', 0) == 0; });
    // Added lines take the line end of the first line, so a "\n" text stays that way. "\r\n" is
    // used when there is none to copy.
    const std::string end = lines.empty() ? std::string("\r\n") : lineEnd(lines.front());
    const std::string ending = end.empty() ? std::string("\r\n") : end;
    size_t headerIndex = 0;
    if (header != lines.end()) {
        // Kept as an index because inserting into the vector would invalidate the iterator.
        headerIndex = size_t(header - lines.begin());
        lines[headerIndex] = "[" + section + "]" + ending;
    } else {
        lines.insert(lines.begin(), "[" + section + "]" + ending);
    }
    const std::string idLine = "id=" + std::to_string(macro.id);
    const auto found =
        std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return hasKey(line, "id"); });
    // The line keeps its place and its own line end, but the key is written in lower case: "ID=0"
    // becomes "id=5".
    if (found != lines.end()) {
        *found = idLine + lineEnd(*found);
    } else {
        // Directly below the header, so that the id belongs to this section.
        lines.insert(lines.begin() + std::ptrdiff_t(headerIndex) + 1, idLine + ending);
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
    }
    // Sections of one list stay apart even when a text does not end its last line.
    if (!text.empty() && text.back() != '\n') {
        text += ending;
    }
    return text;
}

// The first match wins, whatever section it is in, and only the first '=' splits: "name=a=b" gives
// "a=b". A missing key and an empty value both give an empty string.
std::string UserServerMacros::valueOf(const std::string& text, const std::string& key)
{
    for (const std::string& line : linesOf(text)) {
        if (hasKey(line, key)) {
            const std::string value = bare(line);
            return value.substr(value.find('=') + 1);
        }
    }
    return std::string();
}

}  // namespace vexor::test
