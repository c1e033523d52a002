// Failover, login-status and database-configuration records: golden JSON bodies, reader reports and
// NVPacket forms.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "common/base/streams/memory_stream.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/marshalling/records/failover_records.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "tests/common/recording_log_sink.h"

namespace vexor::test {
namespace {

using namespace vms_common::failover;
namespace mj = vms_common::marshalling::json;
namespace mn = vms_common::marshalling::nvpacket;
using vms_common::marshalling::ObjectWrapper;
using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;

// Sets or removes an environment variable for the length of a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old, hadOld_ = true;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable()
    {
        if (hadOld_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(FailoverRecords_numbers, MonitoredServerCreateBody)
{
    ScopedVariable bypass("VEXOR_BYPASS_HTTP_PROXY", nullptr);
    EXPECT_EQ(mj::dumpText(mj::serialize(MonitoredServer(), 4)),
              R"({"autoRestore":false,"autoTakeover":false,"clusterName":"vexor","databaseConnection":)"
              R"({"host":"","password":"","port":5432,"username":""},"host":"","httpPort":443,"isMaster":false,)"
              R"("password":"","port":51410,"username":""})");
    ScopedVariable on("VEXOR_BYPASS_HTTP_PROXY", "true");
    EXPECT_EQ(mj::serialize(MonitoredServer(), 4)["httpPort"], 10000);
}

TEST(FailoverRecords_numbers, BodiesUnderCreateAndUpdateMasks)
{
    EXPECT_TRUE(mj::serialize(FailoverTimeouts(), 4).is_null());
    EXPECT_EQ(mj::dumpText(mj::serialize(FailoverTimeouts(), 16)),
              R"({"abnormalShutdown":5,"connected":5,"keepalive":30,"normalShutdown":15,"started":5})");
    EXPECT_EQ(mj::dumpText(mj::serialize(FailoverOptions(), 4)),
              R"({"databaseConnection":{"host":"","password":"","port":5432,"username":""}})");
    nlohmann::json update = mj::serialize(FailoverOptions(), 16);
    EXPECT_EQ(update.size(), 12u);
    EXPECT_EQ(update["dailyBackupTime"], "1899-12-30 00:00:00");
    EXPECT_FALSE(update.contains("id"));
    EXPECT_EQ(mj::dumpText(mj::serialize(Status(), 4)), R"({"manualRestore":false,"manualTakeover":false})");
    FailoverClient client;
    client.host = "ws1";
    EXPECT_EQ(mj::dumpText(mj::serialize(client, 4)),
              R"({"clusterName":"vexor","host":"ws1","password":"","port":51413,"username":""})");
    FailoverRpcRequest rpc;
    rpc.serverId = "s1";
    EXPECT_EQ(mj::dumpText(mj::serialize(rpc, 4)), R"({"serverId":"s1"})");
    DatabaseConnection connection;
    connection.password = "pw";
    EXPECT_EQ(mj::dumpText(mj::serialize(connection, 16)), R"({"host":"","password":"pw","port":5432,"username":""})");
}

TEST(FailoverRecords, DragFormLeavesPasswordsOut)
{
    MonitoredServer server;
    server.password = "s3cret";
    server.databaseConnection.password = "db-s3cret";
    const std::string text = mj::dumpText(mj::serializeWithoutSecrets(server));
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("\"host\""), std::string::npos);
}

TEST(FailoverRecords, DragAndLogFormsLeaveUserNamesOut)
{
    MonitoredServer server;
    server.username = "monitor-user";
    server.databaseConnection.username = "db-user";
    FailoverClient client;
    client.username = "client-user";
    vms_common::database::config::Options options;
    options.username = "options-user";
    const std::vector<std::pair<std::string, std::string>> forms = {
        {mj::dumpText(mj::serializeWithoutSecrets(server)), mj::dumpText(mj::serialize(server, 16))},
        {mj::dumpText(mj::serializeWithoutSecrets(client)), mj::dumpText(mj::serialize(client, 16))},
        {mj::dumpText(mj::serializeWithoutSecrets(options)), mj::dumpText(mj::serialize(options, 16))},
    };
    for (const auto& [drag, body] : forms) {
        EXPECT_EQ(drag.find("-user"), std::string::npos) << drag;
        EXPECT_EQ(drag.find("username"), std::string::npos) << drag;
        // The bodies sent to the service keep them.
        EXPECT_NE(body.find("-user"), std::string::npos) << body;
    }
}

TEST(FailoverRecords_parser_numbers, ReaderReportsAndKeepsDefaults)
{
    const struct {
        const char* json;
        std::vector<std::string> reports;
        int keepalive;
    } cases[] = {
        {R"({"keepalive":20})", {"value out of bounds (30 - 300) : keepalive"}, 30},
        {R"({"keepalive":300})", {}, 300},
        {R"({"keepalive":"40"})", {"key 'keepalive' must be of type integer"}, 30},
        {R"({"id":"other","keepalive":31})", {"key 'id' is not allowed"}, 31},
    };
    for (const auto& c : cases) {
        FailoverTimeouts timeouts;
        std::vector<std::string> reports;
        mj::deserialize(
            nlohmann::json::parse(c.json), 0, [&](const std::string& t) { reports.push_back(t); }, 16, timeouts);
        EXPECT_EQ(reports, c.reports) << c.json;
        EXPECT_EQ(timeouts.keepalive, c.keepalive) << c.json;
        EXPECT_EQ(timeouts.id, "691ff20d3b6d4f61b4906e5f028c669e");
    }
    for (int port : {0, 65536, 1, 65535}) {
        std::vector<std::string> reports;
        MonitoredServer server;
        nlohmann::json body;
        body["port"] = port;
        body["httpPort"] = port;
        mj::deserialize(
            body, 0, [&](const std::string& t) { reports.push_back(t); }, 0, server);
        const bool inRange = port >= 1 && port <= 65535;
        EXPECT_EQ(reports.empty(), inRange) << port;
        EXPECT_EQ(server.port, inRange ? port : 51410) << port;
    }
    std::vector<std::string> reports;
    MonitoredServer server;
    mj::deserialize(
        nlohmann::json::parse(R"({"port":5.0})"), 0, [&](const std::string& t) { reports.push_back(t); }, 0, server);
    EXPECT_EQ(reports, std::vector<std::string>{"key 'port' must be of type integer"});
}

TEST(FailoverRecords_parser_numbers, StatusReplyWithDescriptorsAndList)
{
    const char* body = R"({"count":1,"href":"/failover/v1/states/","items":[{"id":"42","type":"state","serverId":)"
                       R"(18446744073709551615,"watchdog":{"code":-3,"message":"late","timestamp":45000.5},)"
                       R"("manualTakeover":true}]})";
    States states = mj::deserialize<States>(nlohmann::json::parse(body));
    EXPECT_EQ(states.count, 1);
    ASSERT_EQ(states.items.size(), 1u);
    const Status& status = states.items[0];
    EXPECT_EQ(status.id, "42");
    EXPECT_EQ(status.serverId, UINT64_MAX);
    EXPECT_EQ(status.watchdog.code, -3);
    EXPECT_EQ(status.watchdog.message, "late");
    EXPECT_EQ(status.watchdog.timestamp.value(), 45000.5);
    EXPECT_TRUE(status.manualTakeover);
    // A Logger's id is not part of its JSON form.
    Logger line;
    line.id = "7";
    line.logger = "text";
    EXPECT_EQ(mj::dumpText(mj::serialize(line, 2)), R"({"logger":"text"})");
    ObjectWrapper<Logger> wrapper(line);
    EXPECT_EQ(*wrapper.id(), "7");
    EXPECT_EQ(*wrapper.href(), "");
}

TEST(FailoverRecords, IdentityAndConnectionChecks)
{
    Status status;
    status.setIdentity("42", "state", "");
    EXPECT_EQ(status.href, "/failover/v1/states/42");
    status.setIdentity("42", "state", "/x");
    EXPECT_EQ(status.href, "/x");
    ScopedLogCapture capture;
    DatabaseConnection connection;
    connection.host = "db";
    connection.username = "u";
    connection.port = 0;
    EXPECT_FALSE(connection.isValid("srv1"));
    EXPECT_TRUE(capture->contains("error", "db conn password is empty"));
    EXPECT_TRUE(capture->contains("error", "srv1"));
    connection.password = "p";
    EXPECT_TRUE(connection.isValid("srv1"));
}

std::vector<uint8_t> bytesAfterCommand(const TNVPacket& packet, size_t tail)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(packet.stream()->memory());
    const size_t size = static_cast<size_t>(packet.stream()->size());
    return std::vector<uint8_t>(base + size - tail, base + size);
}

TEST(NvRecords, ClientInformationItemsAsTypedInByHand)
{
    vms_common::network::ClientInformation info;
    info.uniqueId = 5;
    info.description = "ab";
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(info, packet);
    packet.finish();
    const std::vector<uint8_t> expected = {0x03, 0x00, 0x00, 0x20, 0x12, 0x00, 0x11, 0x40, 0x05, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x20,
                                           0x0F, 0x00, 0x11, 0x40, 0x61, 0x62, 0x00, 0x00};
    EXPECT_EQ(bytesAfterCommand(packet, expected.size()), expected);
}

TEST(NvRecords_parser, LoginStatusRoundTripNeverSwapsTheTexts)
{
    ClientLoginStatusResponse response;
    response.id = 7;
    response.username = "U";
    response.host = "H";
    response.ssoEnabled = true;
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(response, packet);
    packet.finish();
    TNVPacket parsed(packet);
    EXPECT_EQ(parsed.commandId(), 0x400200D9u);
    ASSERT_EQ(parsed.items().size(), 4u);
    const uint32_t ids[] = {0x40110005, 0x4011000F, 0x4011000F, 0x40110002};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(parsed.items()[i].id, ids[i]) << i;
    }
    const std::vector<uint8_t> tail = {0x02, 0x00, 0x00, 0x20, 0x0F, 0x00, 0x11, 0x40, 0x48, 0x00, 0x00, 0x00,
                                       0x02, 0x00, 0x00, 0x20, 0x02, 0x00, 0x11, 0x40, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytesAfterCommand(packet, tail.size()), tail);
    ClientLoginStatusResponse copy;
    vms_common::network::nv::readPayload(copy, parsed);
    EXPECT_EQ(copy.id, 7);
    EXPECT_EQ(copy.username, "U");
    EXPECT_EQ(copy.host, "H");
    EXPECT_TRUE(copy.ssoEnabled);

    // A request without its int item keeps id 0; describing twice leaves one set of members.
    TNVPacket empty(0x400200D8);
    empty.finish();
    TNVPacket emptyParsed(empty);
    ClientLoginStatusRequest request;
    vms_common::network::nv::readPayload(request, emptyParsed);
    EXPECT_EQ(request.id, 0);
    vms_common::network::nv::MemberList members;
    response.describeMembers(members);
    response.describeMembers(members);
    EXPECT_EQ(members.size(), 4u);
}

template <typename T>
TNVPacket writtenRecord(T& record, uint32_t command)
{
    TNVPacket packet(command);
    mn::Serializer serializer(packet);
    ObjectWrapper<T> wrapper(record);
    serializer.visit(wrapper);
    packet.finish();
    return TNVPacket(packet);
}

TEST(NvRecords_parser, DatabaseConfigurationMessages)
{
    using namespace vms_common::database::config;
    Options options;
    EXPECT_FALSE(options.isValid());
    TNVPacket packet = writtenRecord(options, kCmdOptions);
    ASSERT_EQ(packet.items().size(), 4u);
    const uint32_t ids[] = {kNVTextFieldId, 0x40110011, kNVTextFieldId, kNVTextFieldId};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(packet.items()[i].id, ids[i]) << i;
    }
    options.username = "postgres";
    options.password = "pw";
    EXPECT_TRUE(options.isValid());
    options.port = 0;
    EXPECT_FALSE(options.isValid());
    options.port = 6543;
    TNVPacket changed = writtenRecord(options, kCmdOptions);
    Options read;
    mn::Deserializer reader(changed);
    ObjectWrapper<Options> optionsWrapper(read);
    reader.visit(optionsWrapper);
    EXPECT_EQ(read.host, "127.0.0.1");
    EXPECT_EQ(read.port, 6543);
    EXPECT_EQ(read.username, "postgres");
    EXPECT_EQ(read.password, "pw");

    Notification notification;
    notification.code = 3;
    notification.title = "Title";
    notification.message = "Body";
    TNVPacket notice = writtenRecord(notification, kCmdNotification);
    Notification noticeRead;
    mn::Deserializer noticeReader(notice);
    ObjectWrapper<Notification> noticeWrapper(noticeRead);
    noticeReader.visit(noticeWrapper);
    EXPECT_EQ(noticeRead.code, 3);
    EXPECT_EQ(noticeRead.title, "Title");
    EXPECT_EQ(noticeRead.message, "Body");

    TNVPacket bare(kCmdStatus);
    bare.finish();
    TNVPacket bareParsed(bare);
    vms_common::database::config::Status status;
    mn::Deserializer statusReader(bareParsed);
    ObjectWrapper<vms_common::database::config::Status> statusWrapper(status);
    statusReader.visit(statusWrapper);
    EXPECT_FALSE(status.connected);
}

}  // namespace
}  // namespace vexor::test
