// REST resources of the data dictionary. Each Object describes its fields in a member map (members);
// the JSON serializers and the table models work only through that map. UserScheme is no Object: it
// presents its fields to a marshalling visitor instead.
#pragma once

#include <string>

#include "common/marshalling/data_dict/data_dict_members.h"
#include "common/marshalling/visitors/marshalling_visitor.h"

namespace vms_common::data_dict::resources {

class Object {
public:
    Object() = default;
    Object(const Object&) = default;
    Object(Object&&) = default;
    Object& operator=(const Object&) = default;
    Object& operator=(Object&&) = default;
    virtual ~Object() = default;

    // Identity: id, href and type byte for byte; no other field takes part.
    bool equals(const Object& other) const;
    // Empties the map, then adds "id", "href" and "type" (read-only texts).
    virtual void members(reflect::MemberMap& map);

    std::string id;
    std::string href;
    std::string type;
};

class ErrorResponse : public Object {
public:
    void members(reflect::MemberMap& map) override;
    int status = 0;
    int code = 0;
    int severity = 0;
    std::string name;
    std::string message;
};

// Its own "id" (sent in bodies) and no href or type. The credentials are marked secret.
class OnvifAudioDevice : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string name;
    std::string host;
    int port = 0;
    std::string username;
    std::string password;
};

class EdgeDevices : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string name;
    std::string cloudDeviceId;
    std::string cloudServerId;
    bool enabled = false;
    std::string edgeDeviceId;
    std::string server;
    std::string cloudDevice;
    bool autoSync = false;
};

class EdgeServers : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string name;
    std::string host;
    std::string username;
    std::string password;
    int port = 443;
    int retention = 168;
    int bandwidth = 10000000;
    bool authorised = false;
    int threshold = 120;
};

class EdgeRequest : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string start;
    std::string end;
    std::string status;
    std::string serverId;
    std::string deviceId;
    std::string bandwidth;
    std::string createdAt;
    EdgeDevices device;
    int progress = 0;
    std::string lastFailedSyncDate;
    std::string token;
    std::string deviceName;
    std::string action;
    std::string location;
    bool internal = false;
};

class TokenResponse : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string access_token;
    std::string token_type;
    int expires_in = 0;
    std::string refresh_token;
};

class UserResponse : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string username;
    std::string name;
    bool isAdmin = false;
};

class AuthorizationDelegate : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string grantType;
    std::string clientId;
    std::string clientSecret;
    TokenResponse tokens;
};

class ValidateTokenResponse : public Object {
public:
    void members(reflect::MemberMap& map) override;
    std::string grant_type;
    UserResponse user;
    int iat = 0;
    int exp = 0;
};

// The colours one user scheme gives each event category, and the export folder.
class UserScheme {
public:
    UserScheme() = default;
    explicit UserScheme(std::string name) : name(std::move(name)) {}
    UserScheme(const UserScheme&) = default;
    UserScheme(UserScheme&&) = default;
    UserScheme& operator=(const UserScheme&) = default;
    UserScheme& operator=(UserScheme&&) = default;
    virtual ~UserScheme() = default;

    // Begin-object "userscheme", one text visit per field ("exportpath" before "licenseplatespeed"),
    // no end-object.
    void accept(marshalling::IVisitor& visitor);

    std::string id;
    std::string type;
    std::string href;
    std::string name;
    std::string connection = "#BBBBBB";
    std::string motion = "#BBBBBB";
    std::string alarm = "#BBBBBB";
    std::string quirogeneral = "#BBBBBB";
    std::string pavro = "#BBBBBB";
    std::string sarnel = "#BBBBBB";
    std::string facefound = "#BBBBBB";
    std::string facematch = "#BBBBBB";
    std::string plaviklicenseplatefound = "#BBBBBB";
    std::string plavikmatch = "#BBBBBB";
    std::string licenseplatenotread = "#BBBBBB";
    std::string licenseplatenotfound = "#BBBBBB";
    std::string aid = "#BBBBBB";
    std::string pos = "#BBBBBB";
    std::string system = "#BBBBBB";
    std::string plugins = "#BBBBBB";
    std::string bookmarks = "#BBBBBB";
    std::string temperature = "#BBBBBB";
    std::string preset = "#BBBBBB";
    std::string dorsk = "#BBBBBB";
    std::string edge = "#BBBBBB";
    std::string storage = "#BBBBBB";
    std::string videotag = "#BBBBBB";
    std::string database = "#BBBBBB";
    std::string citilog = "#BBBBBB";
    std::string licenseplatespeed = "#BBBBBB";
    std::string exportpath = "%userprofile%/Documents/";
};

}  // namespace vms_common::data_dict::resources
