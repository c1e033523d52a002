// The layout status of other clients as the live mode applies it: 1,000 "layoutstatus" documents of 50
// clients with 4 monitors each, applied to the 20 monitors of other clients this client drives (5 of the
// clients' 4 monitors each; every document moves them to other layouts, so each one changes something).
// Reference: pugixml's parse of the same documents alone, which the candidate does too before it walks the
// clients and matches their monitors.
#include "client/app/ctrl_main_viewer.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "common/model/environment/client_environment.h"
#include "tests/fakes/fake_server_request_service.h"

#include "bench/bench_offscreen_app.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kStatusDocuments = 1000;
constexpr int kStatusClients = 50;
constexpr int kStatusMonitorsEach = 4;
constexpr int kStatusDrivenClients = 5;
constexpr int kStatusLayouts = 8;

std::string statusBenchClientAddresses(int client)
{
    return "192.168." + std::to_string(client) + ".20,10.1." + std::to_string(client) + ".7";
}

// Document d: client c's monitor m shows layout L-((d + c + m) % 8).
std::vector<std::string> statusBenchDocuments()
{
    std::vector<std::string> documents;
    documents.reserve(kStatusDocuments);
    for (int d = 0; d < kStatusDocuments; ++d) {
        std::string text = "<?xml version=\"1.0\"?>\n<layoutstatus><kovas>";
        for (int c = 0; c < kStatusClients; ++c) {
            text += "<kova><addresses>" + statusBenchClientAddresses(c) + "</addresses><kovaid>" +
                    std::to_string(1000 + c) + "</kovaid><monitors>";
            for (int m = 0; m < kStatusMonitorsEach; ++m) {
                text += "<monitor><name>Monitor " + std::to_string(m + 1) + "</name><layout><layoutid>L-" +
                        std::to_string((d + c + m) % kStatusLayouts) + "</layoutid></layout></monitor>";
            }
            text += "</monitors></kova>";
        }
        text += "</kovas></layoutstatus>";
        documents.push_back(std::move(text));
    }
    return documents;
}

// A monitor of another client, as the monitors controller gives it (no window).
class StatusBenchMonitor : public ILayoutMonitorView {
public:
    StatusBenchMonitor(std::string name, std::string address) : name_(std::move(name)), address_(std::move(address)) {}
    int32_t kind() const override { return kRemoteClient; }
    bool isActive() const override { return true; }
    bool isSelected() const override { return false; }
    bool isPrimary() const override { return false; }
    bool isHidden() const override { return false; }
    void select() override {}
    std::string name() const override { return name_; }
    std::string tag() const override { return name_; }
    std::string identifier() const override { return name_; }
    std::string address() const override { return address_; }
    int number() const override { return 0; }
    bool send(vms_common::network::TNVPacket&) override { return false; }
    TLayout* layout() const override { return layout_; }
    void setLayout(TLayout* layout) override { layout_ = layout; }
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    QWidget* layoutContainer() const override { return nullptr; }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return nullptr; }
    TFullScreenLayout* fullScreenLayout() const override { return nullptr; }
    void layoutChanged() override {}
    void reportChanged() override {}

private:
    std::string name_;
    std::string address_;
    TLayout* layout_ = nullptr;
};

class StatusBenchMonitors : public MonitorsCtrl {
public:
    std::vector<ILayoutMonitorView*> monitors() const override { return list; }
    void notifyModel(int) override { ++notices; }
    void setSetupMode(bool) override {}
    std::string remoteLayoutText(ILayoutMonitorView*) override { return {}; }
    void requestLayouts(ILayoutMonitorView*) override {}
    void monitorChanged(uint64_t) override {}
    void clearMonitors() override {}
    void stop() override {}
    kova::StringList monitorNames(int) override { return {}; }
    void setMonitorsSource(const std::string&) override {}

    std::vector<ILayoutMonitorView*> list;
    int notices = 0;
};

void BM_LayoutStatusApply(benchmark::State& state)
{
    benchOffscreenApplication("layout_status_bench");
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    vms_common::kova_core_client::ClientEnvironment::instance().setConfigDir(folder.path().toStdString());
    const std::vector<std::string> documents = statusBenchDocuments();
    vexor::fakes::RecordingRequestService requests;
    StatusBenchMonitors monitors;
    std::vector<std::unique_ptr<StatusBenchMonitor>> owned;
    for (int c = 0; c < kStatusDrivenClients; ++c) {
        for (int m = 0; m < kStatusMonitorsEach; ++m) {
            // The driven clients' first address as this client knows them.
            const std::string addresses = statusBenchClientAddresses(c * 7);
            owned.push_back(std::make_unique<StatusBenchMonitor>("Monitor " + std::to_string(m + 1),
                                                                 addresses.substr(0, addresses.find(','))));
            monitors.list.push_back(owned.back().get());
        }
    }
    {
        TCtrlMainViewer viewer(nullptr, requests);
        viewer.monitorsCtrl = &monitors;
        for (int l = 0; l < kStatusLayouts; ++l) {
            auto* layout = new TLayout;
            layout->id = "L-" + std::to_string(l);
            viewer.ctrlLayout->hooks().layouts.Add(layout);
        }
        for (auto _ : state) {
            for (const std::string& document : documents) {
                viewer.layoutReport().applyLayoutStatus(document);
            }
        }
        for (const auto& monitor : owned) {
            monitor->setLayout(nullptr);
        }
    }
    if (monitors.notices != static_cast<int>(state.iterations()) * kStatusDocuments) {
        state.SkipWithError("a document changed nothing");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatusDocuments);
}
BENCHMARK(BM_LayoutStatusApply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LayoutStatusPugixmlParse(benchmark::State& state)
{
    const std::vector<std::string> documents = statusBenchDocuments();
    size_t nodes = 0;
    for (auto _ : state) {
        for (const std::string& document : documents) {
            pugi::xml_document parsed;
            parsed.load_buffer(document.data(), document.size(), pugi::parse_default);
            nodes += parsed.first_child() ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(nodes);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStatusDocuments);
}
BENCHMARK(BM_LayoutStatusPugixmlParse)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
