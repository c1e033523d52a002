// The records of the login handshake and of the messages around a logged-in connection. Each is one
// NVPacket message (nv::Payload); the order of describeMembers is the order of the fields on the wire.
//
//   AuthenticationRequest request(host, "op", password, 2, 1);
//   request.hashedPassword = crypto::hashPassword(password);
//   TNVPacket packet(0);
//   nv::writePayload(request, packet);   // command 0x400200C9: username, hashedPassword, connectionType,
//                                        // uniqueId, version, description
//
// Secrets (password, hashedPassword, token) are overwritten when a record goes and are never logged.
#pragma once

#include "common/network/payload/payload_members.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::network {

constexpr uint32_t kCmdAuthenticationRequest = 0x400200C9;
constexpr uint32_t kCmdAuthenticationRequestOther = 0x400200DA;
constexpr uint32_t kCmdAuthenticationResponse = 0x400200D7;
constexpr uint32_t kCmdAuthorizationRequest = 0x400200DB;
constexpr uint32_t kCmdAuthorizationResponse = 0x400200DC;
constexpr uint32_t kCmdClientInformation = 0x400200DF;
constexpr uint32_t kCmdClientConnections = 0x400E0004;
constexpr uint32_t kCmdLoginCommand = 0x4003010E;
constexpr uint32_t kCmdLogoutCommand = 0x4003010F;
constexpr uint32_t kCmdWatchdogMessage = 0x400E0003;

// A login as the login screens collect it, and the current-form authentication message.
class AuthenticationRequest : public nv::Payload {
public:
    AuthenticationRequest();
    AuthenticationRequest(std::string host, std::string username, std::string password, int connectionType,
                          int loginKind);
    AuthenticationRequest(const AuthenticationRequest& other) = default;
    AuthenticationRequest& operator=(const AuthenticationRequest& other) = default;
    ~AuthenticationRequest() override;

    // 0x400200C9 for login kind 1, 0x400200DA for any other.
    uint32_t messageId() const override;
    void describeMembers(nv::MemberList& members) override;

    int loginKind = 1;  // not sent
    std::string host;  // not sent
    std::string username;  // field 0
    std::string password;  // not sent; as typed
    std::string hashedPassword;  // field 1; also the token of the token login
    int connectionType = 0;  // field 2
    unsigned long long uniqueId = 0;  // field 3
    std::string version;  // field 4; this program's "major.minor.build"
    std::string description;  // field 5
};

// The result of every server login method, and the answer 0x400200D7.
class AuthenticationResponse : public nv::Payload {
public:
    AuthenticationResponse() = default;
    AuthenticationResponse(const AuthenticationResponse& other) = default;
    AuthenticationResponse& operator=(const AuthenticationResponse& other) = default;
    ~AuthenticationResponse() override;

    uint32_t messageId() const override { return kCmdAuthenticationResponse; }
    void describeMembers(nv::MemberList& members) override;

    bool success = false;  // field 0
    std::string userId;  // field 1
    std::string foreignKey;  // field 2
    std::string username;  // field 3
    std::string password;  // not sent; the password of the login, when it had one
    bool isAdmin = false;  // field 4
    bool firstLogin = false;  // field 5
    std::vector<std::string> oldPasswords;  // field 6
    std::string token;  // not sent; the login token, when the method obtained one
    std::string host;  // not sent; the server that answered
    uint16_t port = 0;  // not sent
};

// Sent instead of an authentication on connections that log in through a login method.
class AuthorizationRequest : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdAuthorizationRequest; }
    void describeMembers(nv::MemberList& members) override;

    std::string userId;  // field 0
    std::string username;  // field 1
    int connectionType = -1;  // field 2
    std::string description;  // field 3
    bool unixSocketAuthorization = false;  // field 4
};

class AuthorizationResponse : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdAuthorizationResponse; }
    void describeMembers(nv::MemberList& members) override;

    bool success = false;  // field 0
    std::string error;  // field 1
    std::string username;  // field 2
    std::string userId;  // field 3
};

class ClientInformation : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdClientInformation; }
    void describeMembers(nv::MemberList& members) override;

    unsigned long long uniqueId = 0;  // field 0
    std::string description;  // field 1
};

class ClientConnections : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdClientConnections; }
    void describeMembers(nv::MemberList& members) override;

    unsigned long long serverId = 0;  // field 0
    std::string connections;  // field 1
};

// A remote login order to the client's command API.
class LoginCommand : public nv::Payload {
public:
    LoginCommand() = default;
    LoginCommand(const LoginCommand& other) = default;
    LoginCommand& operator=(const LoginCommand& other) = default;
    ~LoginCommand() override;

    uint32_t messageId() const override { return kCmdLoginCommand; }
    void describeMembers(nv::MemberList& members) override;

    std::string host;  // field 0
    int port = 0;  // field 1
    std::string token;  // field 2, counted text
};

class LogoutCommand : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdLogoutCommand; }
    void describeMembers(nv::MemberList& members) override;

    std::string host;  // field 0
};

class WatchdogMessage : public nv::Payload {
public:
    uint32_t messageId() const override { return kCmdWatchdogMessage; }
    void describeMembers(nv::MemberList& members) override;

    unsigned long long serverId = 0;  // field 0
    int code = 0;  // field 1
    std::string message;  // field 2
};

}  // namespace vms_common::network
