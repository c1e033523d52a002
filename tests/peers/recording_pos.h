// The POS side of the recording-server stand-in: the POS link status (0x400300F5 answered by 0x4001003B
// with the status byte), the POS settings (0x400300F3 by 0x4001029E) and the FTP settings (0x400300F4 by
// 0x4001029F), both as ini texts enciphered with the site set in the counted text field 0x40110014; saves
// 0x401100FE (POS) and 0x401100FD (FTP) are deciphered and kept in the order they arrived, and the last one
// of each is what the next request is answered with, as a server keeps what it was sent. The fields are read
// here from the wire, never through the client's records.
//
//   RecordingPos pos(server, 1, posIni, ftpIni);
//   ... the client asks, edits and saves ...
//   ASSERT_TRUE(pos.waitForSaves(2, 10s));
//   pos.saves()[0].plainText;                    // what the server would now keep
//
// Every public function may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

class RecordingPos {
public:
    struct Save {
        uint32_t command = 0;
        bool deciphered = false;  // false: not enciphered with the site set, or no text field
        std::string plainText;
    };

    RecordingPos(NvRecordingServer& server, uint8_t status, std::string posIni, std::string ftpIni);
    ~RecordingPos();
    RecordingPos(const RecordingPos&) = delete;
    RecordingPos& operator=(const RecordingPos&) = delete;

    // The three requests in the order they arrived.
    std::vector<uint32_t> requests() const;
    std::vector<Save> saves() const;
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    bool waitForSaves(size_t count, std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexor::test
