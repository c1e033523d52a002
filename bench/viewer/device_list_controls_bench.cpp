// Two layout paths of the viewer panels, each against a careful reference in the same process, interleaved
// in rounds and timed in thread CPU time (the machine is shared):
// - a site of 10,000 cameras searched as the operator types (fourteen keystrokes into the device list
//   panel's search box, each filtering the whole list on name, location, address and type), against a
//   QSortFilterProxyModel over a QStandardItemModel of the same four texts per camera, filtered on all
//   columns without case by a line edit that receives the same key presses;
// - 64 live panels built on a layout, shown, laid out and destroyed, against 64 bare QWidgets each holding a
//   VideoWidget and a hidden QLabel in a vertical layout, placed on the same grid.
// The counter "cpu_ratio" is candidate / reference. Offscreen platform.
#include "bench/bench_instructions.h"
#include "client/viewer/panels/viewer_panel_device_list.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/views/devices/device_list_models.h"
#include "client/widgets/video/video_widget.h"
#include "common/model/devices/device_settings_list.h"

#include "bench/bench_offscreen_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDeviceBenchCameras = 10000;
constexpr int kDeviceBenchRounds = 3;
constexpr int kPanelBenchPanels = 64;
constexpr int kPanelBenchRounds = 5;

double deviceBenchThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct BenchCamera {
    std::string name;
    std::string location;
    std::string address;
    std::string type;
};

std::vector<BenchCamera> deviceBenchSite()
{
    static const char* const locations[] = {"Lobby", "Central Hall", "Car Park", "Warehouse", "Loading Dock"};
    static const char* const types[] = {"Axis P3245", "Bosch Flexidome", "Hikvision DS-2CD", "Hanwha XNV"};
    std::vector<BenchCamera> site;
    site.reserve(kDeviceBenchCameras);
    for (int i = 0; i < kDeviceBenchCameras; ++i) {
        site.push_back(
            {"Camera " + std::to_string(i), std::string(locations[i % 5]) + " " + std::to_string(i / 500),
             "10." + std::to_string(i / 65536) + "." + std::to_string((i / 256) % 256) + "." + std::to_string(i % 256),
             types[i % 4]});
    }
    return site;
}

// What the operator types: a name, then an address, then a location, each cleared again.
const std::vector<QString>& deviceBenchKeys()
{
    static const std::vector<QString> keys = {"c", "a", "m",  "\b", "\b", "\b", "1",
                                              "0", ".", "\b", "\b", "\b", "d",  "\b"};
    return keys;
}

void deviceBenchType(QLineEdit& edit, const QString& key)
{
    if (key == QLatin1String("\b")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
    } else {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(&edit, &press);
    }
}

void DeviceListTyping(benchmark::State& state)
{
    benchOffscreenApplication("device_list_controls_bench");
    const std::vector<BenchCamera> site = deviceBenchSite();

    TfoViewerPanelDeviceList panel;
    panel.resize(300, 600);
    panel.onFillDeviceList = [&site](vms_common::kova_core_client::TDeviceSettingsList* list) {
        list->clear();
        int32_t id = 1;
        for (const BenchCamera& camera : site) {
            auto* record = new vms_common::kova_core::TDeviceSettings();
            record->serverId = 1;
            record->id->setValue(id++);
            record->CameraName->setText(camera.name);
            record->LocationName->setText(camera.location);
            record->CameraAddress->setText(camera.address);
            record->CameraType->setText(camera.type);
            list->add(record);
        }
    };
    panel.show();
    QLineEdit& panelBox = *panel.findChild<QLineEdit*>(QStringLiteral("edSearchBox"));

    QStandardItemModel items(kDeviceBenchCameras, 4);
    for (int row = 0; row < kDeviceBenchCameras; ++row) {
        const BenchCamera& camera = site[static_cast<size_t>(row)];
        items.setItem(row, 0, new QStandardItem(QString::fromStdString(camera.name)));
        items.setItem(row, 1, new QStandardItem(QString::fromStdString(camera.location)));
        items.setItem(row, 2, new QStandardItem(QString::fromStdString(camera.address)));
        items.setItem(row, 3, new QStandardItem(QString::fromStdString(camera.type)));
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&items);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QWidget reference;
    auto* referenceLayout = new QVBoxLayout(&reference);
    auto* referenceBox = new QLineEdit(&reference);
    auto* referenceList = new QListView(&reference);
    referenceLayout->addWidget(referenceBox);
    referenceLayout->addWidget(referenceList);
    referenceList->setModel(&proxy);
    QObject::connect(referenceBox, &QLineEdit::textEdited, &proxy, &QSortFilterProxyModel::setFilterFixedString);
    reference.resize(300, 600);
    reference.show();

    double candidate = 0;
    double bare = 0;
    int shown = 0;
    for (auto _ : state) {
        for (int round = 0; round < kDeviceBenchRounds; ++round) {
            vexor::bench::markSideStart();
            const double start = deviceBenchThreadSeconds();
            for (const QString& key : deviceBenchKeys()) {
                deviceBenchType(panelBox, key);
                shown += panel.model().rowCount();
            }
            const double typed = deviceBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            for (const QString& key : deviceBenchKeys()) {
                deviceBenchType(*referenceBox, key);
                shown -= proxy.rowCount();
            }
            const double referenceTyped = deviceBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
            candidate += typed - start;
            bare += referenceTyped - typed;
        }
    }
    benchmark::DoNotOptimize(shown);
    const double keystrokes =
        static_cast<double>(state.iterations()) * kDeviceBenchRounds * static_cast<double>(deviceBenchKeys().size());
    state.counters["cpu_ratio"] = candidate / bare;
    state.counters["panel_ms_per_key"] = candidate * 1000.0 / keystrokes;
    state.counters["proxy_ms_per_key"] = bare * 1000.0 / keystrokes;
}
BENCHMARK(DeviceListTyping)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// The grid cell of panel i on a 1920 x 1080 layout.
QRect panelBenchCell(int i)
{
    constexpr int columns = 8;
    return {(i % columns) * 240, (i / columns) * 135, 240, 135};
}

void LivePanelsShown(benchmark::State& state)
{
    benchOffscreenApplication("device_list_controls_bench");
    double candidate = 0;
    double bare = 0;
    int laidOut = 0;
    for (auto _ : state) {
        for (int round = 0; round < kPanelBenchRounds; ++round) {
            // Untimed, before each side: the running program's event loop delivers the posted events all the
            // time, and only then does Qt drop the entries of destroyed receivers from its list of them. Here
            // only layout requests were sent, so the list grew by both sides' events with every round, and
            // each destroyed widget that had events of its own scanned it whole: three quarters of either
            // side's work, and more the more rounds had run before.
            QCoreApplication::sendPostedEvents();
            vexor::bench::markSideStart();
            const double start = deviceBenchThreadSeconds();
            {
                QWidget layout;
                layout.resize(1920, 1080);
                for (int i = 0; i < kPanelBenchPanels; ++i) {
                    auto* panel = new TfoViewerPanelLive(&layout);
                    panel->setGeometry(panelBenchCell(i));
                }
                layout.show();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                // Every new widget posts itself a polish request, which the running program's event loop
                // delivers long before the layout goes. Left in the queue, each widget destroyed scanned all
                // of them: a cost of the square of the widgets, a quarter of this side's work and a twentieth
                // of the reference's, that no layout switch pays. Both sides deliver them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
                laidOut += layout.findChildren<VideoWidget*>().size();
            }
            const double panels = deviceBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Candidate);
            QCoreApplication::sendPostedEvents();
            vexor::bench::markSideStart();
            const double widgetsStart = deviceBenchThreadSeconds();
            {
                QWidget layout;
                layout.resize(1920, 1080);
                for (int i = 0; i < kPanelBenchPanels; ++i) {
                    auto* cell = new QWidget(&layout);
                    auto* box = new QVBoxLayout(cell);
                    box->setContentsMargins(0, 0, 0, 0);
                    box->setSpacing(0);
                    box->addWidget(new VideoWidget(cell));
                    auto* label = new QLabel(cell);
                    label->hide();
                    box->addWidget(label);
                    cell->setGeometry(panelBenchCell(i));
                }
                layout.show();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
                laidOut -= layout.findChildren<VideoWidget*>().size();
            }
            const double widgets = deviceBenchThreadSeconds();
            vexor::bench::markSideEnd(vexor::bench::BenchSide::Reference);
            candidate += panels - start;
            bare += widgets - widgetsStart;
        }
    }
    benchmark::DoNotOptimize(laidOut);
    const double layouts = static_cast<double>(state.iterations()) * kPanelBenchRounds;
    state.counters["cpu_ratio"] = candidate / bare;
    state.counters["panels_ms"] = candidate * 1000.0 / layouts;
    state.counters["widgets_ms"] = bare * 1000.0 / layouts;
}
BENCHMARK(LivePanelsShown)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace
