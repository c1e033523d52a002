#include "common/marshalling/data_dict/data_dict_resources.h"

#include "common/marshalling/visitors/marshalling_attributes.h"

namespace vms_common::data_dict::resources {

using reflect::kFlagReadOnly;
using reflect::kFlagSecret;
using reflect::MemberMap;

namespace {

void addText(MemberMap& map, const char* name, std::string& field, uint32_t flags = 0)
{
    map.emplace<reflect::TypeMember<std::string>>(name, &field, flags);
}
void addInt(MemberMap& map, const char* name, int& field, uint32_t flags = 0)
{
    map.emplace<reflect::TypeMember<int>>(name, &field, flags, 0, 0);
}
void addBool(MemberMap& map, const char* name, bool& field, uint32_t flags = 0)
{
    map.emplace<reflect::TypeMember<bool>>(name, &field, flags);
}
template <typename T>
void addObject(MemberMap& map, const char* name, T& field)
{
    map.add(name, std::make_unique<reflect::ObjectMember<T>>(&field));
}

}  // namespace

bool Object::equals(const Object& other) const
{
    return id == other.id && href == other.href && type == other.type;
}

void Object::members(MemberMap& map)
{
    map.clear();
    addText(map, "id", id, kFlagReadOnly);
    addText(map, "href", href, kFlagReadOnly);
    addText(map, "type", type, kFlagReadOnly);
}

void ErrorResponse::members(MemberMap& map)
{
    addInt(map, "status", status);
    addInt(map, "code", code);
    addInt(map, "severity", severity);
    addText(map, "name", name);
    addText(map, "message", message);
}

void OnvifAudioDevice::members(MemberMap& map)
{
    map.clear();
    addText(map, "id", id);
    addText(map, "name", name);
    addText(map, "host", host);
    addInt(map, "port", port);
    addText(map, "username", username, kFlagSecret);
    addText(map, "password", password, kFlagSecret);
}

void EdgeDevices::members(MemberMap& map)
{
    Object::members(map);
    addText(map, "name", name, kFlagReadOnly);
    addText(map, "cloudDeviceId", cloudDeviceId);
    addText(map, "cloudServerId", cloudServerId);
    addBool(map, "enabled", enabled);
    addText(map, "edgeDeviceId", edgeDeviceId);
    addText(map, "server", server);
    addText(map, "cloudDevice", cloudDevice);
    addBool(map, "autoSync", autoSync);
}

void EdgeServers::members(MemberMap& map)
{
    Object::members(map);
    addText(map, "name", name, kFlagReadOnly);
    addText(map, "host", host);
    addInt(map, "port", port);
    addText(map, "username", username, kFlagSecret);
    addText(map, "password", password, kFlagSecret);
    addInt(map, "retention", retention);
    addInt(map, "bandwidth", bandwidth);
    addBool(map, "authorised", authorised, kFlagReadOnly);
    addInt(map, "threshold", threshold);
}

void EdgeRequest::members(MemberMap& map)
{
    Object::members(map);
    addText(map, "start", start);
    addText(map, "end", end);
    addText(map, "status", status);
    addText(map, "serverId", serverId);
    addText(map, "deviceId", deviceId);
    addText(map, "bandwidth", bandwidth);
    addText(map, "createdAt", createdAt);
    addText(map, "action", action, kFlagReadOnly);
    addText(map, "location", location);
    addBool(map, "internal", internal);
    addText(map, "token", token, kFlagSecret);
    addObject(map, "device", device);
    addInt(map, "progress", progress);
    addText(map, "deviceName", deviceName, kFlagReadOnly);
    addText(map, "lastFailedSyncDate", lastFailedSyncDate);
}

void TokenResponse::members(MemberMap& map)
{
    addText(map, "access_token", access_token, kFlagSecret);
    addText(map, "token_type", token_type);
    addInt(map, "expires_in", expires_in);
    addText(map, "refresh_token", refresh_token, kFlagSecret);
}

void UserResponse::members(MemberMap& map)
{
    Object::members(map);
    // "id" and "type" named again over the base fields: the base members stay (read-only).
    addText(map, "id", id);
    addText(map, "type", type);
    addText(map, "username", username, kFlagSecret);
    addText(map, "name", name);
    addBool(map, "isAdmin", isAdmin);
}

void AuthorizationDelegate::members(MemberMap& map)
{
    map.clear();
    addText(map, "grantType", grantType);
    addText(map, "clientId", clientId);
    addText(map, "clientSecret", clientSecret, kFlagSecret);
    addObject(map, "tokens", tokens);
}

void ValidateTokenResponse::members(MemberMap& map)
{
    addText(map, "grant_type", grant_type);
    addObject(map, "user", user);
    addInt(map, "iat", iat);
    addInt(map, "exp", exp);
}

void UserScheme::accept(marshalling::IVisitor& visitor)
{
    using marshalling::Attributes;
    const Attributes<std::string> identity(marshalling::kContextIdentity, 0);
    const Attributes<std::string> required(marshalling::kContextAll,
                                           marshalling::kCheckRequired | marshalling::kCheckNonEmpty);
    const Attributes<std::string> colour(marshalling::kContextAll, 0);
    visitor.beginObject("userscheme");
    visitor.visitString("id", id, identity);
    visitor.visitString("type", type, identity);
    visitor.visitString("href", href, identity);
    visitor.visitString("name", name, required);
    std::pair<const char*, std::string*> colours[] = {{"connection", &connection},
                                                      {"motion", &motion},
                                                      {"alarm", &alarm},
                                                      {"quirogeneral", &quirogeneral},
                                                      {"pavro", &pavro},
                                                      {"sarnel", &sarnel},
                                                      {"facefound", &facefound},
                                                      {"facematch", &facematch},
                                                      {"plaviklicenseplatefound", &plaviklicenseplatefound},
                                                      {"plavikmatch", &plavikmatch},
                                                      {"licenseplatenotread", &licenseplatenotread},
                                                      {"licenseplatenotfound", &licenseplatenotfound},
                                                      {"aid", &aid},
                                                      {"pos", &pos},
                                                      {"system", &system},
                                                      {"plugins", &plugins},
                                                      {"bookmarks", &bookmarks},
                                                      {"temperature", &temperature},
                                                      {"preset", &preset},
                                                      {"dorsk", &dorsk},
                                                      {"edge", &edge},
                                                      {"storage", &storage},
                                                      {"videotag", &videotag},
                                                      {"database", &database},
                                                      {"citilog", &citilog},
                                                      {"exportpath", &exportpath},
                                                      {"licenseplatespeed", &licenseplatespeed}};
    for (auto& [fieldName, field] : colours) {
        visitor.visitString(fieldName, *field, colour);
    }
}

}  // namespace vms_common::data_dict::resources
