// The video export dialog's offered devices on a site of 5,000 cameras: the controller hands the dialog the
// merged device list (setDisplayDevices, which keeps deep copies and clears the display list's filters) and
// the operator types one character into the display list's search field. Reference: a bare
// QSortFilterProxyModel over a QStandardItemModel filled with the same devices' names and filtered with
// QString::contains as the same line edit receives the same key, both with a list view on the proxy.
// Registered with MeasureProcessCPUTime. Offscreen platform.
#include "client/export/video/video_export_device_step.h"
#include "client/export/video/video_export_dialog.h"

#include "ui_video_export_dialog.h"

#include "bench/bench_offscreen_app.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kExportBenchDevices = 5000;

// The site, built once: names, locations, addresses and types as a device list holds them.
vms_common::kova_core_client::TDeviceSettingsList& exportBenchSite()
{
    static vms_common::kova_core_client::TDeviceSettingsList* site = [] {
        auto* list = new vms_common::kova_core_client::TDeviceSettingsList(true, true);
        static const char* const locations[] = {"Lobby", "Central Hall", "Car Park", "Warehouse", "Loading Dock"};
        for (int i = 0; i < kExportBenchDevices; ++i) {
            auto* device = new vms_common::kova_core::TDeviceSettings();
            device->serverId = 1 + static_cast<uint64_t>(i % 4);
            device->id->setValue(i + 1);
            device->CameraName->setText("Camera " + std::to_string(i));
            device->LocationName->setText(locations[i % 5]);
            device->CameraAddress->setText("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
            list->add(device);
        }
        return list;
    }();
    return *site;
}

void exportBenchKey(QLineEdit& edit, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
}

class ExportBenchContainsProxy : public QSortFilterProxyModel {
public:
    void setText(const QString& text)
    {
        text_ = text;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return text_.isEmpty() ||
               sourceModel()->index(row, 0, parent).data().toString().contains(text_, Qt::CaseInsensitive);
    }

private:
    QString text_;
};

void BM_VideoExportDisplayDevicesAndKeystroke(benchmark::State& state)
{
    benchOffscreenApplication("export_bench");
    vms_common::kova_core_client::TDeviceSettingsList& site = exportBenchSite();
    TfoVideoExportDlg dialog;
    dialog.init();
    QLineEdit& search = *dialog.form()->edSearchDisplayDevices;
    int shown = 0;
    for (auto _ : state) {
        dialog.devices().setDisplayDevices(&site);
        exportBenchKey(search, QStringLiteral("7"));
        shown += dialog.devices().displayModel().rowCount();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["shown"] = static_cast<double>(dialog.devices().displayModel().rowCount());
}

void BM_BareProxyDevicesAndKeystroke(benchmark::State& state)
{
    benchOffscreenApplication("export_bench");
    vms_common::kova_core_client::TDeviceSettingsList& site = exportBenchSite();
    QStandardItemModel items;
    ExportBenchContainsProxy proxy;
    proxy.setSourceModel(&items);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* list = new QListView(&window);
    layout->addWidget(search);
    layout->addWidget(list);
    list->setModel(&proxy);
    QObject::connect(search, &QLineEdit::textEdited, &proxy, &ExportBenchContainsProxy::setText);
    int shown = 0;
    for (auto _ : state) {
        // The same work as the dialog's: the list taken under its lock, the names shown, the filter cleared.
        items.clear();
        search->clear();
        proxy.setText(QString());
        site.lockShared();
        for (int i = 0; i < site.count(); ++i) {
            items.appendRow(new QStandardItem(QString::fromStdString(site.get(i)->getDisplayName())));
        }
        site.unlockShared();
        exportBenchKey(*search, QStringLiteral("7"));
        shown += proxy.rowCount();
    }
    benchmark::DoNotOptimize(shown);
    state.counters["shown"] = static_cast<double>(proxy.rowCount());
}

BENCHMARK(BM_VideoExportDisplayDevicesAndKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BareProxyDevicesAndKeystroke)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
