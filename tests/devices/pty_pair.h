// A pseudo-terminal pair made by socat, started and stopped by the test by process id: the client's end
// ("com") stands for a COM port, the far end ("peer") for the keyboard.
//
//   PtyPair pty;
//   ASSERT_TRUE(pty.start());
//   ScopedEnv com("VEXOR_COM1", pty.comPath().c_str());
//   pty.peerWrite({0xFF, 0x01});                    // the keyboard sends
//   auto bytes = pty.peerRead(7, 10s);               // what the client wrote
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/common/test_support.h"

namespace vexor::test {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();

    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Starts socat and waits (at most 20 s) for both ends; false with the reason in error().
    bool start();
    // Stops socat (SIGTERM, then reaps it): both ends hang up.
    void stop();
    bool running() const { return pid_ > 0; }

    std::string comPath() const { return dir_.path() + "/com"; }
    std::string peerPath() const { return dir_.path() + "/peer"; }
    const std::string& error() const { return error_; }

    // Writes to the far end (opened on first use); false when not all could be written.
    bool peerWrite(const std::vector<uint8_t>& bytes);
    // Reads from the far end until count bytes arrived or the time ran out.
    std::vector<uint8_t> peerRead(size_t count, std::chrono::milliseconds timeout);
    // Reads from the far end until text arrived (true) or the time ran out.
    bool peerWaitFor(const std::string& text, std::chrono::milliseconds timeout, std::string* seen = nullptr);

private:
    bool openPeer();

    TempDir dir_;
    pid_t pid_ = -1;
    int peerFd_ = -1;
    std::string error_;
    std::string peerBuffer_;
};

}  // namespace vexor::test
