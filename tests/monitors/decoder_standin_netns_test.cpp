// The hardware decoder's REST client and the layout moves against our stand-in of a decoder
// (tests/peers/decoder_standin.py) on port 80 of 127.0.0.1, in a network namespace of the test's own: the
// stand-in keeps the monitor and its viewports, requires the login's cookie and logs every request with its
// header names in order. A 2 x 2 layout and a viewport's address are written and read back, a refused
// request gets one new login, and the monitors replies "[]" and "" give the dimensions 0 and -1.
#include "client/monitors/decoders/decoder_models.h"
#include "client/monitors/decoders/decoder_rest_client.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct LoggedRequest {
    std::string line;
    std::vector<std::string> headers;
    std::string body;
};

std::vector<LoggedRequest> loggedRequests(const std::string& json)
{
    std::vector<LoggedRequest> out;
    for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
        const QJsonObject object = value.toObject();
        LoggedRequest request;
        request.line = object.value("line").toString().toStdString();
        for (const QJsonValue& name : object.value("headers").toArray()) {
            request.headers.push_back(name.toString().toStdString());
        }
        request.body = object.value("body").toString().toStdString();
        out.push_back(request);
    }
    return out;
}

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Inside the namespace: the stand-in on port 80, the moves, and what was seen; the stand-in's request log
// after the line "requests:".
std::string decoderRoad(const std::string& python)
{
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::PeerProcess standIn(python, {vexor::test::peersDir() + "/decoder_standin.py"});
    if (standIn.waitForLine("PORT ", 20s) != "PORT 80") {
        return "no stand-in on port 80: " + standIn.output();
    }
    auto control = [](const std::string& path, const std::string& body) {
        int status = 0;
        std::string reply;
        return vexor::test::plainHttpExchange(80, "POST", path, body, status, reply) && status == 200;
    };
    std::string seen;
    decoder::RestClient client;
    client.setHost("127.0.0.1");
    decoder::LayoutModel layout;

    // The 2 x 2 button: the kind written, then read back with its four viewports.
    layout.setLayout(2);
    decoder::pushLayoutKind(client, layout);
    layout.setLayout(1);
    decoder::syncLayoutModel(client, layout);
    seen += "dimension=" + std::to_string(layout.dimension) + ";ports=" + std::to_string(layout.items.size()) + ";";

    // A camera dropped on viewport 2: its stream address written; what the decoder reports is shown.
    layout.setViewPort(2, "Lobby", "rtsp://10.0.0.9/lobby");
    decoder::pushViewPort(client, layout, 2);
    layout.setViewPort(2, "Lobby", "");
    decoder::syncLayoutModel(client, layout);
    seen += "port2=" + (layout.items.size() > 2 ? layout.items[2].connectionUri : std::string("none")) + ";";

    // The decoder forgets the session once: one new login, and the read goes through.
    seen += std::string("refusing=") + (control("/_refuse_once", "") ? "1" : "0") + ";";
    layout.setLayout(1);
    decoder::syncLayoutModel(client, layout);
    seen += "afterRefusal=" + std::to_string(layout.dimension) + ";";

    control("/_monitors_body", R"({"body": "[]"})");
    decoder::syncLayoutModel(client, layout);
    seen += "noMonitors=" + std::to_string(layout.dimension) + ";";
    control("/_monitors_body", R"({"body": ""})");
    decoder::syncLayoutModel(client, layout);
    seen += "emptyBody=" + std::to_string(layout.dimension) + ";";

    int status = 0;
    std::string log;
    vexor::test::plainHttpExchange(80, "GET", "/_requests", "", status, log);
    return seen + "\nrequests:" + log;
}

TEST(DecoderStandIn_peer_netns, TheLayoutAndAViewportWrittenAndReadBackOnPort80)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace([&python] { return decoderRoad(python); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const size_t split = run.text.find("\nrequests:");
    ASSERT_NE(split, std::string::npos) << run.text;
    EXPECT_EQ(run.text.substr(0, split), "dimension=2;ports=4;port2=rtsp://10.0.0.9/lobby;refusing=1;afterRefusal=2;"
                                         "noMonitors=0;emptyBody=-1;");
    const std::vector<LoggedRequest> requests = loggedRequests(run.text.substr(split + 10));

    std::vector<std::string> lines;
    for (const LoggedRequest& request : requests) {
        lines.push_back(request.line);
    }
    const std::vector<std::string> expected = {
        "POST /rest/login HTTP/1.1",
        "PUT /rest/monitors/0 HTTP/1.1",
        "GET /rest/monitors HTTP/1.1",
        "GET /rest/monitors/0/viewports HTTP/1.1",
        "PUT /rest/monitors/0/viewports/2 HTTP/1.1",
        "GET /rest/monitors HTTP/1.1",
        "GET /rest/monitors/0/viewports HTTP/1.1",
        // Refused: the cookie is dropped, one login, the same request again.
        "GET /rest/monitors HTTP/1.1",
        "POST /rest/login HTTP/1.1",
        "GET /rest/monitors HTTP/1.1",
        "GET /rest/monitors/0/viewports HTTP/1.1",
        // "[]": no monitor, so no viewports are asked.
        "GET /rest/monitors HTTP/1.1",
        // "": no answer the client can read as monitors.
        "GET /rest/monitors HTTP/1.1",
    };
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(requests.size(), expected.size());

    EXPECT_EQ(requests[0].body, R"({"UserName": "Admin", "Password": "4716"})");
    EXPECT_EQ(indexOf(requests[0].headers, "Cookie"), -1);
    EXPECT_EQ(requests[1].body, R"({"Layout": {"Kind": 22}})");
    EXPECT_EQ(requests[4].body, R"({"ConnectionUri": "rtsp://10.0.0.9/lobby"})");
    for (size_t i = 1; i < requests.size(); ++i) {
        const LoggedRequest& request = requests[i];
        if (request.line.rfind("POST /rest/login", 0) == 0) {
            continue;
        }
        const int cookie = indexOf(request.headers, "Cookie");
        const int type = indexOf(request.headers, "Content-Type");
        const int length = indexOf(request.headers, "Content-Length");
        EXPECT_GE(cookie, 0) << i << " " << request.line;
        EXPECT_GT(cookie, type) << i << " " << request.line;
        if (request.line.rfind("GET ", 0) == 0) {
            EXPECT_EQ(length, -1) << i << " " << request.line;
        } else {
            EXPECT_GT(cookie, length) << i << " " << request.line;
            EXPECT_GE(length, 0) << i << " " << request.line;
        }
    }
}

}  // namespace
