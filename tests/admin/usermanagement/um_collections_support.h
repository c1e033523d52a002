// What the user, user-scheme and password-policy tests share: the REST stand-in in its collections mode
// over TLS (the throw-away authority trusted through SSL_CERT_FILE), seeded with a small installation, its
// notification websocket on the same port, a real collection client of the page connected to it, a key file
// of the test's own with both key sets, and the logged-in user ("op", id "u-self").
#pragma once

#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/usermanagement/um_test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <QListView>

#include <fstream>

namespace umcoll {

using namespace std::chrono_literals;

constexpr const char* kNotifications = "/usermanagement/v1/notifications";
constexpr const char* kUsers = "/usermanagement/v1/users";
constexpr const char* kSchemes = "/usermanagement/v1/userschemes";
constexpr const char* kHistories = "/usermanagement/v1/passwordhistories";

inline nlohmann::json umUser(const std::string& id, const std::string& name, const std::string& foreignKey = "")
{
    return {{"id", id},    {"username", name}, {"foreignKey", foreignKey}, {"name", name + " N"},
            {"email", ""}, {"isAdmin", false}, {"firstLogin", false}};
}

inline nlohmann::json umScheme(const std::string& id, const std::string& name, const std::string& alarm = "#BBBBBB")
{
    return {{"id", id}, {"name", name}, {"alarm", alarm}, {"motion", "#BBBBBB"}, {"exportpath", "%userprofile%/x/"}};
}

// Administrator, Alice, the foreign user Bob, and the logged-in "op"; the schemes "a10" and "day"; one
// reuse policy (enabled, 5 remembered).
inline nlohmann::json umSeed()
{
    nlohmann::json seed;
    seed["collections"][kUsers] = {{"type", "user"},
                                   {"items",
                                    {umUser("u-admin", "Administrator"), umUser("u-alice", "Alice"),
                                     umUser("u-bob", "Bob", "keycloak:7f3"), umUser("u-self", "op")}}};
    seed["collections"][kSchemes] = {{"type", "userscheme"},
                                     {"items", {umScheme("a10", "Night", "#102030"), umScheme("day", "Day")}}};
    seed["collections"][kHistories] = {{"type", "passwordhistory"},
                                       {"items", {{{"id", "ph1"}, {"enabled", true}, {"count", 5}}}}};
    seed["resets"] = nlohmann::json::object();
    return seed;
}

// The collections stand-in over TLS on the ports the login's connection settings give under
// VEXOR_BYPASS_HTTP_PROXY (REST on 10000, the notifications on 10001), for the tests that run inside a
// network namespace of their own, seeded and with its authority trusted while it lives.
class LoginPortsStandin {
public:
    explicit LoginPortsStandin(const nlohmann::json& seed)
        : made_(vexor::test::makeTestCertificates(certificates_.path(), "IP:127.0.0.1,DNS:localhost")),
          trust_("SSL_CERT_FILE", certificates_.file("ca.pem").c_str()), bypass_("VEXOR_BYPASS_HTTP_PROXY", "true")
    {
        if (!made_) {
            return;
        }
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates_.file("server.pem");
        options.key = certificates_.file("server.key");
        options.port = 10000;
        options.extraPort = 10001;
        standin_ = std::make_unique<vexor::test::HttpStandin>(options);
        seeded_ = standin_->ok() && standin_->seed(seed.dump());
    }
    // Why it is not there ("no certificates", "no stand-in"); empty when it is.
    std::string problem() const { return !made_ ? "no certificates" : !seeded_ ? "no stand-in" : std::string(); }
    vexor::test::HttpStandin& standin() { return *standin_; }

private:
    vexor::test::TempDir certificates_;
    bool made_ = false;
    vexor::test::ScopedEnv trust_;
    vexor::test::ScopedEnv bypass_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
    bool seeded_ = false;
};

class CollectionsFixture : public umtest::AppFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(keyFolder);
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options options;
        options.certificate = certificates.file("server.pem");
        options.key = certificates.file("server.key");
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin->ok()) << "the aiohttp stand-in did not start";
        ASSERT_TRUE(standin->seed(seedJson().dump()));
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = standin->port();
        info.rest.token = "t0ken";
        info.websocket = info.rest;
        info.websocket.scheme = "wss";
        owner.setInfo(info);
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userId = "u-self";
            record.userName = "op";
            record.credential = crypto::encrypt("Curr3nt!Passw0rd").value_or("");
            record.oldPasswords = {crypto::hashPassword("Old!Passw0rd-1")};
        });
        client = std::make_unique<vms_common::rest_collection::Client>(owner);
    }
    void TearDown() override
    {
        if (client) {
            client->disconnect();
        }
        // Functions still queued for the receiver hold handlers only weakly; drop them unrun.
        QCoreApplication::processEvents();
        QCoreApplication::removePostedEvents(&receiver);
        CurrentLogin::instance().reset();
    }
    virtual nlohmann::json seedJson() { return umSeed(); }

    // Opens the notification websocket; true once the client reports it connected.
    bool connectClient()
    {
        client->connect(kNotifications);
        return waitFor([&] { return owner.connected(); });
    }
    bool waitFor(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
    // The requests of that method whose path begins with prefix, in arrival order.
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
    // A change made by another client (no origin id): its notification reaches the subscribers.
    int otherClient(const std::string& method, const std::string& path, const nlohmann::json& body)
    {
        int status = 0;
        std::string reply;
        standin->otherClient(method, path, body.is_null() ? std::string() : body.dump(), status, reply);
        return status;
    }
    nlohmann::json state() { return nlohmann::json::parse(standin->state(), nullptr, false); }

    vexor::test::TempDir keyFolder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    umtest::Receiver receiver;
    umtest::Owner owner{receiver};
    std::unique_ptr<vms_common::rest_collection::Client> client;
};

// The model row of the record whose field has the value; -1 when none.
template <typename Model>
int umRowWhere(Model& model, const std::string& field, const std::string& value)
{
    const int column = model.columnIndex(field);
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString() == value) {
            return row;
        }
    }
    return -1;
}

}  // namespace umcoll
