#include "common/network/payload/payload_login_records.h"

#include "common/base/process/version_info.h"

#include <memory>
#include <string.h>

namespace vms_common::network {

namespace {

using nv::MemberList;
using nv::NStringMember;
using nv::TypeMember;

template <typename T>
void add(MemberList& members, const char* name, T& value)
{
    members.push_back(std::make_unique<TypeMember<T>>(name, value));
}

// Overwrites a secret's bytes before its memory goes back to the heap.
void wipe(std::string& text)
{
    if (!text.empty()) {
        explicit_bzero(&text[0], text.size());
    }
}

// This program's version as "major.minor.build", read once.
const std::string& programVersionText()
{
    static const std::string text = VersionInfo().version;
    return text;
}

}  // namespace

// ---- AuthenticationRequest

AuthenticationRequest::AuthenticationRequest() : version(programVersionText())
{
}

AuthenticationRequest::AuthenticationRequest(std::string host, std::string username, std::string password,
                                             int connectionType, int loginKind)
    : loginKind(loginKind), host(std::move(host)), username(std::move(username)), password(std::move(password)),
      connectionType(connectionType), version(programVersionText())
{
}

AuthenticationRequest::~AuthenticationRequest()
{
    wipe(password);
    wipe(hashedPassword);
}

uint32_t AuthenticationRequest::messageId() const
{
    return loginKind == 1 ? kCmdAuthenticationRequest : kCmdAuthenticationRequestOther;
}

void AuthenticationRequest::describeMembers(MemberList& members)
{
    add(members, "username", username);
    add(members, "hashedPassword", hashedPassword);
    add(members, "connectionType", connectionType);
    add(members, "uniqueId", uniqueId);
    add(members, "version", version);
    add(members, "description", description);
}

// ---- AuthenticationResponse

AuthenticationResponse::~AuthenticationResponse()
{
    wipe(password);
    wipe(token);
}

void AuthenticationResponse::describeMembers(MemberList& members)
{
    add(members, "success", success);
    add(members, "userId", userId);
    add(members, "foreignKey", foreignKey);
    add(members, "username", username);
    add(members, "isAdmin", isAdmin);
    add(members, "firstLogin", firstLogin);
    add(members, "oldPasswords", oldPasswords);
}

// ---- the other records

void AuthorizationRequest::describeMembers(MemberList& members)
{
    add(members, "userId", userId);
    add(members, "username", username);
    add(members, "connectionType", connectionType);
    add(members, "description", description);
    add(members, "unixSocketAuthorization", unixSocketAuthorization);
}

void AuthorizationResponse::describeMembers(MemberList& members)
{
    add(members, "success", success);
    add(members, "error", error);
    add(members, "username", username);
    add(members, "userId", userId);
}

void ClientInformation::describeMembers(MemberList& members)
{
    add(members, "uniqueId", uniqueId);
    add(members, "description", description);
}

void ClientConnections::describeMembers(MemberList& members)
{
    add(members, "serverId", serverId);
    add(members, "connections", connections);
}

LoginCommand::~LoginCommand()
{
    wipe(token);
}

void LoginCommand::describeMembers(MemberList& members)
{
    add(members, "host", host);
    add(members, "port", port);
    members.push_back(std::make_unique<NStringMember>("token", token));
}

void LogoutCommand::describeMembers(MemberList& members)
{
    add(members, "host", host);
}

void WatchdogMessage::describeMembers(MemberList& members)
{
    add(members, "serverId", serverId);
    add(members, "code", code);
    add(members, "message", message);
}

}  // namespace vms_common::network
