#include "common/base/process/version_info.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/payload/payload_members.h"
#include "tests/network/nvpacket_golden.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Field ids of the member kinds, typed from the wire format rather than taken from the code under test.
constexpr uint32_t kWireBool = 0x40110002;
constexpr uint32_t kWireInt = 0x40110005;
constexpr uint32_t kWireUInt64 = 0x40110012;
constexpr uint32_t kWireText = 0x4011000F;
constexpr uint32_t kWireTextList = 0x40110015;
constexpr uint32_t kWireCountedText = 0x40110014;

using namespace vms_common::network;
using vexor::test::golden::bytesOf;
using vexor::test::golden::streamOf;

TNVPacket finished(const nv::Payload& payload)
{
    TNVPacket packet(0);
    nv::writePayload(payload, packet);
    packet.finish();
    return packet;
}

TNVPacket reparsed(const std::vector<uint8_t>& bytes)
{
    TNVPacket packet{NVStreamHandle()};
    EXPECT_TRUE(packet.setStream(streamOf(bytes)));
    return packet;
}

template <typename Record>
Record readBack(const nv::Payload& payload)
{
    Record record;
    nv::readPayload(record, reparsed(bytesOf(finished(payload))));
    return record;
}

// The ids and order of one record's fields as they go on the wire.
std::vector<uint32_t> fieldIds(const nv::Payload& payload)
{
    TNVPacket packet = reparsed(bytesOf(finished(payload)));
    std::vector<uint32_t> ids;
    for (const auto& item : packet.items()) {
        ids.push_back(item.id);
    }
    return ids;
}

TEST(NvPayload, ClientInformationIsTheGoldenPacket)
{
    ClientInformation info;
    info.uniqueId = 5;
    info.description = "ab";
    EXPECT_EQ(bytesOf(finished(info)), vexor::test::golden::kClientInformation);
}

TEST(NvPayload_parser, ClientInformationReadsFromTheGoldenPacket)
{
    ClientInformation info;
    nv::readPayload(info, reparsed(vexor::test::golden::kClientInformation));
    EXPECT_EQ(info.uniqueId, 5u);
    EXPECT_EQ(info.description, "ab");
}

// Every record's command id and the exact field ids in their order.
TEST(NvPayload, RecordsWriteTheirFieldsInWireOrder)
{
    constexpr uint32_t B = kWireBool, I = kWireInt, U = kWireUInt64, T = kWireText, L = kWireTextList,
                       C = kWireCountedText;
    struct Case {
        const char* name;
        std::unique_ptr<nv::Payload> record;
        uint32_t command;
        std::vector<uint32_t> ids;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"AuthenticationRequest", std::make_unique<AuthenticationRequest>(), 0x400200C9, {T, T, I, U, T, T}});
    cases.push_back(
        {"AuthenticationResponse", std::make_unique<AuthenticationResponse>(), 0x400200D7, {B, T, T, T, B, B, L}});
    cases.push_back({"AuthorizationRequest", std::make_unique<AuthorizationRequest>(), 0x400200DB, {T, T, I, T, B}});
    cases.push_back({"AuthorizationResponse", std::make_unique<AuthorizationResponse>(), 0x400200DC, {B, T, T, T}});
    cases.push_back({"ClientInformation", std::make_unique<ClientInformation>(), 0x400200DF, {U, T}});
    cases.push_back({"ClientConnections", std::make_unique<ClientConnections>(), 0x400E0004, {U, T}});
    cases.push_back({"LoginCommand", std::make_unique<LoginCommand>(), 0x4003010E, {T, I, C}});
    cases.push_back({"LogoutCommand", std::make_unique<LogoutCommand>(), 0x4003010F, {T}});
    cases.push_back({"WatchdogMessage", std::make_unique<WatchdogMessage>(), 0x400E0003, {U, I, T}});
    for (const auto& c : cases) {
        EXPECT_EQ(c.record->messageId(), c.command) << c.name;
        EXPECT_EQ(finished(*c.record).commandId(), c.command) << c.name;
        EXPECT_EQ(fieldIds(*c.record), c.ids) << c.name;
    }
}

TEST(NvPayload, MemberNamesAreTheRecordsOwn)
{
    AuthenticationResponse response;
    nv::MemberList members;
    response.describeMembers(members);
    std::vector<std::string> names;
    for (const auto& member : members) {
        names.push_back(member->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"success", "userId", "foreignKey", "username", "isAdmin", "firstLogin",
                                               "oldPasswords"}));
}

TEST(NvPayload, AuthenticationRequestCarriesThisProgramsVersion)
{
    const AuthenticationRequest request("host", "op", "secret", 2, 1);
    EXPECT_EQ(request.version, VersionInfo().version);
    int major = -1, minor = -1, build = -1;
    char rest = 0;
    EXPECT_EQ(std::sscanf(request.version.c_str(), "%d.%d.%d%c", &major, &minor, &build, &rest), 3) << request.version;
    EXPECT_EQ(request.host, "host");
    EXPECT_EQ(request.password, "secret");
    EXPECT_EQ(request.connectionType, 2);
    EXPECT_EQ(request.loginKind, 1);
    EXPECT_EQ(request.uniqueId, 0u);
    EXPECT_TRUE(request.hashedPassword.empty());
}

TEST(NvPayload, AuthenticationRequestCommandFollowsTheLoginKind)
{
    AuthenticationRequest request("host", "op", "secret", 2, 1);
    EXPECT_EQ(request.messageId(), 0x400200C9u);
    request.loginKind = 2;
    EXPECT_EQ(request.messageId(), 0x400200DAu);
    EXPECT_EQ(finished(request).commandId(), 0x400200DAu);
    request.loginKind = 0;
    EXPECT_EQ(request.messageId(), 0x400200DAu);
}

TEST(NvPayload_parser, RecordsComeBackEqual)
{
    AuthenticationRequest request("server-1", "op", "typed", 2, 1);
    request.hashedPassword = "0123abcd";
    request.uniqueId = 0x1122334455667788ull;
    request.description = "desk 4";
    const auto request2 = readBack<AuthenticationRequest>(request);
    EXPECT_EQ(request2.username, "op");
    EXPECT_EQ(request2.hashedPassword, "0123abcd");
    EXPECT_EQ(request2.connectionType, 2);
    EXPECT_EQ(request2.uniqueId, 0x1122334455667788ull);
    EXPECT_EQ(request2.version, request.version);
    EXPECT_EQ(request2.description, "desk 4");
    EXPECT_EQ(request2.password, "");  // not sent
    EXPECT_EQ(request2.host, "");  // not sent

    AuthenticationResponse response;
    response.success = true;
    response.userId = "u-1";
    response.foreignKey = "fk";
    response.username = "op";
    response.isAdmin = true;
    response.firstLogin = true;
    response.oldPasswords = {"a", "", "c"};
    const auto response2 = readBack<AuthenticationResponse>(response);
    EXPECT_TRUE(response2.success);
    EXPECT_EQ(response2.userId, "u-1");
    EXPECT_EQ(response2.foreignKey, "fk");
    EXPECT_EQ(response2.username, "op");
    EXPECT_TRUE(response2.isAdmin);
    EXPECT_TRUE(response2.firstLogin);
    EXPECT_EQ(response2.oldPasswords, (std::vector<std::string>{"a", "", "c"}));

    AuthorizationRequest authorization;
    authorization.userId = "u-2";
    authorization.username = "viewer";
    authorization.connectionType = 0;
    authorization.description = "d";
    authorization.unixSocketAuthorization = true;
    const auto authorization2 = readBack<AuthorizationRequest>(authorization);
    EXPECT_EQ(authorization2.userId, "u-2");
    EXPECT_EQ(authorization2.username, "viewer");
    EXPECT_EQ(authorization2.connectionType, 0);
    EXPECT_EQ(authorization2.description, "d");
    EXPECT_TRUE(authorization2.unixSocketAuthorization);

    AuthorizationResponse answer;
    answer.success = false;
    answer.error = "denied";
    answer.username = "viewer";
    answer.userId = "u-2";
    const auto answer2 = readBack<AuthorizationResponse>(answer);
    EXPECT_FALSE(answer2.success);
    EXPECT_EQ(answer2.error, "denied");
    EXPECT_EQ(answer2.username, "viewer");
    EXPECT_EQ(answer2.userId, "u-2");

    LoginCommand login;
    login.host = "10.0.0.1";
    login.port = 51410;
    login.token = std::string("tok\0en", 6);  // counted: a zero byte travels
    const auto login2 = readBack<LoginCommand>(login);
    EXPECT_EQ(login2.host, "10.0.0.1");
    EXPECT_EQ(login2.port, 51410);
    EXPECT_EQ(login2.token, login.token);

    WatchdogMessage watchdog;
    watchdog.serverId = 9;
    watchdog.code = -3;
    watchdog.message = "late";
    const auto watchdog2 = readBack<WatchdogMessage>(watchdog);
    EXPECT_EQ(watchdog2.serverId, 9u);
    EXPECT_EQ(watchdog2.code, -3);
    EXPECT_EQ(watchdog2.message, "late");

    ClientConnections connections;
    connections.serverId = 3;
    connections.connections = "a;b";
    const auto connections2 = readBack<ClientConnections>(connections);
    EXPECT_EQ(connections2.serverId, 3u);
    EXPECT_EQ(connections2.connections, "a;b");
}

TEST(NvPayload_parser, TextListsLoseATrailingEmptyElement)
{
    struct Case {
        std::vector<std::string> written;
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {{"one", ""}, {"one"}}, {{""}, {}}, {{}, {}}, {{"", "x"}, {"", "x"}}, {{"a", "b"}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        AuthenticationResponse response;
        response.oldPasswords = c.written;
        EXPECT_EQ(readBack<AuthenticationResponse>(response).oldPasswords, c.read) << c.written.size();
    }
    // An empty list is a field holding just the zero byte, filled to four bytes.
    AuthenticationResponse empty;
    TNVPacket packet = reparsed(bytesOf(finished(empty)));
    const NVItem* list = packet.itemAt(kWireTextList, 6);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size, 4);
    EXPECT_EQ(std::memcmp(list->data, "\0\0\0\0", 4), 0);
}

TEST(NvPayload_parser, TextWithAZeroByteArrivesCut)
{
    ClientInformation info;
    info.description = std::string("ab\0cd", 5);
    EXPECT_EQ(readBack<ClientInformation>(info).description, "ab");
}

// Packets as a peer might send them, built field by field.
TNVPacket packetOf(uint32_t command, const std::function<void(TNVPacket&)>& fields)
{
    TNVPacket packet(command);
    fields(packet);
    packet.finish();
    return reparsed(bytesOf(packet));
}

void addText(TNVPacket& packet, const std::string& text, uint32_t id = kWireText)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), NVKind::Field);
}

TEST(NvPayload_parser, MissingFieldsKeepTheirDefaults)
{
    // The sender left out the first of two texts: the first member takes the second's text.
    AuthorizationRequest request;
    nv::readPayload(request, packetOf(0x400200DB, [](TNVPacket& p) { addText(p, "viewer"); }));
    EXPECT_EQ(request.userId, "viewer");
    EXPECT_EQ(request.username, "");
    EXPECT_EQ(request.connectionType, -1);
    EXPECT_FALSE(request.unixSocketAuthorization);

    // Without the flag in front, every text sits one place early: member i searches from position i on.
    AuthenticationResponse response;
    nv::readPayload(response, packetOf(0x400200D7, [](TNVPacket& p) {
                        addText(p, "u-1");
                        addText(p, "fk");
                        addText(p, "op");
                    }));
    EXPECT_FALSE(response.success);
    EXPECT_EQ(response.userId, "fk");
    EXPECT_EQ(response.foreignKey, "op");
    EXPECT_EQ(response.username, "");
    EXPECT_TRUE(response.oldPasswords.empty());

    // A field of another kind in front is passed over by the forward search.
    ClientInformation info;
    nv::readPayload(info, packetOf(0x400200DF, [](TNVPacket& p) {
                        const int32_t extra = 1;
                        p.addField(kWireInt, &extra, 4, NVKind::Field);
                        const uint64_t id = 77;
                        p.addField(kWireUInt64, &id, 8, NVKind::Field);
                        addText(p, "desk");
                    }));
    EXPECT_EQ(info.uniqueId, 77u);
    EXPECT_EQ(info.description, "desk");
}

TEST(NvPayload_parser, CountedTextIsReadOnlyAtItsOwnPosition)
{
    auto loginWith = [](bool extraInFront) {
        return packetOf(0x4003010E, [extraInFront](TNVPacket& p) {
            if (extraInFront) {
                addText(p, "extra", 0x40110077);
            }
            addText(p, "host");
            const int32_t port = 5;
            p.addField(kWireInt, &port, 4, NVKind::Field);
            NVPacketTextWriter(p).write("token");
        });
    };
    LoginCommand atPosition;
    nv::readPayload(atPosition, loginWith(false));
    EXPECT_EQ(atPosition.token, "token");
    LoginCommand oneLater;
    nv::readPayload(oneLater, loginWith(true));
    EXPECT_EQ(oneLater.host, "host");
    EXPECT_EQ(oneLater.port, 5);
    EXPECT_EQ(oneLater.token, "");
}

TEST(NvPayload_parser, ShortOrOverlongFieldsCountAsMissing)
{
    ClientInformation info;
    info.uniqueId = 99;
    // A 64-bit member whose field holds only 4 bytes.
    nv::readPayload(info, packetOf(0x400200DF, [](TNVPacket& p) {
                        const uint32_t half = 5;
                        p.addField(kWireUInt64, &half, 4, NVKind::Field);
                    }));
    EXPECT_EQ(info.uniqueId, 99u);

    // A flag whose field has no data.
    AuthorizationResponse answer;
    answer.success = true;
    nv::readPayload(answer,
                    packetOf(0x400200DC, [](TNVPacket& p) { p.addField(kWireBool, nullptr, 0, NVKind::Field); }));
    EXPECT_TRUE(answer.success);

    // A counted text whose count runs past its field.
    LoginCommand login;
    login.token = "kept";
    nv::readPayload(login, packetOf(0x4003010E, [](TNVPacket& p) {
                        addText(p, "h");
                        const int32_t port = 1;
                        p.addField(kWireInt, &port, 4, NVKind::Field);
                        const uint8_t overlong[] = {50, 0, 0, 0, 'a', 'b'};
                        p.addField(kWireCountedText, overlong, 6, NVKind::Field);
                    }));
    EXPECT_EQ(login.token, "kept");

    // A flag byte other than 0 or 1 reads as true, not as an invalid bool.
    AuthorizationResponse odd;
    nv::readPayload(odd, packetOf(0x400200DC, [](TNVPacket& p) {
                        const uint8_t two = 2;
                        p.addField(kWireBool, &two, 1, NVKind::Field);
                    }));
    EXPECT_TRUE(odd.success);
}

// Bool texts follow the project's rule: "1", "-1" and "true" in any case are true, "0" and "false" false.
TEST(NvPayload_numbers, MemberTextForms)
{
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    bool flag = false;
    nv::TypeMember<bool> flagMember("flag", flag);
    const struct {
        const char* text;
        bool start;
        bool expected;
    } flags[] = {{"1", false, true}, {"-1", false, true},    {"true", false, true},  {" TRUE ", false, true},
                 {"0", true, false}, {"false", true, false}, {"False", true, false}, {"abc", true, false}};
    for (const auto& c : flags) {
        flag = c.start;
        flagMember.fromString(c.text);
        EXPECT_EQ(flag, c.expected) << c.text;
    }
    flag = true;
    EXPECT_EQ(flagMember.toString(), "1");
    flag = false;
    EXPECT_EQ(flagMember.toString(), "0");

    int number = 0;
    nv::TypeMember<int> numberMember("n", number);
    numberMember.fromString(" -1234567 tail");
    EXPECT_EQ(number, -1234567);
    EXPECT_EQ(numberMember.toString(), "-1234567");

    unsigned long long big = 0;
    nv::TypeMember<unsigned long long> bigMember("big", big);
    bigMember.fromString("18446744073709551615");
    EXPECT_EQ(big, 18446744073709551615ull);
    EXPECT_EQ(bigMember.toString(), "18446744073709551615");

    std::vector<std::string> list;
    nv::TypeMember<std::vector<std::string>> listMember("list", list);
    listMember.fromString("a,,b,");
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(listMember.toString(), "a,,b");

    std::string text;
    nv::NStringMember textMember("token", text);
    textMember.fromString("1,5");
    EXPECT_EQ(textMember.toString(), "1,5");
}

TEST(NvAuthenticators, AnswerWithoutARequest)
{
    FederatedAuthenticator federated("u-7", "fed");
    for (const std::string host : {"", "server-1", "10.0.0.1"}) {
        const auto answer = federated.authenticate(host);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->success);
        EXPECT_EQ(answer->userId, "u-7");
        EXPECT_EQ(answer->username, "fed");
        EXPECT_FALSE(answer->isAdmin);
        EXPECT_FALSE(answer->firstLogin);
        EXPECT_TRUE(answer->foreignKey.empty());
        EXPECT_TRUE(answer->oldPasswords.empty());
        EXPECT_TRUE(answer->host.empty());
        EXPECT_EQ(answer->port, 0);
    }
    EXPECT_EQ(federated.connectionType(), 0);
    EXPECT_FALSE(federated.unixSocketAuthorization());

    FederatedAuthenticator empty("", "");
    EXPECT_TRUE(empty.authenticate("x")->success);
    EXPECT_EQ(empty.authenticate("x")->username, "");

    UnixSocketAuthenticator local(2);
    for (const std::string host : {"", "user-server"}) {
        const auto answer = local.authenticate(host);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->success);
        EXPECT_EQ(answer->username, "Administrator");
        EXPECT_TRUE(answer->isAdmin);
        EXPECT_TRUE(answer->userId.empty());
        EXPECT_FALSE(answer->firstLogin);
    }
    EXPECT_EQ(local.connectionType(), 2);
    EXPECT_TRUE(local.unixSocketAuthorization());

    // Through the interface, as the connection holds them.
    std::unique_ptr<IServerAuthenticator> method = std::make_unique<UnixSocketAuthenticator>(5);
    EXPECT_EQ(method->connectionType(), 5);
    EXPECT_TRUE(method->unixSocketAuthorization());
}

}  // namespace
