// The REST repository over a real CurlClient against the aiohttp stand-in over TLS (a throw-away authority
// trusted through SSL_CERT_FILE), with the current login's credentials.
#include "common/http/client/http_curl_client.h"
#include "common/http/login/http_current_login.h"
#include "common/repositories/repositories_openapi.h"
#include "common/repositories/repositories_table_model.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vms_common::data_dict::resources::EdgeServers;
using vms_common::data_dict::resources::ErrorResponse;
using vms_common::data_dict::resources::Object;
using vms_common::repositories::IRepository;
using vms_common::repositories::TableModel;

// The one content type with which these tests expect requests to go out; "text/plain" is refused
// in the last test.
constexpr char kRepositoryJson[] = "application/json";

// Random local secrets in a key file of the test's own, so the login's password can be stored encrypted.
class RepositoryKeyFile {
public:
    // Writes the key file first and registers its path second, so that the path never names a file
    // still to be filled.
    explicit RepositoryKeyFile(const std::string& path)
    {
        crypto::KeyFileContent content;
        crypto::Secrets local;
        local.block = randomBytes(48);
        local.key = randomBytes(32);
        local.iv = randomBytes(16);
        local.aad = randomBytes(128);
        content.local = local;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed on.
        std::ofstream(path) << crypto::keyFileText(content);
        crypto::setKeyFilePath(path);
    }
    // The path is set through a free function and outlives this object, so it is replaced here;
    // otherwise later tests would still point into a temporary directory that is gone.
    ~RepositoryKeyFile() { crypto::setKeyFilePath(""); }

private:
    // The string gets its full length first because read() fills existing storage and doesn't grow
    // it.
    static std::string randomBytes(std::size_t count)
    {
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string bytes(count, '\0');
        random.read(&bytes[0], static_cast<std::streamsize>(count));
        return bytes;
    }
};

class Repository_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost"));
        trust_ = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
        keys_ = std::make_unique<RepositoryKeyFile>(dir_.file("vexor.keys"));
        vexor::test::HttpStandin::Options options;
        options.certificate = dir_.file("server.pem");
        options.key = dir_.file("server.key");
        standin_ = std::make_unique<vexor::test::HttpStandin>(options);
        ASSERT_TRUE(standin_->ok());
        // With an empty token the login can only offer user and password, which is the starting
        // state the tests rely on.
        setLogin("", "u", "p:w");
        auto model = std::make_unique<TableModel<EdgeServers>>();
        // The plain pointer is taken before the model moves into the repository. Moving a
        // unique_ptr leaves the object where it is, so the tests can go on looking at the rows
        // directly.
        model_ = model.get();
        model_->setName("edgeservers");
        repository_ = vms_common::openapi::makeRepository(std::make_shared<vms_common::http::client::CurlClient>(),
                                                          std::move(model));
    }
    // The login is one instance for the whole process. GoogleTest runs this even after a failed
    // assertion in SetUp(), so no login leaks into the next test.
    void TearDown() override { CurrentLogin::instance().reset(); }

    // Replaces all three values within one update() call. The password is stored encrypted; if
    // encryption fails, the credential becomes empty, and the check of the Basic header would show
    // it.
    static void setLogin(const std::string& token, const std::string& user, const std::string& password)
    {
        CurrentLogin::instance().update([&](CurrentLogin::Record& login) {
            login.token = token;
            login.userName = user;
            login.credential = crypto::encrypt(password).value_or("");
        });
    }
    std::string url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(standin_->port()) + path;
    }
    // Joins the ids in row order, so one comparison checks both content and order: records a and b
    // give "a;b;". Returning false keeps forEach() going to the last record.
    std::string modelIds() const
    {
        std::string ids;
        model_->forEach([&](const Object& record) {
            ids += record.id + ";";
            return false;
        });
        return ids;
    }

    vexor::test::TempDir dir_;
    std::unique_ptr<vexor::test::ScopedEnv> trust_;
    std::unique_ptr<RepositoryKeyFile> keys_;
    std::unique_ptr<vexor::test::HttpStandin> standin_;
    TableModel<EdgeServers>* model_ = nullptr;  // Owned by repository_.
    std::shared_ptr<IRepository> repository_;
};

TEST_F(Repository_peer, CredentialsOfTheCurrentLogin)
{
    ASSERT_TRUE(standin_->script("/edge/servers", 200, R"({"count":0,"items":[]})"));
    ErrorResponse error;
    ASSERT_TRUE(repository_->reload(url("/edge/servers"), kRepositoryJson, error));
    // The same repository is used for both requests, which shows that the login is read anew for a
    // request and not kept from construction.
    setLogin("t", "u", "p:w");
    ASSERT_TRUE(repository_->reload(url("/edge/servers"), kRepositoryJson, error));
    const auto requests = standin_->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Basic dTpwOnc=");
    EXPECT_EQ(requests[0].header("authorization"), "");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer t") << "the token wins";
    EXPECT_EQ(requests[1].header("Authorization"), "");
    EXPECT_EQ(requests[0].header("Content-Type"), "") << "a request without body names no type";
}

TEST_F(Repository_peer, ReloadFillsTheModelOrLeavesItEmpty)
{
    ASSERT_TRUE(standin_->script("/edge/servers", 200,
                                 R"({"count":2,"items":[{"id":"a","host":"h1","port":8443},{"id":"b"}]})"));
    ErrorResponse error;
    ASSERT_TRUE(repository_->reload(url("/edge/servers"), kRepositoryJson, error));
    EXPECT_EQ(modelIds(), "a;b;");
    // Column 7 is "port", since columns follow the member names in byte order. Record b has no
    // port in the answer and so shows the default 443.
    EXPECT_EQ(model_->data(model_->index(0, 7)).toInt(), 8443);
    EXPECT_EQ(model_->data(model_->index(1, 7)).toInt(), 443) << "absent members keep their defaults";
    // The scripted answer serves repeated requests. load() keeps the rows that are there, so two
    // records become four, where reload() would have left two.
    ASSERT_TRUE(repository_->load(url("/edge/servers"), kRepositoryJson, error));
    EXPECT_EQ(modelIds(), "a;b;a;b;") << "load appends";

    // Scripting the same path again replaces its answer. The failed reload still empties the model
    // of its four rows, so that no outdated records remain on view.
    ASSERT_TRUE(standin_->script("/edge/servers", 404,
                                 R"({"status":404,"code":17,"severity":2,"name":"NotFound","message":"no servers"})"));
    EXPECT_FALSE(repository_->reload(url("/edge/servers"), kRepositoryJson, error));
    EXPECT_EQ(model_->count(), 0);
    EXPECT_EQ(error.status, 404);
    EXPECT_EQ(error.code, 17);
    EXPECT_EQ(error.severity, 2);
    EXPECT_EQ(error.name, "NotFound");
    EXPECT_EQ(error.message, "no servers");

    ASSERT_TRUE(standin_->script("/edge/servers", 500, ""));
    // A fresh object is needed because the first one still holds the 404. With an empty body there
    // is nothing to read, so the error stays at its defaults and the return value alone tells of
    // the failure.
    ErrorResponse untouched;
    EXPECT_FALSE(repository_->reload(url("/edge/servers"), kRepositoryJson, untouched));
    EXPECT_EQ(untouched.status, 0);
    EXPECT_EQ(untouched.message, "");
}

TEST_F(Repository_peer, WritesSucceedOnEvery2xx)
{
    ASSERT_TRUE(
        standin_->script("/edge/servers", 201, R"({"id":"new1","href":"/edge/servers/new1","type":"edgeservers"})"));
    ASSERT_TRUE(standin_->script("/edge/servers/a", 204, ""));
    ASSERT_TRUE(standin_->script("/edge/servers/b", 200, R"({"deleted":true})"));
    EdgeServers server;
    // Set on purpose to show two things: it's left out of the POST body, and the id in the result
    // comes from the server's answer.
    server.id = "ignored-by-server";
    server.host = "10.1.1.1";
    server.password = "secret";
    Object result;
    ErrorResponse error;
    ASSERT_TRUE(repository_->add(server, url("/edge/servers"), kRepositoryJson, result, error));
    EXPECT_EQ(result.id, "new1");
    EXPECT_EQ(result.href, "/edge/servers/new1");
    EXPECT_EQ(result.type, "edgeservers");

    // Filled beforehand so that an overwrite would show: a 204 must leave the caller's object as
    // it was.
    Object unchanged;
    unchanged.id = "keep";
    ASSERT_TRUE(repository_->update(server, url("/edge/servers/a"), kRepositoryJson, unchanged, error));
    EXPECT_EQ(unchanged.id, "keep") << "204 has no body to read";
    EXPECT_TRUE(repository_->remove(url("/edge/servers/b"), kRepositoryJson, error)) << "DELETE answered 200";
    EXPECT_EQ(model_->count(), 0) << "writes leave the model to the notifications";

    const auto requests = standin_->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // With exceptions turned off, text that isn't JSON gives a discarded value, which fails the
    // is_object() check and prints the body.
    const auto body = nlohmann::json::parse(requests[0].body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << requests[0].body;
    EXPECT_EQ(body.value("host", ""), "10.1.1.1");
    EXPECT_FALSE(body.contains("id")) << "read-only members stay out of request bodies";
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[2].method, "DELETE");
}

// Collects completions from the repository's worker thread.
class RepositoryCompletions {
public:
    // Runs on the worker thread while the test thread sits in wait(), so the list is only touched
    // under the lock.
    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    // Returns once at least `count` lines are there or after ten seconds. On a timeout it hands
    // back what has come so far, so the comparison fails and shows the missing lines where the
    // test would otherwise hang. The copy is made while the lock is still held.
    std::vector<std::string> wait(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Six operations are queued without waiting in between. The slow one goes first, so if they
// overlapped, "fast" could overtake it and the expected list would not match.
TEST_F(Repository_peer, BackgroundOperationsCompleteInOrderWithTheirOutcome)
{
    ASSERT_TRUE(standin_->script("/slow", 200, R"({"count":1,"items":[{"id":"s"}]})", "{}", 300));
    ASSERT_TRUE(standin_->script("/fast", 200, R"({"count":1,"items":[{"id":"f"}]})"));
    ASSERT_TRUE(standin_->script("/denied", 401, R"({"status":401,"name":"Unauthorized","message":"who"})"));
    ASSERT_TRUE(standin_->script("/created", 201, R"({"id":"c1"})"));
    // The callbacks hold this by reference, so it must outlive them; wait(6) keeps the test here
    // until the six have reported.
    RepositoryCompletions done;
    // Builds a callback that writes name, outcome, id of the first record or "-", and error
    // status. The slow reload gives "slow ok s 0", the denied one "denied failed - 401".
    const auto onReload = [&done](const char* name) {
        return [&done, name](bool success, const std::optional<IRepository::ResourceList>& resources,
                             const ErrorResponse& error) {
            done.note(std::string(name) + (success ? " ok " : " failed ") +
                      (resources && !resources->empty() ? resources->front()->id : "-") + " " +
                      std::to_string(error.status));
        };
    };
    repository_->reloadAsync(url("/slow"), kRepositoryJson, onReload("slow"));
    repository_->reloadAsync(url("/fast"), kRepositoryJson, onReload("fast"));
    repository_->reloadAsync(url("/denied"), kRepositoryJson, onReload("denied"));
    repository_->removeAsync(url("/denied"), kRepositoryJson, [&done](bool success, const ErrorResponse& error) {
        done.note(std::string("remove ") + (success ? "ok " : "failed ") + error.message);
    });
    // Ends its line with the error name, which is empty on success; hence the blank at the end of
    // "add ok c1 ".
    const auto onAdd = [&done](const char* name) {
        return [&done, name](bool success, const std::optional<std::shared_ptr<Object>>& resource,
                             const ErrorResponse& error) {
            done.note(std::string(name) + (success ? " ok " : " failed ") + (resource ? (*resource)->id : "-") + " " +
                      error.name);
        };
    };
    repository_->addAsync(std::make_shared<EdgeServers>(), url("/created"), kRepositoryJson, onAdd("add"));
    repository_->addAsync(std::make_shared<EdgeServers>(), url("/denied"), kRepositoryJson, onAdd("add"));
    EXPECT_EQ(done.wait(6), (std::vector<std::string>{"slow ok s 0", "fast ok f 0", "denied failed - 401",
                                                      "remove failed who", "add ok c1 ", "add failed - Unauthorized"}));
    EXPECT_EQ(model_->count(), 0) << "background reloads hand their resources to the caller";
}

TEST_F(Repository_peer, NotificationsChangeTheModel)
{
    auto server = std::make_shared<EdgeServers>();
    server->id = "n1";
    server->host = "h";
    EXPECT_TRUE(repository_->notify("create", server));
    // A separate copy, so that the new host can reach the model only through notify() and not
    // through a shared object.
    auto changed = std::make_shared<EdgeServers>(*server);
    changed->host = "h2";
    EXPECT_TRUE(repository_->notify("update", changed));
    // Column 2 is "host".
    EXPECT_EQ(model_->data(model_->index(0, 2)).toString(), "h2");
    // An action the repository doesn't know is refused, even though the record itself exists in
    // the model.
    EXPECT_FALSE(repository_->notify("move", changed));
    auto stranger = std::make_shared<EdgeServers>();
    stranger->id = "zz";
    EXPECT_FALSE(repository_->notify("update", stranger)) << "no record with that id";
    EXPECT_FALSE(repository_->notify("delete", stranger));
    EXPECT_TRUE(repository_->notify("delete", server));
    EXPECT_EQ(model_->count(), 0);
    // A missing record is reported as false, so a caller may pass on an empty pointer without a
    // crash.
    EXPECT_FALSE(repository_->notify("create", nullptr));
}

TEST_F(Repository_peer, UnknownContentTypeSendsNothing)
{
    ErrorResponse error;
    EXPECT_FALSE(repository_->reload(url("/edge/servers"), "text/plain", error));
    std::istringstream bytes("abc");
    EXPECT_FALSE(repository_->upload(bytes, url("/edge/servers"), "text/plain", error));
    EXPECT_TRUE(standin_->requests().empty());
}

}  // namespace
