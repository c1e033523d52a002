// What the user-management tests share: the collection stand-ins over TLS (aiohttp REST and the
// python3-websockets relay for notifications, trusted through SSL_CERT_FILE), a real collection client
// connected to them, the page's side (the receiver of posted functions and the connection's owner), the
// server's side of the notification channel, a model watch and a driver for modal dialogs.
#pragma once

#include "client/widgets/base/function_event.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/http/websocket/websocket_client.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/ws_peers.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace umtest {

using namespace std::chrono_literals;

// Qt hands a posted event over under a lock the thread sanitizer does not see; posters post under this
// lock and the receiver takes it before it runs an event.
inline std::mutex& handOver()
{
    static std::mutex mutex;
    return mutex;
}

// The page: runs the functions the services and the client post.
class Receiver : public QObject {
protected:
    void customEvent(QEvent* event) override
    {
        {
            std::lock_guard<std::mutex> seen(handOver());
        }
        if (!FunctionEvent::dispatch(event)) {
            QObject::customEvent(event);
        }
    }
};

// The connection's owner, as a page is.
class Owner : public vms_common::rest_collection::IConnectionHandler {
public:
    explicit Owner(QObject& receiver) : receiver_(receiver) {}
    void post(std::function<void()> function) override
    {
        std::lock_guard<std::mutex> lock(handOver());
        postFunction(&receiver_, std::move(function));
    }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return info_;
    }
    void onConnected() override { connected_ = true; }
    void onDisconnected(bool) override { connected_ = false; }
    void onError(int, int, const std::string&) override {}
    void setInfo(const vms_common::rest_collection::ConnectionInfo& info)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        info_ = info;
    }
    bool connected() const { return connected_; }

private:
    QObject& receiver_;
    std::mutex mutex_;
    vms_common::rest_collection::ConnectionInfo info_;  // Guarded by mutex_
    std::atomic<bool> connected_{false};
};

// The server's side of the notification channel: a websocket client of our own on the stand-in's relay.
class NotificationSender : public vms_common::websocket::IClientHandler {
public:
    NotificationSender() : client_(*this) {}
    ~NotificationSender() override { client_.close(); }
    bool open(const std::string& url)
    {
        client_.open(url, "", "", "", 10s);
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return connected_; });
    }
    // method "create", "update" or "delete" of the item at href.
    void send(const std::string& method, const std::string& origin, const std::string& type, const std::string& id,
              const std::string& href)
    {
        client_.sendTextMessage(nlohmann::json{
            {"method", method}, {"originId", origin}, {"resource", {{"id", id}, {"type", type}, {"href", href}}}}
                                    .dump());
    }
    void connectionStateChanged(const vms_common::websocket::ConnectionState& state) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = state == vms_common::websocket::ConnectionState::Connected;
        changed_.notify_all();
    }
    void receiveTextMessage(const std::string&) override {}
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const vms_common::websocket::Error&) override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;  // Guarded by mutex_
    vms_common::websocket::Client client_;
};

// Runs QAbstractItemModelTester over a model for its lifetime; every complaint fails the test.
class ModelWatch {
public:
    explicit ModelWatch(QAbstractItemModel* model)
    {
        // Installed once for the process: watches of several models share it.
        static const bool installed = [] {
            previous() = qInstallMessageHandler(&ModelWatch::handle);
            return true;
        }();
        (void)installed;
        tester_ =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelWatch() = default;
    ModelWatch(const ModelWatch&) = delete;
    ModelWatch& operator=(const ModelWatch&) = delete;

private:
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category != nullptr && std::strcmp(context.category, "qt.modeltest") == 0) {
            ADD_FAILURE() << "QAbstractItemModelTester: " << message.toStdString();
            return;
        }
        if (previous() != nullptr) {
            previous()(type, context, message);
        }
    }

    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// Runs the function on the next modal dialog of type T once its own event loop runs (checked again on
// every pass until one is up); the function closes it. A dialog that never comes fails on the time-out.
template <typename T>
void whenModal(std::function<void(T&)> function, std::chrono::milliseconds timeout = 30s)
{
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() + timeout);
    auto step = std::make_shared<std::function<void()>>();
    *step = [function = std::move(function), deadline, step]() mutable {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            function(*dialog);
            *step = nullptr;  // ends the self-reference
            return;
        }
        if (std::chrono::steady_clock::now() > *deadline) {
            ADD_FAILURE() << "no modal dialog came";
            *step = nullptr;
            return;
        }
        QTimer::singleShot(10, [step] {
            if (*step) {
                (*step)();
            }
        });
    };
    QTimer::singleShot(0, [step] {
        if (*step) {
            (*step)();
        }
    });
}

// The same for dialogs that are no Q_OBJECT: the modal widget whose object name is given.
inline void whenModalNamed(const QString& name, std::function<void(QWidget&)> function,
                           std::chrono::milliseconds timeout = 30s)
{
    auto deadline = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() + timeout);
    auto step = std::make_shared<std::function<void()>>();
    *step = [name, function = std::move(function), deadline, step]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->objectName() == name) {
            function(*modal);
            *step = nullptr;
            return;
        }
        if (std::chrono::steady_clock::now() > *deadline) {
            ADD_FAILURE() << "no modal " << name.toStdString() << " came";
            *step = nullptr;
            return;
        }
        QTimer::singleShot(10, [step] {
            if (*step) {
                (*step)();
            }
        });
    };
    QTimer::singleShot(0, [step] {
        if (*step) {
            (*step)();
        }
    });
}

// {"href", "count", "items"} of the collection at path; the items always an array (a braced list of one
// JSON value would make that value itself).
inline std::string collection(const std::string& path, const std::vector<nlohmann::json>& items)
{
    nlohmann::json array = nlohmann::json::array();
    for (const nlohmann::json& item : items) {
        array.push_back(item);
    }
    return nlohmann::json{{"href", path}, {"count", items.size()}, {"items", array}}.dump();
}

// The collection stand-ins over TLS and a client of the page connected to them.
class Standins {
public:
    // False (with the reason in error) when a program is missing or a stand-in did not start.
    bool start()
    {
        if (!vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost")) {
            error = "no certificates";
            return false;
        }
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.file("ca.pem").c_str());
        vexor::test::HttpStandin::Options restOptions;
        restOptions.certificate = certificates.file("server.pem");
        restOptions.key = certificates.file("server.key");
        rest = std::make_unique<vexor::test::HttpStandin>(restOptions);
        vexor::test::WsStandin::Options wsOptions;
        wsOptions.certificate = certificates.file("server.pem");
        wsOptions.key = certificates.file("server.key");
        notifications = std::make_unique<vexor::test::WsStandin>(wsOptions);
        if (!rest->ok() || !notifications->ok()) {
            error = "a stand-in did not start";
            return false;
        }
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = rest->port();
        info.rest.token = "t0ken";
        info.websocket.scheme = "wss";
        info.websocket.host = "127.0.0.1";
        info.websocket.port = notifications->port();
        return true;
    }
    // The requests of that method, their paths in arrival order.
    std::vector<vexor::test::HttpStandin::Recorded> requestsOf(const std::string& method)
    {
        std::vector<vexor::test::HttpStandin::Recorded> found;
        for (auto& request : rest->requests()) {
            if (request.method == method) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }
    // Waits (running events) until count requests of that method arrived.
    bool waitForRequests(const std::string& method, size_t count, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return requestsOf(method).size() >= count; }, ms);
    }

    vexor::test::TempDir certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::HttpStandin> rest;
    std::unique_ptr<vexor::test::WsStandin> notifications;
    vms_common::rest_collection::ConnectionInfo info;
    std::string error;
};

// Makes the application before any member widget of a fixture.
struct AppFirst {
    AppFirst() { adminTestApp(); }
};

// A page with its client on the stand-ins.
class PageFixture : public AppFirst, public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(standins.start()) << standins.error;
        owner.setInfo(standins.info);
        client = std::make_unique<vms_common::rest_collection::Client>(owner);
    }
    void TearDown() override
    {
        if (client) {
            client->disconnect();
            client.reset();
        }
        // Functions still queued for the receiver hold handlers only weakly; drop them unrun.
        QCoreApplication::removePostedEvents(&receiver);
    }
    bool waitFor(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }
    // The origin id this client sends (from its first request).
    std::string originId()
    {
        const auto requests = standins.rest->requests();
        return requests.empty() ? std::string() : requests.front().header("vexor-originid");
    }

    Standins standins;
    Receiver receiver;
    Owner owner{receiver};
    std::unique_ptr<vms_common::rest_collection::Client> client;
};

}  // namespace umtest
