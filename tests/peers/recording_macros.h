// The macro store of the recording-server stand-in: the macro requests that travel as HTTP requests inside
// NVPackets (0x401C0001 on "server/macros" and "server/macros/<id>") applied as a recording server does.
// A POST stores its body under the next number, a PUT replaces the stored macro with that id, a DELETE
// removes it; "GET /server/macros" is answered with the macro list (0x4001019F, one plain ini text per
// macro) and "GET /server/macros/<id>" with that macro (0x400101A1, the id then its text). Bodies are
// "text/ini" texts enciphered with the site set of the key file in use (the test's own); they are
// deciphered and kept byte for byte, and read here from the wire, never through the client's records.
//
//   NvRecordingServer server(options);
//   RecordingMacros macros(server);
//   ... the client saves a new macro and asks for the list ...
//   ASSERT_TRUE(macros.waitForRequests(2, 10s));
//   macros.requests()[0].resource();             // "POST server/macros"
//   macros.storedText(1);                        // the deciphered body the server keeps as macro 1
//
// The stand-in owns the server's responder for 0x401C0001 while it lives; requests on other paths are
// recorded by the server only. Every public function may be called from any thread.
#pragma once

#include "tests/peers/nvpacket_recording_server.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

class RecordingMacros {
public:
    // One macro request as it arrived and what came of it.
    struct Request {
        std::string method;
        std::string path;  // without the leading "/"
        std::string contentType;
        std::string body;  // the body up to its Content-Length, as sent (enciphered)
        bool deciphered = false;  // false: no body, a plain one, or one not enciphered with the site set
        std::string plainText;
        int32_t id = 0;  // the macro the request named, or the number a POST was given
        bool applied = false;  // false: an unknown id, an undecipherable body or an unknown request

        std::string resource() const { return method + " " + path; }
    };

    struct Macro {
        int32_t id = 0;
        std::string plainText;  // as the client sent it
    };

    // Answers the macro requests from now on; the server must outlive the stand-in. Numbers given to
    // POSTs start after the highest id of the macros given.
    explicit RecordingMacros(NvRecordingServer& server, std::vector<Macro> macros = {});
    ~RecordingMacros();
    RecordingMacros(const RecordingMacros&) = delete;
    RecordingMacros& operator=(const RecordingMacros&) = delete;

    std::vector<Macro> macros() const;
    // The deciphered text stored for the id, as the client sent it.
    std::optional<std::string> storedText(int32_t id) const;
    std::vector<Request> requests() const;
    // Waits until `count` macro requests were handled.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    // The text a list or one-macro reply carries for the macro: its text with the value of its first "id"
    // key (compared without regard to case) set to the stored id, or an "id" line added after the section
    // header when it has none.
    static std::string listedText(const Macro& macro);
    static std::vector<uint8_t> listReply(const std::vector<Macro>& macros);
    static std::vector<uint8_t> macroReply(const Macro& macro);

private:
    struct State;
    std::shared_ptr<State> state_;
    NvRecordingServer& server_;
};

}  // namespace vexor::test
