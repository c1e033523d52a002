#include "common/http/user_management/user_management_records.h"

#include "common/marshalling/visitors/marshalling_wrappers.h"
#include "common/system/crypto/crypto_wipe.h"

#include <limits>

namespace vms_common::user_management_client {

using marshalling::Attributes;
using marshalling::IVisitor;
using marshalling::kCheckNonEmpty;
using marshalling::kCheckRange;
using marshalling::kCheckRequired;
using marshalling::kSecret;

namespace {

// Context masks: 2 read, 4 create body, 16 update body, 8 only the server entries carry.
constexpr uint32_t kUserRead = 2;
constexpr uint32_t kUserAll = 22;
constexpr uint32_t kUserCreate = 6;
constexpr uint32_t kUserUpdate = 18;
constexpr uint32_t kUserServer = 30;
constexpr int32_t kUserMaxInt = std::numeric_limits<int32_t>::max();

const Attributes<std::string> kUserReadText(kUserRead, 0);

void visitUserIdentity(IVisitor& visitor, std::string& id, std::string& type, std::string& href)
{
    visitor.visitString("id", id, kUserReadText);
    visitor.visitString("type", type, kUserReadText);
    visitor.visitString("href", href, kUserReadText);
}

}  // namespace

VexorUser::~VexorUser()
{
    crypto::wipe(password);
    crypto::wipe(digest);
    for (std::string& old : oldPasswords) {
        crypto::wipe(old);
    }
}

void VexorUser::accept(IVisitor& visitor)
{
    visitor.beginObject("VexorUser");
    visitUserIdentity(visitor, id, type, href);
    visitor.visitString("foreignKey", foreignKey, kUserReadText);
    visitor.visitString("username", username, Attributes<std::string>(kUserAll, kCheckRequired | kCheckNonEmpty));
    visitor.visitString("password", password,
                        Attributes<std::string>(kUserCreate, kCheckRequired | kCheckNonEmpty | kSecret));
    visitor.visitString("digest", digest, Attributes<std::string>(kUserRead, kSecret));
    visitor.visitBool("isAdmin", isAdmin, Attributes<bool>(kUserAll, 0));
    visitor.visitBool("firstLogin", firstLogin, Attributes<bool>(kUserRead, 0));
    visitor.visitString("name", name, Attributes<std::string>(kUserAll, 0));
    visitor.visitString("email", email, Attributes<std::string>(kUserAll, 0));
    marshalling::visitVector(visitor, "oldPasswords", oldPasswords, Attributes<std::string>(kUserRead, kSecret));
    visitor.endObject("VexorUser");
}

VexorPassword::~VexorPassword()
{
    crypto::wipe(password);
}

void VexorPassword::accept(IVisitor& visitor)
{
    visitor.beginObject("VexorPassword");
    visitor.visitString("password", password, Attributes<std::string>(kUserUpdate, kCheckRequired | kSecret));
    visitor.endObject("VexorPassword");
}

void VexorRoleItem::accept(IVisitor& visitor)
{
    visitor.beginObject("VexorRoleItem");
    visitor.visitString("id", id, Attributes<std::string>(kUserAll, kCheckRequired | kCheckNonEmpty));
    visitor.visitString("name", name, Attributes<std::string>(kUserAll, 0));
    visitor.endObject("VexorRoleItem");
}

void VexorRole::accept(IVisitor& visitor)
{
    const Attributes<std::string> list(kUserRead, 0);
    visitor.beginObject("VexorRole");
    visitUserIdentity(visitor, id, type, href);
    visitor.visitString("name", name, Attributes<std::string>(kUserAll, kCheckRequired | kCheckNonEmpty));
    visitor.visitInt32("ptzPriority", ptzPriority, Attributes<int32_t>(kUserAll, 0, 0, kUserMaxInt));
    visitor.visitString("defaultMultiLayout", defaultMultiLayout, Attributes<std::string>(kUserAll, 0));
    visitor.visitString("userScheme", userScheme, Attributes<std::string>(kUserAll, 0));
    marshalling::visitVector(visitor, "users", users, list);
    marshalling::visitVector(visitor, "servers", servers, list);
    marshalling::visitVector(visitor, "deviceGroups", deviceGroups, list);
    marshalling::visitVector(visitor, "monitors", monitors, list);
    marshalling::visitVector(visitor, "multiLayouts", multiLayouts, list);
    marshalling::visitVector(visitor, "layouts", layouts, list);
    marshalling::visitVector(visitor, "fixedLayouts", fixedLayouts, list);
    marshalling::visitVector(visitor, "viewerMacros", viewerMacros, list);
    marshalling::visitVector(visitor, "functions", functions, list);
    visitor.endObject("VexorRole");
}

void DeviceGroupItem::accept(IVisitor& visitor)
{
    const Attributes<std::string> required(kUserCreate, kCheckRequired | kCheckNonEmpty);
    visitor.beginObject("DeviceGroupItem");
    visitor.visitString("id", id, required);
    visitor.visitString("name", name, required);
    visitor.visitString("serverId", serverId, required);
    visitor.visitInt32("deviceId", deviceId,
                       Attributes<int32_t>(kUserCreate, kCheckRequired | kCheckNonEmpty | kCheckRange, 1, kUserMaxInt));
    visitor.endObject("DeviceGroupItem");
}

void VexorDeviceGroup::accept(IVisitor& visitor)
{
    visitor.beginObject("VexorDeviceGroup");
    visitUserIdentity(visitor, id, type, href);
    visitor.visitString("name", name, Attributes<std::string>(kUserAll, kCheckRequired | kCheckNonEmpty));
    visitor.visitBool("sequence", sequence, Attributes<bool>(kUserAll, 0));
    visitor.visitInt32("interval", interval, Attributes<int32_t>(kUserAll, kCheckRange, 1, 3600));
    marshalling::visitVector(visitor, "devices", devices, Attributes<std::string>(kUserRead, 0));
    visitor.endObject("VexorDeviceGroup");
}

void VexorServer::accept(IVisitor& visitor)
{
    const Attributes<std::string> text(kUserServer, 0);
    visitor.beginObject("VexorServer");
    visitor.visitString("id", id, Attributes<std::string>(kUserServer, kCheckRequired | kCheckNonEmpty));
    visitor.visitString("host", host, text);
    // 65536, not 65535: the service's own rule, which the client keeps so that both agree.
    visitor.visitInt32("port", port, Attributes<int32_t>(kUserServer, kCheckRange, 1024, 65536));
    visitor.visitString("name", name, text);
    visitor.visitBool("loginAs", loginAs, Attributes<bool>(kUserServer, 0));
    visitor.visitString("username", username, text);
    visitor.visitString("userId", userId, text);
    visitor.endObject("VexorServer");
}

void ForeignUser::accept(IVisitor& visitor)
{
    const Attributes<std::string> text(kUserAll, 0);
    visitor.beginObject("ForeignUser");
    visitor.visitString("id", id, text);
    visitor.visitString("username", username, text);
    visitor.visitString("name", name, text);
    visitor.visitString("email", email, text);
    visitor.endObject("ForeignUser");
}

void PasswordHistory::accept(IVisitor& visitor)
{
    visitor.beginObject("ReUsePassword");
    visitor.visitString("id", id, kUserReadText);
    visitor.visitString("href", href, kUserReadText);
    visitor.visitString("type", type, kUserReadText);
    visitor.visitBool("enabled", enabled, Attributes<bool>(kUserUpdate, 0));
    visitor.visitInt32("count", count, Attributes<int32_t>(kUserUpdate, kCheckRange, 1, kUserMaxInt));
    visitor.endObject("ReUsePassword");
}

void EnabledProvider::accept(IVisitor& visitor)
{
    const Attributes<bool> flag(kUserUpdate, 0);
    visitor.beginObject("EnabledProvider");
    visitor.visitBool("vexor", vexor, flag);
    visitor.visitBool("keycloak", keycloak, flag);
    visitor.visitBool("oidc", oidc, flag);
    visitor.endObject("EnabledProvider");
}

IdentityProvider::~IdentityProvider()
{
    crypto::wipe(clientSecret);
}

void IdentityProvider::accept(IVisitor& visitor)
{
    const Attributes<std::string> required(kUserAll, kCheckRequired | kCheckNonEmpty);
    visitor.beginObject("IdentityProvider");
    visitUserIdentity(visitor, id, type, href);
    marshalling::visitNested(visitor, "enabled", enabled, Attributes<std::string>(kUserAll, kCheckRequired));
    visitor.visitString("tokenUri", tokenUri, required);
    visitor.visitString("queryUri", queryUri, required);
    visitor.visitString("clientId", clientId, required);
    visitor.visitString("clientSecret", clientSecret,
                        Attributes<std::string>(kUserAll, kCheckRequired | kCheckNonEmpty | kSecret));
    marshalling::visitNested(visitor, "oidc", oidc, Attributes<std::string>(kUserAll, 0));
    visitor.endObject("IdentityProvider");
}

void IdentityProviderTypes::accept(IVisitor& visitor)
{
    visitor.beginObject("IdentityProviderTypes");
    visitUserIdentity(visitor, id, type, href);
    marshalling::visitVector(visitor, "types", types, Attributes<std::string>(kUserRead, 0));
    visitor.endObject("IdentityProviderTypes");
}

}  // namespace vms_common::user_management_client
