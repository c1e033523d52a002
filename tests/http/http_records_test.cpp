// The REST collection records and the user-management records: their JSON per context mask, typed in by
// hand from the records' member tables, and what the strict reader reports.
#include "common/http/oidc/oidc_provider.h"
#include "common/http/rest_collection/rest_collection_records.h"
#include "common/http/user_management/user_management_records.h"
#include "common/marshalling/json/marshalling_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace json = vms_common::marshalling::json;
namespace um = vms_common::user_management_client;
namespace rc = vms_common::rest_collection;
namespace oidc = vms_common::oidc;

// Every member gets a value other than the default, so a member that a context leaves out shows as
// a gap in the expected text. Four cases and the round trip share this record: a changed value
// here has to be changed in the expected texts of user_update, user_create, user_everything and
// user_without_secrets too. Of the twelve members set, the body without secrets drops password,
// digest and oldPasswords.
um::VexorUser sampleUser()
{
    um::VexorUser user;
    user.id = "u1";
    user.type = "users";
    user.href = "/usermanagement/v1/users/u1";
    user.foreignKey = "fk";
    user.username = "jane";
    user.password = "pw";
    user.digest = "dg";
    user.name = "Jane Doe";
    user.email = "jane@example.com";
    user.isAdmin = true;
    user.firstLogin = true;
    user.oldPasswords = {"o1"};
    return user;
}

// Sets just two of the lists, users and functions. The others stay empty on purpose:
// role_everything expects them as [], which shows that an empty list is written and not left out.
um::VexorRole sampleRole()
{
    um::VexorRole role;
    role.id = "r1";
    role.type = "roles";
    role.href = "/r/r1";
    role.name = "Operators";
    role.ptzPriority = 3;
    role.defaultMultiLayout = "ml";
    role.userScheme = "us";
    role.users = {{"u1", "jane"}};
    role.functions = {{"f1", "Export"}};
    return role;
}

// The interval of 10 lies inside the 1 to 3600 that the strict reader accepts, and the device id
// of 4 is above its lower bound of 1. The single nested item lets both the dump and the round trip
// check a list of records.
um::VexorDeviceGroup sampleGroup()
{
    um::VexorDeviceGroup group;
    group.id = "g1";
    group.type = "devicegroups";
    group.href = "/g/g1";
    group.name = "Gate";
    group.sequence = true;
    group.interval = 10;
    um::DeviceGroupItem item;
    item.id = "i1";
    item.serverId = "s1";
    item.deviceId = 4;
    item.name = "Cam 4";
    group.devices = {item};
    return group;
}

// loginAs, username and userId are set along with the address because the contexts 8 and 16 are
// both expected to write all seven members.
um::VexorServer sampleServer()
{
    um::VexorServer server;
    server.id = "s1";
    server.host = "10.0.0.5";
    server.port = 51410;
    server.name = "Main";
    server.loginAs = true;
    server.username = "op";
    server.userId = "u9";
    return server;
}

// keycloak is left alone, so the update body shows an unset flag written as false beside two that
// are true. The outer clientId and the one inside oidc differ, so a mix-up of the two levels would
// change the dump.
um::IdentityProvider sampleIdentityProvider()
{
    um::IdentityProvider provider;
    provider.id = "p1";
    provider.type = "identityproviders";
    provider.href = "/p/p1";
    provider.enabled.vexor = true;
    provider.enabled.oidc = true;
    provider.tokenUri = "https://idp/token";
    provider.queryUri = "https://idp/query";
    provider.clientId = "client";
    provider.clientSecret = "s3cret";
    // This equals the value a freshly read provider holds, so comparing it after a round trip
    // would prove nothing. RoundTrips therefore replaces it before writing.
    provider.oidc.redirectUri = "http://127.0.0.1:10003/authorized";
    provider.oidc.pathToBrowser = "/usr/bin/browser";
    provider.oidc.authorityUri = "https://idp/realm";
    provider.oidc.clientId = "vexor";
    provider.oidc.configuration.authorizationEndpoint = "https://idp/auth";
    provider.oidc.configuration.tokenEndpoint = "https://idp/tok";
    provider.oidc.configuration.endSessionEndpoint = "https://idp/logout";
    provider.oidc.configuration.userinfoEndpoint = "https://idp/me";
    return provider;
}

// One row of the body table. make is a function and not a finished value, so the record is built
// and serialized while its own test runs, not while the table is being registered.
struct RecordBodyCase {
    const char* name;
    std::function<nlohmann::json()> make;
    std::string expected;  // nlohmann's compact dump: keys in byte order
};

// googletest finds this overload through the namespace of its argument and uses it to show the
// parameter. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RecordBodyCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordBody : public ::testing::TestWithParam<RecordBodyCase> {};

// Compares the whole text, so a member too many fails just as a missing one does. The order in
// which a record lists its members has no influence, because nlohmann sorts the keys of an object.
TEST_P(RecordBody, Json)
{
    EXPECT_EQ(GetParam().make().dump(), GetParam().expected);
}

// The context passed to serialize decides which members are written. With the sample user, 2
// writes all twelve, 4 writes the name, address, admin flag and password, and 16 writes the same
// without the password.
constexpr int kRecordCreate = 4;
constexpr int kRecordUpdate = 16;
constexpr int kRecordRead = 2;

// Two forms of "nothing selected" appear in these rows. A record of which the context selects no
// member becomes null, while a nested record inside a body that is written becomes an empty
// object: identity_provider_create expects {} for both enabled and oidc. The last argument turns
// the row name into the test name, so names must be unique and use letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBody,
    ::testing::Values(
        RecordBodyCase{"user_update", [] { return json::serialize(sampleUser(), kRecordUpdate); },
                       R"({"email":"jane@example.com","isAdmin":true,"name":"Jane Doe","username":"jane"})"},
        RecordBodyCase{
            "user_create", [] { return json::serialize(sampleUser(), kRecordCreate); },
            R"({"email":"jane@example.com","isAdmin":true,"name":"Jane Doe","password":"pw","username":"jane"})"},
        RecordBodyCase{"user_everything", [] { return json::serialize(sampleUser(), kRecordRead); },
                       R"({"digest":"dg","email":"jane@example.com","firstLogin":true,"foreignKey":"fk",)"
                       R"("href":"/usermanagement/v1/users/u1","id":"u1","isAdmin":true,"name":"Jane Doe",)"
                       R"("oldPasswords":["o1"],"password":"pw","type":"users","username":"jane"})"},
        RecordBodyCase{"user_without_secrets", [] { return json::serializeWithoutSecrets(sampleUser()); },
                       R"({"email":"jane@example.com","firstLogin":true,"foreignKey":"fk",)"
                       R"("href":"/usermanagement/v1/users/u1","id":"u1","isAdmin":true,"name":"Jane Doe",)"
                       R"("type":"users","username":"jane"})"},
        RecordBodyCase{"password_update",
                       [] {
                           // The reverse of the user record: here the password belongs to the
                           // update context 16, whereas a user carries it in the create context 4
                           // and not in 16.
                           um::VexorPassword password;
                           password.password = "new";
                           return json::serialize(password, kRecordUpdate);
                       },
                       R"({"password":"new"})"},
        RecordBodyCase{"password_create_selects_nothing",
                       [] {
                           // The member has a value and is still not written, so the null comes
                           // from the context and not from an empty field.
                           um::VexorPassword password;
                           password.password = "new";
                           return json::serialize(password, kRecordCreate);
                       },
                       "null"},
        RecordBodyCase{"role_create", [] { return json::serialize(sampleRole(), kRecordCreate); },
                       R"({"defaultMultiLayout":"ml","name":"Operators","ptzPriority":3,"userScheme":"us"})"},
        RecordBodyCase{"role_update", [] { return json::serialize(sampleRole(), kRecordUpdate); },
                       R"({"defaultMultiLayout":"ml","name":"Operators","ptzPriority":3,"userScheme":"us"})"},
        RecordBodyCase{"role_everything", [] { return json::serialize(sampleRole(), kRecordRead); },
                       R"({"defaultMultiLayout":"ml","deviceGroups":[],"fixedLayouts":[],)"
                       R"("functions":[{"id":"f1","name":"Export"}],"href":"/r/r1","id":"r1","layouts":[],)"
                       R"("monitors":[],"multiLayouts":[],"name":"Operators","ptzPriority":3,"servers":[],)"
                       R"("type":"roles","userScheme":"us","users":[{"id":"u1","name":"jane"}],"viewerMacros":[]})"},
        RecordBodyCase{"device_group_create", [] { return json::serialize(sampleGroup(), kRecordCreate); },
                       R"({"interval":10,"name":"Gate","sequence":true})"},
        RecordBodyCase{"device_group_everything", [] { return json::serialize(sampleGroup(), kRecordRead); },
                       R"({"devices":[{"deviceId":4,"id":"i1","name":"Cam 4","serverId":"s1"}],"href":"/g/g1",)"
                       R"("id":"g1","interval":10,"name":"Gate","sequence":true,"type":"devicegroups"})"},
        RecordBodyCase{"server_context_8", [] { return json::serialize(sampleServer(), 8); },
                       R"({"host":"10.0.0.5","id":"s1","loginAs":true,"name":"Main","port":51410,"userId":"u9",)"
                       R"("username":"op"})"},
        RecordBodyCase{"server_update", [] { return json::serialize(sampleServer(), kRecordUpdate); },
                       R"({"host":"10.0.0.5","id":"s1","loginAs":true,"name":"Main","port":51410,"userId":"u9",)"
                       R"("username":"op"})"},
        RecordBodyCase{"user_context_8_selects_nothing", [] { return json::serialize(sampleUser(), 8); }, "null"},
        RecordBodyCase{"foreign_user_create",
                       [] {
                           // The id is part of this create body. sampleUser also has an id, but
                           // its create body leaves it out.
                           um::ForeignUser user;
                           user.id = "f";
                           user.username = "u";
                           user.name = "n";
                           user.email = "e";
                           return json::serialize(user, kRecordCreate);
                       },
                       R"({"email":"e","id":"f","name":"n","username":"u"})"},
        RecordBodyCase{"password_history_update",
                       [] {
                           // id, href and type are filled in so that their absence from the
                           // expected text means something: an update carries enabled and count
                           // alone.
                           um::PasswordHistory policy;
                           policy.id = "1";
                           policy.href = "/h";
                           policy.type = "ReUsePassword";
                           policy.enabled = true;
                           policy.count = 5;
                           return json::serialize(policy, kRecordUpdate);
                       },
                       R"({"count":5,"enabled":true})"},
        RecordBodyCase{"password_history_never_created",
                       [] {
                           // A count is set, yet context 4 selects no member of this record, so
                           // the result is null.
                           um::PasswordHistory policy;
                           policy.count = 5;
                           return json::serialize(policy, kRecordCreate);
                       },
                       "null"},
        RecordBodyCase{"identity_provider_create",
                       [] { return json::serialize(sampleIdentityProvider(), kRecordCreate); },
                       R"({"clientId":"client","clientSecret":"s3cret","enabled":{},"oidc":{},)"
                       R"("queryUri":"https://idp/query","tokenUri":"https://idp/token"})"},
        RecordBodyCase{"identity_provider_update",
                       [] { return json::serialize(sampleIdentityProvider(), kRecordUpdate); },
                       R"({"clientId":"client","clientSecret":"s3cret","enabled":{"keycloak":false,"oidc":true,)"
                       R"("vexor":true},"oidc":{"authorityUri":"https://idp/realm","clientId":"vexor",)"
                       R"("configuration":{"authorization_endpoint":"https://idp/auth",)"
                       R"("end_session_endpoint":"https://idp/logout","token_endpoint":"https://idp/tok",)"
                       R"("userinfo_endpoint":"https://idp/me"},"pathToBrowser":"/usr/bin/browser"},)"
                       R"("queryUri":"https://idp/query","tokenUri":"https://idp/token"})"},
        RecordBodyCase{"identity_provider_without_secrets",
                       [] {
                           // The row asks about one key instead of spelling out the whole body.
                           // contains looks at the top level of the object and does not search the
                           // nested ones.
                           nlohmann::json all = json::serializeWithoutSecrets(sampleIdentityProvider());
                           // make has to return a JSON value, so the bool is wrapped in one. Its
                           // dump is the word false, which is what the row compares.
                           return nlohmann::json(all.contains("clientSecret"));
                       },
                       "false"},
        RecordBodyCase{"identity_provider_types",
                       [] {
                           // href and type are left unset and are expected as "", so empty texts
                           // are written like any others. The entries of types keep the order
                           // given here, since sorting applies to object keys and not to arrays.
                           um::IdentityProviderTypes types;
                           types.id = "t";
                           types.types = {"vexor", "oidc"};
                           return json::serialize(types, kRecordRead);
                       },
                       R"({"href":"","id":"t","type":"","types":["vexor","oidc"]})"},
        RecordBodyCase{"subscription_create",
                       [] {
                           // Both members belong to the create context, and the topics are written
                           // in the order they were added.
                           rc::VexorSubscription command;
                           command.action = "subscribe";
                           command.topics = {"users", "roles"};
                           return json::serialize(command, kRecordCreate);
                       },
                       R"({"action":"subscribe","topics":["users","roles"]})"},
        RecordBodyCase{"subscription_update_writes_neither",
                       [] {
                           // The same record with the update context: neither member is selected,
                           // so the whole result is null and not an object with an empty list.
                           rc::VexorSubscription command;
                           command.action = "subscribe";
                           command.topics = {"users"};
                           return json::serialize(command, kRecordUpdate);
                       },
                       "null"},
        RecordBodyCase{
            "notification_everything",
            [] {
                // The resource is a record of its own. Context 2 reaches into it, so its id, type
                // and href appear in a nested object.
                rc::VexorNotification notification;
                notification.method = "update";
                notification.originId = "0123";
                notification.resource.id = "u1";
                notification.resource.type = "users";
                notification.resource.href = "/users/u1";
                return json::serialize(notification, kRecordRead);
            },
            R"({"method":"update","originId":"0123","resource":{"href":"/users/u1","id":"u1","type":"users"}})"},
        RecordBodyCase{"error_body_is_not_marshalled",
                       [] {
                           // body is filled although no output is expected for it. Were it ever
                           // added to the marshalled members, this row would fail on the
                           // additional key. status is written as a number, without quotes.
                           rc::VexorError error;
                           error.type = "error";
                           error.status = 404;
                           error.statusMsg = "Not Found";
                           error.message = "no user";
                           error.body = "<html>";
                           return json::serialize(error, kRecordRead);
                       },
                       R"({"message":"no user","status":404,"statusMsg":"Not Found","type":"error"})"}),
    [](const ::testing::TestParamInfo<RecordBodyCase>& info) { return std::string(info.param.name); });

// ---- Reading, with the checks of the strict reader

template <typename Record>
std::vector<std::string> recordReadStrict(const std::string& text, Record& record)
{
    // Collects the messages in the order the reader reports them. The record is filled through the
    // reference, so a caller can check both the messages and the values that were read.
    std::vector<std::string> errors;
    // Reading does not stop at the first message: a user with an empty username and no password
    // yields two entries. The callback refers to the local list, which works because the messages
    // are expected to be there when deserialize returns.
    json::deserialize(
        json::parseText(text), json::kModeStrict, [&](const std::string& error) { errors.push_back(error); }, 0,
        record);
    return errors;
}

TEST(RecordRead_parser, NotificationWithoutOriginId)
{
    // originId is the one member left out. The same text is read twice, so the two results differ
    // by the mode alone.
    const std::string text = R"({"method":"delete","resource":{"id":"7","type":"users","href":"/u/7"}})";
    rc::VexorNotification lenient;
    // With mode 0 and no callback, the missing member simply keeps its empty default and the rest
    // is filled in, the nested resource included.
    json::deserialize(json::parseText(text), 0, nullptr, 0, lenient);
    EXPECT_EQ(lenient.method, "delete");
    EXPECT_EQ(lenient.originId, "");
    EXPECT_EQ(lenient.resource.id, "7");
    EXPECT_EQ(lenient.resource.type, "users");
    EXPECT_EQ(lenient.resource.href, "/u/7");

    // Strict mode reports the gap. The comparison is with the full list, so a second message about
    // another member would fail the test as well.
    rc::VexorNotification strict;
    EXPECT_EQ(recordReadStrict(text, strict), std::vector<std::string>{"missing required field: originId"});
}

// A negative status is taken as it is, in contrast to members such as interval, which have bounds.
// A change that adds a range to status must change this test.
TEST(RecordRead_parser, ErrorStatusHasNoRangeTest)
{
    rc::VexorError error;
    // The four members written by error_body_is_not_marshalled are all present. body is absent and
    // causes no message.
    EXPECT_TRUE(recordReadStrict(R"({"status":-1,"statusMsg":"x","type":"t","message":"m"})", error).empty());
    EXPECT_EQ(error.status, -1);
    EXPECT_EQ(error.statusMsg, "x");
}

// Hiding the read behind a function without arguments removes the record type from the row, so
// groups, servers, users and providers can share one table. An empty errors list means that the
// text must be accepted.
struct RecordRangeCase {
    const char* name;
    std::function<std::vector<std::string>()> read;
    std::vector<std::string> errors;
};

// Same purpose as the overload for RecordBodyCase: a failing row is shown by its name.
void PrintTo(const RecordRangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordRange_parser : public ::testing::TestWithParam<RecordRangeCase> {};

// The lists are compared entry by entry, so the order of the messages counts as well as their
// wording.
TEST_P(RecordRange_parser, Reports)
{
    EXPECT_EQ(GetParam().read(), GetParam().errors);
}

// The record type cannot be deduced from the text, so a row has to name it, as in
// recordReading<um::VexorServer>.
template <typename Record>
std::function<std::vector<std::string>()> recordReading(const std::string& text)
{
    // The text is captured by value because the function runs long after the row was built. A
    // captured reference would point to a temporary string that no longer exists.
    return [text] {
        // Each call starts from a fresh record with its defaults and drops it afterwards. These
        // rows look at the messages, not at the values read.
        Record record;
        return recordReadStrict(text, record);
    };
}

// Bounds are inclusive: an interval of 3600 passes while 0 and 3601 are reported with the same
// message. An empty text that is present is reported as empty and not as missing, so it gives one
// message, not two. Not every absent member is an error: the interval rows omit sequence and get
// no message for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordRange_parser,
    ::testing::Values(
        RecordRangeCase{"interval_0",
                        recordReading<um::VexorDeviceGroup>(R"({"name":"g","interval":0})"),
                        {"value out of bounds (1 - 3600) : interval"}},
        RecordRangeCase{"interval_3601",
                        recordReading<um::VexorDeviceGroup>(R"({"name":"g","interval":3601})"),
                        {"value out of bounds (1 - 3600) : interval"}},
        RecordRangeCase{"interval_3600", recordReading<um::VexorDeviceGroup>(R"({"name":"g","interval":3600})"), {}},
        RecordRangeCase{"device_id_0",
                        recordReading<um::DeviceGroupItem>(R"({"id":"i","name":"n","serverId":"s","deviceId":0})"),
                        {"value out of bounds (1 - 2147483647) : deviceId"}},
        RecordRangeCase{"server_id_empty",
                        recordReading<um::DeviceGroupItem>(R"({"id":"i","name":"n","serverId":"","deviceId":1})"),
                        {"key 'serverId' empty field not allowed"}},
        RecordRangeCase{"port_65536", recordReading<um::VexorServer>(R"({"id":"s","port":65536})"), {}},
        RecordRangeCase{"port_1023",
                        recordReading<um::VexorServer>(R"({"id":"s","port":1023})"),
                        {"value out of bounds (1024 - 65536) : port"}},
        RecordRangeCase{"password_count_0",
                        recordReading<um::PasswordHistory>(R"({"count":0})"),
                        {"value out of bounds (1 - 2147483647) : count"}},
        RecordRangeCase{"user_required_members",
                        recordReading<um::VexorUser>(R"({"username":""})"),
                        {"key 'username' empty field not allowed", "missing required field: password"}},
        // The reader reports missing texts and numbers; a missing object or array keeps its
        // default.
        RecordRangeCase{"identity_provider_required",
                        recordReading<um::IdentityProvider>(R"({"tokenUri":"t","queryUri":"q"})"),
                        {"missing required field: clientId", "missing required field: clientSecret"}},
        RecordRangeCase{"subscription_required",
                        recordReading<rc::VexorSubscription>(R"({"action":""})"),
                        {"key 'action' empty field not allowed"}}),
    [](const ::testing::TestParamInfo<RecordRangeCase>& info) { return std::string(info.param.name); });

// Everything written for recordReading comes back the same.
TEST(RecordRead_parser, RoundTrips)
{
    // Both sides are compared as dumps of context 2, which needs no comparison operator on the
    // record. A member that is never written would go unnoticed this way, so the provider below
    // gets a separate check.
    const um::VexorUser user = sampleUser();
    const auto userCopy = json::deserialize<um::VexorUser>(json::serialize(user, kRecordRead));
    EXPECT_EQ(json::serialize(userCopy, kRecordRead), json::serialize(user, kRecordRead));

    // A copy that can be changed, because the next line must give it a value that differs from the
    // default.
    um::IdentityProvider provider = sampleIdentityProvider();
    // If this value were ever written, the copy would hold it and the last check on the provider
    // would fail.
    provider.oidc.redirectUri = "http://127.0.0.1:4711/elsewhere";
    const auto providerCopy = json::deserialize<um::IdentityProvider>(json::serialize(provider, kRecordRead));
    EXPECT_EQ(json::serialize(providerCopy, kRecordRead), json::serialize(provider, kRecordRead));
    // Checks one member two levels down by its value. Comparing dumps alone would also succeed if
    // both sides lost it.
    EXPECT_EQ(providerCopy.oidc.configuration.endSessionEndpoint, "https://idp/logout");
    // Never marshalled: a provider read from a server redirects to the flow's own local listener.
    EXPECT_EQ(providerCopy.oidc.redirectUri, "http://127.0.0.1:10003/authorized");

    const um::VexorDeviceGroup group = sampleGroup();
    const auto groupCopy = json::deserialize<um::VexorDeviceGroup>(json::serialize(group, kRecordRead));
    // Stops the test here if the list is empty or has another length, since the next lines index
    // its first element.
    ASSERT_EQ(groupCopy.devices.size(), 1u);
    EXPECT_EQ(groupCopy.devices[0].deviceId, 4);
    EXPECT_EQ(groupCopy.devices[0].serverId, "s1");
}

TEST(RecordRead_parser, WrongTypesKeepDefaults)
{
    // The port starts at 0, which lies below its lower bound of 1024. After the failed read it
    // must still be 0, so the default shows that nothing was stored.
    um::VexorServer server;
    // Four members, each with a value of the wrong kind: a number for a text, a text for a number,
    // a text for a flag, and null for a text. Nothing is converted, so "80" does not become 80 and
    // "yes" does not become true.
    const auto errors = recordReadStrict(R"({"id":5,"port":"80","loginAs":"yes","name":null})", server);
    EXPECT_EQ(server.id, "");
    EXPECT_EQ(server.port, 0);
    EXPECT_FALSE(server.loginAs);
    // One message for each of the four wrong members. The count is checked and the wording is not,
    // so messages may be reworded without touching this test.
    EXPECT_EQ(errors.size(), 4u);
}

}  // namespace
