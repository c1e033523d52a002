// The websocket peers of the client's tests:
// - WsStandin: python3-websockets (an implementation independent of Beast) as a separate program, over ws
//   or wss, reporting what it saw as lines (tests/peers/ws_standin.py);
// - BeastWebsocketPeer: a Boost.Beast server inside the test process on 127.0.0.1, which records every
//   upgrade request as it arrived and then echoes, or accepts TCP and never answers.
#pragma once

#include "tests/peers/peer_process.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

class WsStandin {
public:
    struct Options {
        std::string certificate;  // with key: wss
        std::string key;
        bool deflate = true;  // accept the permessage-deflate offer
        uint16_t port = 0;
        // Not empty: every binary message is appended whole to this file (read back by binaryMessages).
        std::string binaryFile;
    };

    WsStandin() : WsStandin(Options()) {}
    explicit WsStandin(const Options& options);

    bool ok() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // "ws://127.0.0.1:<port>" + path, or wss.
    std::string url(const std::string& path) const;
    // The rest of the next event line that begins with prefix ("TEXT ", "CLOSED "...), earlier lines
    // skipped; "" after the time-out.
    std::string waitFor(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The rest of every event line read so far (by waitFor) that begins with prefix, in arrival order.
    std::vector<std::string> linesSeen(const std::string& prefix) const;
    // The binary messages written to the options' file so far, each whole and in arrival order. A message
    // whose BINARY line was seen is in the file.
    std::vector<std::string> binaryMessages() const;

private:
    std::unique_ptr<PeerProcess> process_;
    std::string binaryFile_;
    uint16_t port_ = 0;
    bool tls_ = false;
};

// One upgrade request as the peer received it.
struct UpgradeHead {
    std::string target;
    std::vector<std::pair<std::string, std::string>> fields;  // in arrival order, names as sent
    // The value of the first field of that name (any case); "" when absent.
    std::string field(const std::string& name) const;
    bool has(const std::string& name) const;
};

class BeastWebsocketPeer {
public:
    enum class Mode {
        Echo,  // record the upgrade request, accept it, send every message back
        Silent,  // accept TCP and read, never answer
    };
    struct Options {
        Mode mode = Mode::Echo;
        bool deflate = true;  // accept permessage-deflate
        uint16_t port = 0;
    };

    BeastWebsocketPeer() : BeastWebsocketPeer(Options()) {}
    explicit BeastWebsocketPeer(const Options& options);
    ~BeastWebsocketPeer();
    BeastWebsocketPeer(const BeastWebsocketPeer&) = delete;
    BeastWebsocketPeer& operator=(const BeastWebsocketPeer&) = delete;

    bool ok() const;
    uint16_t port() const;
    // Waits until count requests have arrived; all received so far.
    std::vector<UpgradeHead> heads(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // TCP connections accepted so far.
    int connections() const;
    // Waits until count TCP connections have been accepted; false after the time-out.
    bool waitForConnections(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    struct Private;

private:
    std::shared_ptr<Private> d_;
};

}  // namespace vexor::test
