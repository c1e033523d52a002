// What the failover tests share: the failover server stand-in (tests/peers/failover) over TLS with a
// throw-away authority trusted through SSL_CERT_FILE, seeded with two monitored servers that are two
// recording-server stand-ins of this process, a real collection client connected to it, the page's side
// (the receiver of posted functions and the connection's owner), and a driver for modal dialogs.
#pragma once

#include "client/widgets/base/function_event.h"
#include "common/http/login/http_current_login.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/nvpacket_recording_server.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <time.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fotest {

constexpr const char* kNotifications = "/failover/v1/notifications";
constexpr const char* kServers = "/failover/v1/monitoredservers";
constexpr const char* kClients = "/failover/v1/failoverclients";
constexpr const char* kOptions = "/failover/v1/options";
constexpr const char* kTimeouts = "/failover/v1/timeouts";

// The page that runs what the services post and the connection's owner are the user-management tests' ones;
// the failover pages' owner also keeps what the client reports.
using FoReceiver = umtest::Receiver;

class FoOwner : public umtest::Owner {
public:
    using umtest::Owner::Owner;
    void onError(int severity, int source, const std::string& text) override
    {
        messages.push_back(std::to_string(severity) + "/" + std::to_string(source) + " " + text);
    }
    std::vector<std::string> messages;  // UI thread
};

// A monitored server of the seed.
inline nlohmann::json foServer(const std::string& id, const std::string& host, int port)
{
    return {{"id", id},
            {"host", host},
            {"port", port},
            {"username", "admin"},
            {"password", "pw-" + id},
            {"isMaster", false},
            {"clusterName", "vexor"},
            {"httpPort", 10000},
            {"statusCode", 0},
            {"databaseConnection", {{"host", "db-" + id}, {"port", 5432}, {"username", "vexor"}, {"password", "dbpw"}}},
            {"autoTakeover", false},
            {"autoRestore", false}};
}

// Runs the function once the next modal dialog of type D is shown (from a zero timer of its own loop).
template <typename D>
void foWhenModal(std::function<void(D&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            foWhenModal<D>(act);
            return;
        }
        act(*dialog);
    });
}

// The seed of the flows: two monitored servers (ids 1 and 2, recording-server stand-ins on 127.0.0.1 and
// localhost at the given command ports), two failover clients, one options and one timeouts record, two
// backups of server 1.
inline nlohmann::json foSeed(int firstPort, int secondPort)
{
    nlohmann::json seed;
    seed["collections"][kServers] = {
        {"type", "monitoredserver"},
        {"items", {foServer("1", "127.0.0.1", firstPort), foServer("2", "localhost", secondPort)}}};
    seed["collections"][kClients] = {{"type", "failoverclient"},
                                     {"items",
                                      {{{"id", "c1"}, {"host", "srv01"}, {"port", 51413}, {"clusterName", "vexor"}},
                                       {{"id", "c2"}, {"host", "SRV02"}, {"port", 51413}, {"clusterName", "east"}}}}};
    seed["collections"][kOptions] = {
        {"type", "options"},
        {"items",
         {{{"id", "10ca085735ee418d952fe4b2572e3a43"},
           {"backupDirectory", "C:/backup"},
           {"storePath", "D:/store"},
           {"dailyBackup", true},
           {"dailyBackupTime", "1899-12-30 00:00:00"},
           {"databaseConnection", {{"host", "fodb"}, {"port", 5433}, {"username", "fo"}, {"password", "p"}}}}}}};
    seed["collections"][kTimeouts] = {{"type", "timeouts"},
                                      {"items",
                                       {{{"id", "691ff20d3b6d4f61b4906e5f028c669e"},
                                         {"connected", 10},
                                         {"started", 5},
                                         {"keepalive", 30},
                                         {"normalShutdown", 15},
                                         {"abnormalShutdown", 5}}}}};
    seed["backups"]["1"] = {{{"id", "b2"}, {"timestamp", "2024-03-2 10:00:00"}, {"name", "day 2"}},
                            {{"id", "b10"}, {"timestamp", "2024-03-10 10:00:00"}, {"name", "day 10"}}};
    return seed;
}

// The failover server as the page meets it in a network namespace: the stand-in on its fixed ports 30000
// and 30001 over TLS with a throw-away authority trusted through SSL_CERT_FILE, Berlin's local time, no
// proxy, and the login the page takes its host and token from. Lives on the namespace's side of the run.
struct FoNamespaceSite {
    FoNamespaceSite()
    {
        adminTestApp();
        tzset();
        if (!vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost")) {
            return;
        }
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        options.script = "failover/failover_standin.py";
        options.port = 30000;
        options.extraPort = 30001;
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.host = "127.0.0.1";
            record.userName = "admin";
            record.token = "t0ken";
        });
    }
    ~FoNamespaceSite() { CurrentLogin::instance().reset(); }
    FoNamespaceSite(const FoNamespaceSite&) = delete;
    FoNamespaceSite& operator=(const FoNamespaceSite&) = delete;
    // Empty when the site is up, else what failed.
    std::string failure() const
    {
        return trust == nullptr ? "no certificates" : !standin->ok() ? "stand-in did not start" : "";
    }

    vexor::test::ScopedEnv tz{"TZ", "Europe/Berlin"};
    vexor::test::ScopedEnv direct{"VEXOR_BYPASS_HTTP_PROXY", "true"};
    vexor::test::ScopedEnv secure{"VEXOR_DISABLE_TLS", nullptr};
    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
};

class FailoverFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        // The local times of the page are Berlin's in every test.
        tz_ = std::make_unique<vexor::test::ScopedEnv>("TZ", "Europe/Berlin");
        tzset();
        bypass_ = std::make_unique<vexor::test::ScopedEnv>("VEXOR_BYPASS_HTTP_PROXY", "true");
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        first = std::make_unique<vexor::test::NvRecordingServer>();
        second = std::make_unique<vexor::test::NvRecordingServer>();
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        options.script = "failover/failover_standin.py";
        options.endWithParent = true;
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin->ok()) << "the failover stand-in did not start";
        ASSERT_TRUE(standin->seed(seedJson().dump()));
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = standin->port();
        info.rest.user = "admin";
        info.rest.password = "secret";
        info.websocket = info.rest;
        info.websocket.scheme = "wss";
        owner.setInfo(info);
        client = std::make_unique<vms_common::rest_collection::Client>(owner);
    }
    void TearDown() override
    {
        if (client) {
            client->disconnect();
        }
        QCoreApplication::processEvents();
        std::lock_guard<std::mutex> lock(umtest::handOver());
        QCoreApplication::removePostedEvents(&receiver);
    }
    virtual nlohmann::json seedJson() { return foSeed(first->commandPort(), second->commandPort()); }

    bool connectClient()
    {
        client->connect(kNotifications);
        return waitFor([&] { return owner.connected(); });
    }
    bool waitFor(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
    std::vector<vexor::test::HttpStandin::Recorded> requestsOf(const std::string& method, const std::string& prefix)
    {
        std::vector<vexor::test::HttpStandin::Recorded> found;
        for (auto& request : standin->requests()) {
            if (request.method == method && request.path.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }
    bool waitForRequests(const std::string& method, const std::string& prefix, size_t count)
    {
        return waitFor([&] { return requestsOf(method, prefix).size() >= count; });
    }
    // A change made by another client: its notification reaches the subscribers.
    int otherClient(const std::string& method, const std::string& path, const nlohmann::json& body)
    {
        int status = 0;
        std::string reply;
        standin->otherClient(method, path, body.is_null() ? std::string() : body.dump(), status, reply);
        return status;
    }
    // The body of a recorded request as JSON.
    static nlohmann::json bodyOf(const vexor::test::HttpStandin::Recorded& request)
    {
        return nlohmann::json::parse(request.body, nullptr, false);
    }

    std::unique_ptr<vexor::test::ScopedEnv> tz_;
    std::unique_ptr<vexor::test::ScopedEnv> bypass_;
    std::unique_ptr<vexor::test::NvRecordingServer> first;
    std::unique_ptr<vexor::test::NvRecordingServer> second;
    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    FoReceiver receiver;
    FoOwner owner{receiver};
    std::unique_ptr<vms_common::rest_collection::Client> client;
};

}  // namespace fotest
