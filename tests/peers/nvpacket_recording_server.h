// A recording server for tests: speaks NVPacket on 127.0.0.1 or another loopback address (port 0, and
// optionally on local sockets), greets, checks the login and plays a script. It records every packet it
// receives.
//
//   NvRecordingServer::Options options;
//   options.version = "2.6.0";
//   options.connectionNumber = 7;
//   options.accounts = {{"op", hashedPassword, "", "uid-1"}};
//   NvRecordingServer server(options);
//   server.on(0x40030200, {{NvRecordingServer::payloadBytes(deviceList)}});   // reply to a command
//   ... connect the client to server.commandPort() / server.streamPort() ...
//   auto info = server.waitForPacket(0x400200DF, std::chrono::seconds(2));    // ClientInformation
//   server.pushEvery(NvRecordingServer::Channel::Stream, picture, std::chrono::milliseconds(40), 25);
//   server.dropConnections(NvRecordingServer::Channel::Command);
//
// Login, as a recording server answers it (each answer goes back on the same connection):
// - on accepting a command connection it sends the greeting 0x20020001: field 0 the version text, 1 the
//   connection number, 2 the server id, 3 the greeting text, 4 an int 0, and 5 (id 0x400E0006) the extra
//   text when there is one;
// - 0x400200C9 (authentication): a server whose version is below 2.6 reads the old form (user 0x400101F6,
//   hashed password 0x400101F7), a newer one the current form (AuthenticationRequest); the other form is
//   refused. The answer 0x400200D7 accepts an account with that user name and hashed password;
// - 0x400200DA (login of another kind): accepted when the hashed-password field holds an account's token;
// - 0x400200DB (authorization): 0x400200DC accepts an account's user id and user name, or any request
//   with unixSocketAuthorization that arrives over a local socket;
// - 0x20020002 (connection type 4): with an account's user name and hashed password the server answers
//   0x00110001 when answerType4Login is set, else it stays silent;
// - on a stream connection, 0x20020001 registers it; registrationNumbers() tells the numbers received.
// - 0x10020001 (keep-alive) on a command connection: answered with a keep-alive, as a server shows it is
//   there (answerKeepAlive, on unless switched off).
// A scripted reply (on) for a command replaces the built-in answer; a responder (respond) computes the
// answers from the packet received and wins over both. setSilent(true) stops every answer: a server that
// went silent with its connections open.
//
// With numberConnections each command connection is greeted with a number of its own (connectionNumber,
// then one more for each further connection), as a server that serves several clients does; a client's
// stream connection registers with its command connection's number, so that the answers a responder
// sends on the stream channel, and pushTo, reach only that client's stream connection.
//
// All network work runs on the server's own thread; every public function may be called from any thread.
#pragma once

#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_members.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

class NvRecordingServer {
public:
    enum class Channel { Command, Stream };

    struct Account {
        std::string username;
        std::string hashedPassword;  // accepted in authentications
        std::string token;  // accepted in logins of another kind (0x400200DA)
        std::string userId;
        bool isAdmin = false;
    };

    struct Options {
        std::string version = "2.6.0";
        uint32_t connectionNumber = 7;
        unsigned long long serverId = 1;
        std::string greetingText = "NVPacket test server";
        std::string extraText;
        bool greet = true;
        bool answerType4Login = true;
        std::vector<Account> accounts;
        // Also listen on these local socket paths when not empty.
        std::string commandSocketPath;
        std::string streamSocketPath;
        // The loopback address to listen on: several servers on one port stand for several hosts (inside a
        // network namespace every 127.x.y.z reaches the loopback).
        std::string address = "127.0.0.1";
        // The TCP ports to listen on (0: any free one); a server started again takes its predecessor's.
        uint16_t commandPort = 0;
        uint16_t streamPort = 0;
        // Each command connection greeted with a number of its own (see above).
        bool numberConnections = false;
        // The packets received are kept for received() and the waits; with a limit, only the latest ones
        // (a long-running peer would grow without end).
        size_t mostKept = 0;
        // Each keep-alive on a command connection answered with one.
        bool answerKeepAlive = true;
    };

    // What to do when a command arrives: send the packets in order, then close the connection if drop.
    struct Action {
        std::vector<std::vector<uint8_t>> packets;
        bool drop = false;
    };

    struct ReceivedPacket {
        Channel channel = Channel::Command;
        int connection = 0;  // 1 for the first connection accepted on that channel, 2 for the next...
        bool local = false;  // came over a local socket
        uint32_t command = 0;
        std::vector<uint8_t> bytes;  // the whole packet as received
        std::chrono::steady_clock::time_point time;
        // The client's connection number: a command connection's greeting number, a stream connection's
        // registered one (0 before it registered).
        uint32_t clientNumber = 0;

        // The packet parsed again (for reading its fields).
        vms_common::network::TNVPacket packet() const;
    };

    // Answers computed from a received packet: each goes out on its channel (the connection the packet came
    // on for Command when it came over a command connection, every open stream connection for Stream).
    struct Answer {
        Channel channel = Channel::Command;
        std::vector<uint8_t> bytes;
    };
    // Runs on the server's thread with no lock of the server held.
    using Responder = std::function<std::vector<Answer>(const ReceivedPacket&)>;

    NvRecordingServer();
    explicit NvRecordingServer(Options options);
    ~NvRecordingServer();
    NvRecordingServer(const NvRecordingServer&) = delete;
    NvRecordingServer& operator=(const NvRecordingServer&) = delete;

    // Closes every connection and stops the server's thread now; the object stays usable for calls that
    // only change its script (respond, on), so that stand-ins on it can be taken down after it. The
    // destructor does the same.
    void shutdown();

    uint16_t commandPort() const;
    uint16_t streamPort() const;

    // ---- script
    void on(uint32_t command, Action action);
    void respond(uint32_t command, Responder responder);
    // The responder installed for the command (empty when none), e.g. to wrap it in another.
    Responder responderOf(uint32_t command) const;
    void setSilent(bool silent);
    // Sends the bytes on every open connection of the channel.
    void push(Channel channel, std::vector<uint8_t> bytes);
    // Sends the bytes on the open connections of the channel with that client number (see ReceivedPacket).
    // A droppable packet (a live picture) is left out for a connection that still has more than
    // kMostQueuedPictureBytes to write, as a server drops pictures for a client that reads too slowly; the
    // bound is in bytes, not packets, so that a client of many small streams gets every picture of a moment.
    void pushTo(Channel channel, uint32_t clientNumber, std::vector<uint8_t> bytes, bool droppable = false);
    static constexpr size_t kMostQueuedPictureBytes = size_t(16) << 20;
    // The droppable packets left out so far, over every connection.
    uint64_t droppedPictures() const;
    // Returns once every push and send asked for before the call has been handled on the server's thread
    // (written, queued or left out); at once after shutdown.
    void settle() const;
    // A connection whose peer leaves more than this many bytes unread is closed, as a server gives up a
    // client that stopped reading.
    static constexpr size_t kMostQueuedBytes = size_t(64) << 20;
    // While refusing, every connection is closed as soon as it is accepted (a server that has stopped).
    void setRefusing(bool refusing);
    // Called on the server's thread when a connection closes, with its channel and client number.
    void setClosedHandler(std::function<void(Channel, uint32_t)> handler);
    // Sends the bytes count times, one every interval, on every open connection of the channel.
    void pushEvery(Channel channel, std::vector<uint8_t> bytes, std::chrono::milliseconds interval, int count);
    void stopPushing();
    // Sends the packet count times on every open connection of the channel, as fast as the client reads:
    // the next copies are written once the last were taken by the socket. Ends after count copies, when the
    // connection closes or at stopFlooding. What is sent to the connection meanwhile follows the last copy.
    void flood(Channel channel, std::vector<uint8_t> bytes, uint64_t count);
    void stopFlooding();
    // The copies of flooded packets written so far, over every connection.
    uint64_t floodedPackets() const;
    // Closes every open connection of the channel.
    void dropConnections(Channel channel);

    // ---- record
    std::vector<ReceivedPacket> received() const;
    std::vector<ReceivedPacket> received(uint32_t command) const;
    // The first packet with that command received since the server started (or already received).
    std::optional<ReceivedPacket> waitForPacket(uint32_t command, std::chrono::milliseconds timeout) const;
    // Waits until count packets with that command were received.
    bool waitForPacketCount(uint32_t command, size_t count, std::chrono::milliseconds timeout) const;
    // Connections accepted so far, and those closed so far, on the channel.
    int acceptedCount(Channel channel) const;
    int closedCount(Channel channel) const;
    bool waitForAccepted(Channel channel, int count, std::chrono::milliseconds timeout) const;
    bool waitForClosed(Channel channel, int count, std::chrono::milliseconds timeout) const;
    // Connection numbers of the stream registrations received.
    std::vector<uint32_t> registrationNumbers() const;

    // ---- packets for scripts
    // The packet finished and copied out.
    static std::vector<uint8_t> packetBytes(vms_common::network::TNVPacket& packet);
    static std::vector<uint8_t> payloadBytes(const vms_common::network::nv::Payload& payload);
    // A command without fields (for instance 0x00110001).
    static std::vector<uint8_t> commandBytes(uint32_t command);
    // A notice 0x400200D2 or 0x400200D3 with its text in field 0x4011000F.
    static std::vector<uint8_t> noticeBytes(uint32_t command, const std::string& text);

    // The version rule of the login: true when the text reads as major.minor below 2.6.
    static bool isOldVersion(const std::string& version);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace vexor::test
