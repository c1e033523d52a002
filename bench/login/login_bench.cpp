// The login's costs, each candidate timed against a fair reference interleaved in every round:
//
// - ActivityPerInputEvent: the application event filter's work for the auto-logout box on every input event
//   (resetActivity for a mouse move: the clock read, the hidden box left alone) against an empty event filter
//   on the same 100,000 mouse moves. Thread CPU time. It must be the first work of its process: after the
//   login window's benchmark, with no widget left, Qt's delivery of each event costs about 20 ns more on
//   both sides (29 ns an event to the empty filter before, 49-58 ns after), and the ratio came out 1.72 or
//   1.36-1.58 by which of the two ran first.
// - WindowLoginToCode1: a login from the window's handler through the controller (its "AsioExecutor" job,
//   the posted completion, the login record with its encrypted password, the authorization of the
//   user-server link) until result code 1 and the user server has the authorization, against the bare
//   password login (DefaultAuthenticator through the link's authenticate) and authorize on the same stand-ins
//   until the same packet arrives. Process CPU time (the link's and libcurl's threads work for both) and wall
//   time. The stand-ins: the aiohttp authentication service over TLS at port 443 and the recording-server
//   stand-in behind socat's TLS listener, in a network namespace of the program's own.
//
// The counter "cpu_ratio" is candidate / reference. Run: build/bench/login_bench (needs /usr/bin/python3 with
// python3-aiohttp, openssl, socat and user namespaces).
#include "bench/bench_instructions.h"
#include "client/events/activity_events.h"
#include "client/login/controller/ctrl_login.h"
#include "client/login/dialogs/auto_logout_message_box.h"
#include "client/login/records/remembered_login.h"
#include "client/widgets/base/function_event.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

double loginBenchSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

QApplication& loginBenchApplication()
{
    static QApplication* application = [] {
        if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "login_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // lives until the process ends
    }();
    return *application;
}

// ---- Activity per input event

class LoginBenchEmptyFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

// What the application filter does for the auto-logout box while activity is watched.
class LoginBenchActivityFilter : public QObject {
public:
    explicit LoginBenchActivityFilter(AutoLogoutMessageBox& box) : box_(box) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (isActivityEventType(event->type())) {
            box_.resetActivity();
        }
        return false;
    }

private:
    AutoLogoutMessageBox& box_;
};

constexpr int kLoginBenchEvents = 100000;

double loginBenchSendMoves(QObject& target, QObject& filter, vexor::bench::BenchSide side)
{
    target.installEventFilter(&filter);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 4), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    vexor::bench::markSideStart();
    const double start = loginBenchSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < kLoginBenchEvents; ++i) {
        QCoreApplication::sendEvent(&target, &move);
    }
    const double spent = loginBenchSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    vexor::bench::markSideEnd(side);
    target.removeEventFilter(&filter);
    return spent;
}

void ActivityPerInputEvent(benchmark::State& state)
{
    loginBenchApplication();
    AutoLogoutMessageBox box;
    QObject target;
    LoginBenchEmptyFilter empty;
    LoginBenchActivityFilter activity(box);
    double candidate = 0;
    double reference = 0;
    for (auto _ : state) {
        candidate += loginBenchSendMoves(target, activity, vexor::bench::BenchSide::Candidate);
        reference += loginBenchSendMoves(target, empty, vexor::bench::BenchSide::Reference);
    }
    const double events = static_cast<double>(state.iterations()) * kLoginBenchEvents;
    state.counters["cpu_ratio"] = candidate / reference;
    state.counters["candidate_ns"] = candidate * 1e9 / events;
    state.counters["reference_ns"] = reference * 1e9 / events;
}
BENCHMARK(ActivityPerInputEvent)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime();

// ---- Window login to code 1

// Runs code-112 functions on the UI thread, as the main controller does.
class LoginBenchReceiver : public QObject {
protected:
    void customEvent(QEvent* event) override { FunctionEvent::dispatch(event); }
};

class LoginBenchPoster : public MessagePoster {
public:
    LoginBenchPoster() { setMessagePoster(this); }
    ~LoginBenchPoster() override { setMessagePoster(nullptr); }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        auto function = std::static_pointer_cast<std::function<void()>>(object);
        return code == 112 && postFunction(&receiver_, [function] { (*function)(); });
    }

private:
    LoginBenchReceiver receiver_;
};

class LoginBenchRemembered : public IRememberedLogin {
public:
    std::string defaultHost() const override { return "127.0.0.1"; }
    std::string defaultUsername() const override { return "op"; }
    std::string defaultPassword() const override { return "s3cret"; }
    std::string userServerAddress() const override { return ""; }
    void setDefaultHost(const std::string&) override {}
    void setDefaultUsername(const std::string&) override {}
    void setDefaultPassword(const std::string&) override {}
    bool saveRemembered() override { return true; }
};

// The stand-ins and the link, made once in the namespace.
struct LoginBenchSite {
    LoginBenchSite()
    {
        if (!vexor::test::makeTestCertificates(folder.path(), "IP:127.0.0.1,DNS:localhost")) {
            return;
        }
        setenv("SSL_CERT_FILE", folder.file("ca.pem").c_str(), 1);
        unsetenv("VEXOR_DISABLE_TLS");
        unsetenv("VEXOR_BYPASS_HTTP_PROXY");
        crypto::Secrets local;
        local.block = std::string(48, 'b');
        local.key = std::string(32, 'k');
        local.iv = std::string(16, 'i');
        local.aad = std::string(128, 'a');
        crypto::KeyFileContent keys;
        keys.local = local;
        std::ofstream(folder.file("bench.keys")) << crypto::keyFileText(keys);
        crypto::setKeyFilePath(folder.file("bench.keys"));
        vexor::test::HttpStandin::Options options;
        options.port = 443;
        options.certificate = folder.file("server.pem");
        options.key = folder.file("server.key");
        standin = std::make_unique<vexor::test::HttpStandin>(options);
        vexor::test::NvRecordingServer::Options serverOptions;
        serverOptions.accounts = {{"Operator", "", "", "uid-1", false}};
        server = std::make_unique<vexor::test::NvRecordingServer>(serverOptions);
        commandPort = vexor::test::freeLoopbackPort();
        front = std::make_unique<vexor::test::PeerProcess>(
            vexor::test::findProgram("socat"),
            std::vector<std::string>{"-lf", "/dev/null",
                                     "OPENSSL-LISTEN:" + std::to_string(commandPort) +
                                         ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + folder.file("server.pem") +
                                         ",key=" + folder.file("server.key"),
                                     "TCP:127.0.0.1:" + std::to_string(server->commandPort())});
        ok = standin->ok() && vexor::test::waitForLoopbackPort(commandPort, 10s) &&
             standin->script("/authentication/v1/basic", 200,
                             R"({"success": true, "userId": "uid-1", "foreignKey": "", "username": "Operator",
                                 "isAdmin": false, "firstLogin": false})");
        link.connection().setReconnectPause(50);
        link.init(nullptr);
    }

    vexor::test::TempDir folder;
    std::unique_ptr<vexor::test::HttpStandin> standin;
    std::unique_ptr<vexor::test::NvRecordingServer> server;
    std::unique_ptr<vexor::test::PeerProcess> front;
    uint16_t commandPort = 0;
    vms_common::kova_core_client::TCtrlUserServerConnection link;
    bool ok = false;
};

void WindowLoginToCode1(benchmark::State& state)
{
    loginBenchApplication();
    LoginBenchSite site;
    if (!site.ok) {
        state.SkipWithError("the stand-ins did not start");
        return;
    }
    LoginBenchPoster poster;
    LoginBenchRemembered remembered;
    int results = 0;
    CtrlLogin ctrl(site.commandPort, &site.link, &remembered, [&results](int code) { results += code == 1 ? 1 : 0; });
    ctrl.window().showLogin(LoginCredentials("https", "127.0.0.1", "op", "s3cret", ""), LoginWindow::kManual);
    size_t authorizations = 0;
    // The candidate's limit: a login that neither succeeded nor failed by then has failed.
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setInterval(10000);
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    double candidateCpu = 0;
    double referenceCpu = 0;
    double candidateWall = 0;
    double referenceWall = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        // Candidate: the window's request through the controller.
        vexor::bench::markSideStart();
        double wall = loginBenchSeconds(CLOCK_MONOTONIC);
        double cpu = loginBenchSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const int before = results;
        const int64_t failedBefore = failed;
        ctrl.authenticate(
            vms_common::network::AuthenticationRequest("127.0.0.1", "op", "s3cret", 2, 2),
            [&ctrl](const vms_common::network::AuthenticationResponse& response) { ctrl.loginSucceeded(response); },
            [&failed](LoginErrorType) { ++failed; });
        // Waits in the event loop until the login's result or error, or the limit's timer: processEvents with a
        // time limit drops WaitForMoreEvents and returns at once when nothing is queued, so a loop over it
        // spun the UI thread for as long as the worker's login took, counted as the window's CPU time.
        late = false;
        limit.start();
        while (results == before && failed == failedBefore && !late) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        limit.stop();
        failed += late ? 1 : 0;
        failed += site.server->waitForPacketCount(0x400200DB, ++authorizations, 10s) ? 0 : 1;
        candidateCpu += loginBenchSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        candidateWall += loginBenchSeconds(CLOCK_MONOTONIC) - wall;
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
        site.link.logout();

        // Reference: the same login and authorization, bare.
        vexor::bench::markSideStart();
        wall = loginBenchSeconds(CLOCK_MONOTONIC);
        cpu = loginBenchSeconds(CLOCK_PROCESS_CPUTIME_ID);
        vms_common::network::DefaultAuthenticator method("op", "s3cret", "", 2);
        const auto answer =
            site.link.authenticate(method, vms_common::network::AuthenticationRequest("127.0.0.1", "", "", 2, 2));
        if (answer && answer->success) {
            vms_common::network::AuthorizationRequest authorization;
            authorization.userId = answer->userId;
            authorization.username = answer->username;
            authorization.connectionType = 2;
            authorization.description = "UserServerClient";
            site.link.authorize("127.0.0.1", site.commandPort, authorization);
        }
        failed += site.server->waitForPacketCount(0x400200DB, ++authorizations, 10s) ? 0 : 1;
        referenceCpu += loginBenchSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        referenceWall += loginBenchSeconds(CLOCK_MONOTONIC) - wall;
        vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
        site.link.logout();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["cpu_ratio"] = candidateCpu / referenceCpu;
    state.counters["candidate_cpu_ms"] = candidateCpu * 1000.0 / rounds;
    state.counters["reference_cpu_ms"] = referenceCpu * 1000.0 / rounds;
    state.counters["candidate_wall_ms"] = candidateWall * 1000.0 / rounds;
    state.counters["reference_wall_ms"] = referenceWall * 1000.0 / rounds;
    state.counters["failed"] = static_cast<double>(failed);
    site.link.stop();
}
BENCHMARK(WindowLoginToCode1)->Unit(benchmark::kMillisecond)->Iterations(50)->MeasureProcessCPUTime();

}  // namespace

// The fixed port 443 needs a network namespace: the benchmarks run in one of their own.
int main(int argc, char** argv)
{
    if (!std::getenv("VEXOR_TEST_DATA")) {
        setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
    }
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&argc, argv] {
            benchmark::Initialize(&argc, argv);
            vexor::bench::countInstructionsUnderCallgrind();
            benchmark::RunSpecifiedBenchmarks();
            std::fflush(stdout);
            return std::string("done");
        },
        std::chrono::seconds(1800));
    if (!run.made) {
        std::fprintf(stderr, "no network namespace: %s\n", run.text.c_str());
        return 1;
    }
    return 0;
}
