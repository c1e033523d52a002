// Shared pieces of the edge-recording tests: a receiver of posted functions, a connection owner and a model
// handler that record what reaches them (and on which thread), the edge stand-in over TLS with its own
// throw-away authority, and recordings as the service writes them.
#pragma once

#include "client/edge/screens/edge_recording_list_view_widget.h"
#include "client/widgets/base/function_event.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/edge_peers.h"
#include "tests/peers/http_peers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace edge_test {

// Runs the FunctionEvents posted to it.
class EdgeTestReceiver : public QObject {
public:
    void customEvent(QEvent* event) override { FunctionEvent::dispatch(event); }
};

// The longest gap from a poll's reply to the next poll: the 500 ms pause plus the client's own handling of the
// reply and its next TLS transfer, which the thread sanitizer makes many times slower.
#if defined(__SANITIZE_THREAD__)
constexpr double kEdgePollGapLimit = 6.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr double kEdgePollGapLimit = 6.0;
#else
constexpr double kEdgePollGapLimit = 2.0;
#endif
#else
constexpr double kEdgePollGapLimit = 2.0;
#endif

inline bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The connection's owner: its endpoint, its UI thread (through the receiver) and its log lines.
class EdgeTestOwner : public vms_common::rest_collection::IConnectionHandler {
public:
    struct Line {
        int severity = 0;
        int source = 0;
        std::string text;
        bool uiThread = false;
    };

    void post(std::function<void()> function) override { postFunction(&receiver, std::move(function)); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return info;
    }
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int severity, int source, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.push_back({severity, source, text, onUiThread()});
    }
    void setEndpoint(const std::string& scheme, uint16_t port, const std::string& user = "",
                     const std::string& password = "")
    {
        std::lock_guard<std::mutex> lock(mutex_);
        info.rest.scheme = scheme;
        info.rest.host = "127.0.0.1";
        info.rest.port = port;
        info.rest.user = user;
        info.rest.password = password;
    }
    std::vector<Line> linesCopy() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    bool hasLine(int severity, const std::string& text) const
    {
        for (const Line& line : linesCopy()) {
            if (line.severity == severity && line.text == text) {
                return true;
            }
        }
        return false;
    }

    EdgeTestReceiver receiver;

private:
    mutable std::mutex mutex_;
    vms_common::rest_collection::ConnectionInfo info;
    std::vector<Line> lines;
};

// A model handler that notes every call as a short text with the thread it came on.
class EdgeRecordingHandler : public vms_common::rest_collection::IModelHandler {
public:
    struct Call {
        std::string what;  // "clear", "created", "updated", "restore", "finished", "error"
        std::string text;  // finished: the message; created/updated: the item's dump; error: the record
        uint64_t requestId = 0;
        bool uiThread = false;
    };

    explicit EdgeRecordingHandler(QObject* receiver, std::string name = "findrecordings")
        : receiver_(receiver), name_(std::move(name))
    {
    }

    void onLoad(const nlohmann::json&) override { add({"load", "", 0, onUiThread()}); }
    void onCreated(const nlohmann::json& item, bool) override { add({"created", item.dump(), 0, onUiThread()}); }
    void onUpdated(const nlohmann::json& item, bool) override { add({"updated", item.dump(), 0, onUiThread()}); }
    void onRemoved(const vms_common::rest_collection::VexorResource&) override {}
    void clear() override { add({"clear", "", 0, onUiThread()}); }
    void post(std::function<void()> function) override { postFunction(receiver_, std::move(function)); }
    void requestFinished(int status, const std::string& text, uint64_t requestId) override
    {
        add({"finished", std::to_string(status) + " " + text, requestId, onUiThread()});
    }
    void onError(int kind, const vms_common::rest_collection::VexorError& e, uint64_t requestId) override
    {
        add({"error",
             std::to_string(kind) + "|" + e.type + "|" + std::to_string(e.status) + "|" + e.statusMsg + "|" +
                 e.message + "|" + e.body,
             requestId, onUiThread()});
    }
    void saveViewState() override {}
    void onLoaded() override {}
    void restoreViewState(const std::optional<std::string>& state) override
    {
        add({"restore", state.value_or("<none>"), 0, onUiThread()});
    }
    std::string name() const override { return name_; }
    std::string path() const override { return "/edge/v1/notifications"; }

    std::vector<Call> callsCopy() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    std::vector<Call> calls(const std::string& what) const
    {
        std::vector<Call> found;
        for (const Call& call : callsCopy()) {
            if (call.what == what) {
                found.push_back(call);
            }
        }
        return found;
    }

private:
    void add(Call call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(call));
    }

    QObject* receiver_;
    std::string name_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// The edge stand-in over TLS, its authority trusted through SSL_CERT_FILE for the object's life.
class EdgeTlsStandin {
public:
    explicit EdgeTlsStandin(const std::string& user = "", const std::string& password = "", uint16_t port = 0)
    {
        certificatesMade = vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost");
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", dir.file("ca.pem").c_str());
        vexor::test::EdgeStandin::Options options;
        options.certificate = dir.file("server.pem");
        options.key = dir.file("server.key");
        options.user = user;
        options.password = password;
        options.port = port;
        standin = std::make_unique<vexor::test::EdgeStandin>(options);
    }
    bool ok() const { return certificatesMade && standin->ok(); }

    vexor::test::TempDir dir;
    bool certificatesMade = false;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<vexor::test::EdgeStandin> standin;
};

// The grid with its REST endpoint on the stand-in's port (the program's grid uses the login's host on 443).
class EdgeGridOnStandin : public edge_recording::EdgeRecordingListViewWidget {
public:
    ~EdgeGridOnStandin() override { closeConnection(); }
    vms_common::rest_collection::ConnectionInfo connectionInfo() override
    {
        vms_common::rest_collection::ConnectionInfo info;
        info.rest.scheme = "https";
        info.rest.host = "127.0.0.1";
        info.rest.port = port;
        return info;
    }
    uint16_t port = 0;
};

// A recording as the service writes it.
inline nlohmann::json edgeRecording(int id, const std::string& syncstate,
                                    const std::string& start = "2024-01-15 08:00:00", int progress = 0,
                                    uint64_t server = 7, int device = 5)
{
    return {{"address", "10.0.0.5"},
            {"content", "video"},
            {"description", "door"},
            {"deviceid", device},
            {"end", "2024-01-15 08:10:00"},
            {"id", id},
            {"location", "Hall"},
            {"name", "Cam"},
            {"progress", progress},
            {"recordingToken", "token-" + std::to_string(id)},
            {"serverid", server},
            {"sourceid", "source"},
            {"start", start},
            {"syncstate", syncstate},
            {"eventtime", start}};
}

}  // namespace edge_test

namespace edge_test {

// Whether this run is the one inside the test's own network namespace.
bool insideTestNamespace();
// Runs the current test again in a new user and network namespace with the loopback up (fixed ports such as
// 443 are free there); the inner run decides the test.
void runCurrentTestInNamespace();

}  // namespace edge_test

#define EDGE_RUN_INSIDE_NAMESPACE()                                                                                    \
    if (!::edge_test::insideTestNamespace()) {                                                                         \
        ::edge_test::runCurrentTestInNamespace();                                                                      \
        return;                                                                                                        \
    }
