// Reloading a camera's rule sets into the analytics editor.
// - Candidate: `PelmarVcaCtrl::requestConfiguration` for a camera of the recording-server stand-in holding 16
//   rule sets of 8 zones each: both GETs through a logged-in session, the answers handed to the controller on
//   this thread as the owners hand them on, until the editor's rule-set list shows all 16 (its models emptied
//   before each reload).
// - Reference: the same stored list read with the document reader alone (`VcaXmlConverter::parseRuleSets`).
// Both in the process's CPU time (the stand-in runs in this process: its share of the candidate is counted).
#include "bench/bench_offscreen_app.h"
#include "client/setup/analytics/vca/pelmar_vca_ctrl.h"
#include "client/setup/analytics/vca/pelmar_vca_view.h"
#include "client/setup/analytics/vca/vca_rule_sets_view.h"
#include "client/setup/analytics/vca/vca_settings_view.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/model/analytics/vca/xml/vca_xml_converter.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/messages/message_poster.h"
#include "tests/peers/recording_server_camera_analytics.h"
#include "tests/peers/recording_server_link.h"
#include "tests/server_link/client_test_support.h"

#include "ui_vca_rule_sets_view.h"

#include <QComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace {

namespace vcalink = vms_common::kova_core_client;
using vms_common::kova_core::PelmarVcaModel;

constexpr uint64_t kVcaReloadServer = 31;
constexpr int32_t kVcaReloadCamera = 6;
// Both benchmarks check against this count: the reload ends when the combo box holds this many
// entries, and the parse must yield as many items.
constexpr int kVcaReloadRuleSets = 16;

// The session's reply posts, taken on this thread.
class VcaReloadPoster : public MessagePoster {
public:
    // Registers this object as the process's poster for as long as it lives. The destructor puts
    // null back so that no pointer to a destroyed poster stays registered, and copying is deleted
    // because the registration is of this one address.
    VcaReloadPoster() { setMessagePoster(this); }
    ~VcaReloadPoster() override { setMessagePoster(nullptr); }
    VcaReloadPoster(const VcaReloadPoster&) = delete;
    VcaReloadPoster& operator=(const VcaReloadPoster&) = delete;
    // Plain messages are dropped but reported as posted, so the sender sees no failure.
    bool postMessage(int, uint64_t, uint64_t, bool) override { return true; }
    // May run on another thread than `deliver`, so the queue is filled under the mutex. Objects
    // with any other code are accepted and dropped. The code is what tells the object's type, so
    // the cast must stay behind this check.
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        if (code == vcalink::kObjectHttpReply) {
            std::lock_guard<std::mutex> lock(mutex_);
            replies_.push_back(std::static_pointer_cast<vcalink::RestPacketObject>(object));
        }
        return true;
    }
    // Hands the queued replies to the controller on the calling thread. `reload` calls it again
    // and again while it waits.
    void deliver(PelmarVcaCtrl& ctrl)
    {
        std::deque<std::shared_ptr<vcalink::RestPacketObject>> replies;
        {
            // The queue is swapped out under the lock and handled after its release. A reply
            // posted while the controller works then neither waits for it nor locks the mutex
            // twice on one thread; it is taken by the next call.
            std::lock_guard<std::mutex> lock(mutex_);
            replies.swap(replies_);
        }
        for (const auto& reply : replies) {
            vms_common::network::HttpRequestPayload& payload = *reply->payload;
            // Reading a segment moves the payload's index, so it starts from 0 here. The test
            // below uses up "server" and "devices", and the controller goes on from the segment
            // after them. Replies with another path are dropped.
            payload.setReadIndex(0);
            if (payload.nextPathSegment() == "server" && payload.nextPathSegment() == "devices") {
                ctrl.handleRestMessage(reply->server->ServerId(), payload);
            }
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::shared_ptr<vcalink::RestPacketObject>> replies_;  // Guarded by mutex_.
};

// The stand-in's camera with its stored list, a logged-in session and the editor bound to the camera.
struct VcaReloadSite {
    VcaReloadSite()
    {
        // The stand-in's camera list fixture.
        setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
        server = std::make_unique<vexor::test::NvRecordingServer>(vexor::test::linkServerOptions());
        link = std::make_unique<vexor::test::RecordingServerLink>(*server);
        link->state.uniqueId = std::to_string(kVcaReloadServer);
        link->state.cameras = {{kVcaReloadCamera, "Bench camera", "10.0.0.6", false}};
        link->answerStartupRequests();
        camera = std::make_unique<vexor::test::CameraAnalytics>(*server, kVcaReloadCamera);
        ryx::mvc::Model<PelmarVcaModel> list;
        for (int i = 0; i < kVcaReloadRuleSets; ++i) {
            PelmarVcaModel ruleSet;
            ruleSet.name = "Rule set " + std::to_string(i);
            ruleSet.ruleSetType = "zone";
            // 8 zones in each of 16 rule sets make 128 zones in the stored document.
            ruleSet.setZoneCount(8, false);
            list.add(ruleSet);
        }
        // The text is kept as well as stored, so the reference parses exactly what the camera
        // answers with.
        document = converter.writeRuleSets(list);
        camera->store("vca", "rulesets", document);
        vms_common::kova_core::PelmarVcaSettings settings;
        settings.enabled = true;
        camera->store("vca", "settings", converter.writeVcaSettings(settings));

        servers = std::make_unique<vcalink::TKovaServerList>(std::make_unique<vcalink::ClientServerMessageHandler>());
        std::unique_ptr<vcalink::TKovaServer> owned = vexor::test::makeLinkSession(*server);
        session = owned.get();
        // The list takes over the session; `session` stays behind as a plain pointer for the calls
        // below.
        servers->AddServer(owned.release());
        if (!vexor::test::loginLinkSession(*session)) {
            problem = "the session did not log in";
            return;
        }
        // Logging in does not yet give the session its server id, so the settings are requested
        // and the id awaited. Nothing calls `deliver` during this wait: replies posted meanwhile
        // stay queued until the first reload.
        session->Commands().SendStartupRequest(vcalink::KovaServerCommands::StartupServerSettings);
        if (!QTest::qWaitFor([&] { return session->ServerId() == kVcaReloadServer; }, 30000)) {
            problem = "the session did not learn the server id";
            return;
        }
        page.setLayout(new QVBoxLayout);
        // The controller's requests go out through this list, so it has to be set before the first
        // `requestConfiguration`.
        ctrl.sender.serverList = servers.get();
        ctrl.init(&page, false);
        ctrl.setDevice(kVcaReloadServer, kVcaReloadCamera, false);
        list_ = ctrl.view()->settingsView().ruleSetsView()->form().cbRuleSet;
    }
    ~VcaReloadSite()
    {
        if (servers) {
            servers->StopAll();
        }
    }
    VcaReloadSite(const VcaReloadSite&) = delete;
    VcaReloadSite& operator=(const VcaReloadSite&) = delete;

    // One measured reload. The models are emptied first because the combo box would otherwise
    // still hold the 16 entries of the last load, and the wait would end at once with nothing
    // loaded.
    bool reload()
    {
        ctrl.ruleSets().items.clear();
        ctrl.ruleSets().current = -1;
        // The items were cleared directly, so the views are told here; this is what brings the
        // combo box down from 16 entries before the request.
        ctrl.ruleSets().notifyViews();
        ctrl.requestConfiguration(kVcaReloadServer, kVcaReloadCamera);
        return QTest::qWaitFor(
            [&] {
                // The answers reach the controller only through this call, so it belongs inside
                // the condition, which is tried repeatedly between runs of the event loop. Time
                // slept between tries adds no CPU time to the figure.
                poster.deliver(ctrl);
                return list_->count() == kVcaReloadRuleSets;
            },
            30000);
    }

    // First: the widgets below need the application object.
    QApplication& application = benchOffscreenApplication("setup_analytics_bench");
    // Declared before the servers and so destroyed after them: a session can post for as long as
    // it exists.
    VcaReloadPoster poster;
    vms_common::kova_core::VcaXmlConverter converter;
    std::string document;
    std::string problem;
    std::unique_ptr<vexor::test::NvRecordingServer> server;
    std::unique_ptr<vexor::test::RecordingServerLink> link;
    std::unique_ptr<vexor::test::CameraAnalytics> camera;
    std::unique_ptr<vcalink::TKovaServerList> servers;
    vcalink::TKovaServer* session = nullptr;  // Owned by the list.
    PelmarVcaCtrl ctrl;
    QWidget page;
    QComboBox* list_ = nullptr;  // Owned by the page.
};

// Built at the first call and shared by both benchmarks, which keeps the login and the page's
// construction out of the timed loops.
VcaReloadSite& vcaReloadSite()
{
    static VcaReloadSite site;
    return site;
}

void BM_VcaEditorReload16x8(benchmark::State& state)
{
    VcaReloadSite& site = vcaReloadSite();
    if (!site.problem.empty()) {
        state.SkipWithError(site.problem.c_str());
        return;
    }
    for (auto _ : state) {
        if (!site.reload()) {
            state.SkipWithError("the editor did not show the 16 rule sets");
            return;
        }
    }
}
BENCHMARK(BM_VcaEditorReload16x8)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_VcaRuleSetListParse16x8(benchmark::State& state)
{
    VcaReloadSite& site = vcaReloadSite();
    // No look at `problem` is needed here: the document is written before any step that can set
    // it, so the reference runs even if the login failed.
    for (auto _ : state) {
        // A new list for each pass, so the count below is of this parse alone. Making and
        // destroying it is part of the measured time.
        ryx::mvc::Model<PelmarVcaModel> list;
        site.converter.parseRuleSets(site.document, list);
        if (list.items.size() != size_t(kVcaReloadRuleSets)) {
            state.SkipWithError("the reader did not read the 16 rule sets");
            return;
        }
        benchmark::DoNotOptimize(list.items.data());
    }
}
BENCHMARK(BM_VcaRuleSetListParse16x8)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
