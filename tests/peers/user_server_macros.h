// The viewer macro store of the user-server stand-in: the operator's viewer macros that the user server
// keeps, on top of the NVPacket stand-in, answered as the user server does.
// - 0x40110172 (list request): 0x40110173 with field 0x40110014 (a 32-bit count, then the text): every
//   stored macro as a section "[macro<id>]" of one ini text, in store order;
// - 0x40110174 (store): field 0x40110014 holds one macro's ini text (section "[macro]") enciphered with the
//   site set of the key file in use; it is deciphered and kept byte for byte. Its "id" 0 (or none) makes a
//   new macro under the next number, a stored id replaces that macro. The answer 0x40110177 carries the
//   stored text, its "id" set to the stored id;
// - 0x40110176 (delete): field 0x40110005, the id as a 32-bit integer; a stored macro is removed and
//   0x40110178 with the same field answers;
// - 0x4011015B (name test): field 0x110006, the name and a NUL; 0x4011015C answers with field 0x40110002,
//   one byte, 1 when a stored macro has that name (ASCII case ignored), else 0.
// Unknown ids and undecipherable texts are recorded and answered with nothing. Packets are read and built
// field by field here, never through the client's records.
//
// With owners (setOwners), the store keeps each user's macros apart, as the user server does: a client's
// requests see and change only the macros of the user its connection belongs to, a new macro becomes that
// user's, and a client of no known user is answered with nothing. Ids stay unique across all users.
//
//   NvRecordingServer server(options);
//   UserServerMacros store(server, {{1, UserServerMacros::macroText(1, "Morning")}});
//   ... the client asks for the list, saves, deletes, asks names ...
//   ASSERT_TRUE(store.waitForRequests(3, 10s));
//   store.storedText(2);                          // the deciphered text the client sent for macro 2
//
// The stand-in owns the server's responders of those four commands while it lives. Every public function
// may be called from any thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

class UserServerMacros {
public:
    static constexpr uint32_t kListRequest = 0x40110172;
    static constexpr uint32_t kList = 0x40110173;
    static constexpr uint32_t kStore = 0x40110174;
    static constexpr uint32_t kDelete = 0x40110176;
    static constexpr uint32_t kUpdated = 0x40110177;
    static constexpr uint32_t kRemoved = 0x40110178;
    static constexpr uint32_t kNameTest = 0x4011015B;
    static constexpr uint32_t kNameAnswer = 0x4011015C;

    struct Macro {
        int32_t id = 0;
        std::string plainText;  // one section "[macro]" as the client sent it
        std::string owner;  // the user whose macro it is; empty without owners
    };

    // One request as it arrived and what came of it.
    struct Request {
        uint32_t command = 0;
        int32_t id = 0;  // the macro named, or the number a new macro was given
        std::string name;  // of a name test
        bool deciphered = false;  // a store's text came enciphered with the site set
        std::string plainText;
        bool applied = false;  // false: an unknown id, an undecipherable text or a malformed packet
    };

    explicit UserServerMacros(NvRecordingServer& server, std::vector<Macro> macros = {});
    ~UserServerMacros();
    UserServerMacros(const UserServerMacros&) = delete;
    UserServerMacros& operator=(const UserServerMacros&) = delete;

    // The user of a client's connection (empty: none known). Set before clients connect.
    using OwnerOf = std::function<std::string(uint32_t clientNumber)>;
    void setOwners(OwnerOf ownerOf);
    // Called after every store or delete that changed the macros, on the server's thread, without the
    // store's lock held (it may read the macros).
    void setChanged(std::function<void()> changed);

    // As another client of the operator stores a macro: kept under its id, nothing is sent.
    void add(Macro macro);
    std::vector<Macro> macros() const;
    std::optional<std::string> storedText(int32_t id) const;
    // The list answer (0x40110173) of the owner's macros, as the list request gets it and as a user server
    // pushes it after a user's authorization.
    std::vector<uint8_t> listPacket(const std::string& owner) const;
    std::vector<Request> requests() const;
    // The requests of the commands, in arrival order.
    std::vector<Request> requests(const std::vector<uint32_t>& commands) const;
    // Waits until `count` requests of the command were handled.
    bool waitForRequests(uint32_t command, size_t count, std::chrono::milliseconds timeout) const;

    // A plain one-macro text: section "[macro]", the id, the name, active, then the further lines as given
    // (each "key=value", without line ends).
    static std::string macroText(int32_t id, const std::string& name, const std::vector<std::string>& lines = {});
    // The macro's text under the section, its first "id" key (ASCII case ignored) set to the macro's id, or
    // an "id" line added after the header when it has none.
    static std::string sectionText(const Macro& macro, const std::string& section);
    // The value of the first key of that name (ASCII case ignored) in a plain text; empty when none.
    static std::string valueOf(const std::string& text, const std::string& key);

private:
    struct State;
    std::shared_ptr<State> state_;
    NvRecordingServer& server_;
};

}  // namespace vexor::test
