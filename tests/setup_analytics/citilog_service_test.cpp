// The Citilog settings service against the REST stand-in (plain HTTP on a free port; the page's own TLS
// road is in citilog_view_test.cpp): loads fill both fields and send nothing back, each committed change of
// a field is one PATCH with only its member, confirmations mark their field once, errors are logged with
// the server's record and leave the field unmarked, and bad load bodies keep the defaults.
#include "client/setup/analytics/citilog/citilog_service.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/system/logger/logger.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/widgets/widgets_test_support.h"

#include <QCoreApplication>

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using vexor::test::HttpStandin;

constexpr const char* kConfig = "/vexorcitilog/v1/config";

// The page's side: runs what the client and the service post, and tells the client where the stand-in is.
class CsOwner : public FunctionEventReceiver<QObject>, public vms_common::rest_collection::IConnectionHandler {
public:
    explicit CsOwner(uint16_t port) : port_(port) {}
    void post(std::function<void()> function) override { postFunction(this, std::move(function)); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "http";
        info.rest.host = "127.0.0.1";
        info.rest.port = port_;
        info.rest.user = "op";
        info.rest.password = "pw";
        info.websocket = info.rest;
        info.websocket.scheme = "ws";
        return info;
    }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int level, int kind, const std::string& text) override
    {
        reports.push_back(std::to_string(level) + " " + std::to_string(kind) + " " + text);
    }
    std::vector<std::string> reports;

private:
    uint16_t port_;
};

class CitilogService_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    CitilogService_peer()
    {
        host.setProperty("field", "citilogHost");
        port.setProperty("field", "citilogPort");
        port.setRange(1, 65535);
        hostField = ValidatorLineEdit(
            &host, &hostError, &hostOkay, true, [](const std::string&) { return true; }, 1);
        portField = ValidatorSpinBox(&port, &portError, &portOkay);
        service->init({&hostField, &portField});
        vms_common::logger::Logger::instance().addSink(log);
    }
    ~CitilogService_peer() override
    {
        vms_common::logger::Logger::instance().removeSink(log);
        service.reset();
    }

    // Scripts the resource and loads it; true when the load's confirmation came.
    bool load(int status, const std::string& body)
    {
        standin.script(kConfig, status, body, R"({"Content-Type": "application/json"})");
        const size_t before = owner.reports.size();
        client.load(service->path(), service);
        return QTest::qWaitFor([&] { return owner.reports.size() > before; }, 20000);
    }
    std::vector<HttpStandin::Recorded> patches()
    {
        std::vector<HttpStandin::Recorded> found;
        for (const auto& request : standin.requests()) {
            if (request.method == "PATCH") {
                found.push_back(request);
            }
        }
        return found;
    }
    bool waitForReports(size_t count)
    {
        return QTest::qWaitFor([&] { return owner.reports.size() >= count; }, 20000);
    }
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> found;
        for (const auto& line : log->lines()) {
            if (line.kind == "error") {
                found.push_back(line.text);
            }
        }
        return found;
    }
    static bool okay(const QLabel& label) { return label.property("type").toString() == "okay"; }

    HttpStandin standin;
    CsOwner owner{standin.port()};
    vms_common::rest_collection::Client client{owner};
    QLineEdit host;
    QSpinBox port;
    QLabel hostError, hostOkay, portError, portOkay;
    ValidatorLineEdit hostField;
    ValidatorSpinBox portField;
    std::shared_ptr<CitilogService> service = std::make_shared<CitilogService>(&client, &owner);
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

TEST_F(CitilogService_peer, LoadFillsBothFieldsAndSendsNothingBack)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    EXPECT_EQ(host.text(), "T");
    EXPECT_EQ(port.value(), 5000);
    EXPECT_EQ(owner.reports.back(), "0 1 load model 'citilog'");
    EXPECT_FALSE(hostField.isValidChange());
    QCoreApplication::processEvents();
    EXPECT_TRUE(patches().empty());
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, kConfig);
}

class CitilogService_peer_parser : public CitilogService_peer {};

// Bodies that do not carry usable settings keep the defaults (after a good load, so a kept old value
// would show); nothing is sent back. A body that is no JSON is logged, and the fields keep what they showed.
TEST_F(CitilogService_peer_parser, BadLoadBodiesKeepTheDefaults)
{
    ASSERT_TRUE(standin.ok());
    struct Case {
        std::string body;
        std::string host;
        int port;
    };
    // Nesting the reply's parser still takes, with the host of another type.
    const std::string nested = std::string(300, '[') + std::string(300, ']');
    const std::vector<Case> cases = {
        {"{}", "", 44000},
        {R"({"citilogPort":5001})", "", 5001},
        {R"({"citilogHost":"only"})", "only", 44000},
        {R"("just a text")", "", 44000},
        {"12345", "", 44000},
        {"[1,2]", "", 44000},
        {R"({"citilogHost":7,"citilogPort":"5000"})", "", 44000},
        {R"({"citilogPort":5000.5})", "", 44000},
        {R"({"citilogPort":99999999999})", "", 44000},
        {R"({"citilogPort":-1})", "", 1},  // the spin box keeps its range
        {"{\"citilogHost\":" + nested + "}", "", 44000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        ASSERT_TRUE(load(200, R"({"citilogHost":"before","citilogPort":4000})"));
        ASSERT_TRUE(load(200, c.body));
        EXPECT_EQ(service->host(), c.host);
        EXPECT_EQ(host.text().toStdString(), c.host);
        EXPECT_EQ(port.value(), c.port);
    }
    // No JSON at all (NaN, a number beyond double, an unbalanced nesting, an empty body) or nested beyond what
    // the client takes (100,000 deep, which once overflowed its worker's stack): the error is logged with the
    // body clipped, and the fields keep what they showed.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<std::string> notJson = {"{\"citilogPort\":NaN}" + std::string(5000, 'x'),
                                              R"({"citilogPort":1e400})",
                                              std::string(100000, '{'),
                                              "",
                                              deep,
                                              "{\"citilogHost\":" + deep + "}"};
    for (const std::string& body : notJson) {
        SCOPED_TRACE(body.substr(0, 60));
        ASSERT_TRUE(load(200, R"({"citilogHost":"kept","citilogPort":4001})"));
        const size_t errorsBefore = errorLines().size();
        standin.script(kConfig, 200, body);
        client.load(service->path(), service);
        ASSERT_TRUE(QTest::qWaitFor([&] { return errorLines().size() > errorsBefore; }, 20000));
        EXPECT_EQ(host.text(), "kept");
        EXPECT_EQ(port.value(), 4001);
        const std::string line = errorLines().back();
        EXPECT_NE(line.find("JSON Parse error"), std::string::npos) << line;
        EXPECT_LT(line.size(), 600U) << "the body is clipped";
    }
    EXPECT_TRUE(patches().empty());
}

TEST_F(CitilogService_peer, AHostEditSendsOnePatchWithOnlyItsMemberAndAnUnchangedOneNothing)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    // Finishing an edit without a change sends nothing.
    emit host.editingFinished();
    QCoreApplication::processEvents();
    standin.script(kConfig, 200, R"({"citilogHost":"cam.example","citilogPort":5000})");
    host.setText("cam.example");
    emit host.editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return okay(hostOkay); }, 20000));
    const auto sent = patches();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].path, kConfig);
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), nlohmann::json::parse(R"({"citilogHost":"cam.example"})"));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(service->pendingRequests().empty());
    EXPECT_FALSE(okay(portOkay));
}

TEST_F(CitilogService_peer, SteppingThePortSendsOnePatchPerStepWithConsecutiveIds)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    standin.script(kConfig, 200, R"({})");
    const uint64_t first = service->lastRequestId() + 1;
    port.stepUp();
    port.stepUp();
    port.stepUp();
    EXPECT_EQ(service->lastRequestId(), first + 2);
    ASSERT_EQ(service->pendingRequests().size(), 3U);
    EXPECT_EQ(service->pendingRequests().begin()->first, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->pendingRequests().empty(); }, 20000));
    const auto sent = patches();
    ASSERT_EQ(sent.size(), 3U);
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(nlohmann::json::parse(sent[step].body), nlohmann::json({{"citilogPort", 5001 + step}}));
    }
    EXPECT_TRUE(okay(portOkay));
}

TEST_F(CitilogService_peer, AConfirmationMarksItsFieldOnceAndASecondDoesNothing)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    // The peer holds every PATCH long enough for the test to confirm by hand first.
    standin.script(kConfig, 500, R"({"type":"citilog","status":500,"statusMsg":"busy","message":"later"})");
    port.stepUp();
    const uint64_t id = service->lastRequestId();
    service->requestFinished(1, "Successfully saved", id);
    EXPECT_TRUE(okay(portOkay));
    EXPECT_TRUE(service->pendingRequests().empty());
    portField.setOkay(false);
    service->requestFinished(1, "Successfully saved", id);
    EXPECT_FALSE(okay(portOkay)) << "a second confirmation of the id changes nothing";
    // A result that is not a success marks nothing either.
    port.stepUp();
    service->requestFinished(0, "no", service->lastRequestId());
    EXPECT_FALSE(okay(portOkay));
    EXPECT_EQ(service->pendingRequests().size(), 1U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorLines().size() >= 2; }, 20000));
}

TEST_F(CitilogService_peer, AFailedPatchLogsTheServerRecordAndKeepsTheFieldUnmarked)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    standin.script(kConfig, 500, R"({"type":"citilog","status":500,"statusMsg":"Internal","message":"disk full"})");
    host.setText("other");
    emit host.editingFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLines().empty(); }, 20000));
    const auto errors = errorLines();
    ASSERT_EQ(errors.size(), 1U);
    const std::string& line = errors[0];
    const size_t status = line.find("status");
    const size_t msg = line.find("msg");
    const size_t data = line.find("data");
    ASSERT_NE(status, std::string::npos) << line;
    EXPECT_LT(status, msg) << line;
    EXPECT_LT(msg, data) << line;
    EXPECT_NE(line.find("Internal"), std::string::npos) << line;
    EXPECT_NE(line.find("disk full"), std::string::npos) << line;
    EXPECT_NE(line.find("citilog"), std::string::npos) << line;
    EXPECT_FALSE(okay(hostOkay));
    EXPECT_EQ(host.text(), "other") << "the typed value stays";
    EXPECT_EQ(service->pendingRequests().size(), 1U);
}

// A peer that does not answer within the request's time: the UI thread keeps running its events while the
// PATCH waits, then the failure is logged; the typed value stays, unmarked, and its request stays pending.
TEST_F(CitilogService_peer, APeerThatDoesNotAnswerFreezesNothingAndEndsInALoggedError)
{
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(load(200, R"({"citilogHost":"T","citilogPort":5000})"));
    standin.script(kConfig, 200, R"({})", "{}", 60000);
    port.stepUp();
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 2000)) << "the UI thread's events run";
    EXPECT_FALSE(okay(portOkay));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errorLines().empty(); }, 30000));
    EXPECT_FALSE(okay(portOkay));
    EXPECT_EQ(port.value(), 5001);
    EXPECT_EQ(service->pendingRequests().size(), 1U);
}

}  // namespace
