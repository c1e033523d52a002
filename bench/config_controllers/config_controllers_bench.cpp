// The configuration controllers' bulk paths against a careful hand-written equivalent on the same model
// class: 2,000 polygons added to one map (each named uniquely on it: "new polygon", "new polygon(2)", ...)
// and 10,000 device records replacing a controller's records. The reference appends the same records to an
// AbstractBaseModel set up with the same columns, counting the names in a QHash.
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBenchMapItems = 2000;
constexpr int kBenchDevices = 10000;

void benchHeaders(const vms_common::config::BaseConfig& prototype, AbstractBaseModel& model)
{
    int column = 0;
    for (const vms_common::config::Member* member : prototype.members()) {
        model.setHeaderData(column++, Qt::Horizontal, QString::fromStdString(member->name()), Qt::EditRole);
    }
    model.setTypeName(QString::fromStdString(prototype.typeName()));
    model.setColumnCount(column);
}

void BM_MapItems_Controller(benchmark::State& state)
{
    for (auto _ : state) {
        QMapItemConfigCtrl items;
        for (int i = 0; i < kBenchMapItems; ++i) {
            items.addPolygon(QStringLiteral("map"), QStringLiteral("0.25;0.5;0.75;0.5"));
        }
        benchmark::DoNotOptimize(items.configModel()->rowCount());
    }
}

void BM_MapItems_Reference(benchmark::State& state)
{
    for (auto _ : state) {
        AbstractBaseModel model;
        benchHeaders(vms_common::config::MapItemConfig(), model);
        QHash<QString, int> names;
        const QString base = QStringLiteral("new polygon");
        for (int i = 0; i < kBenchMapItems; ++i) {
            auto item = std::make_shared<vms_common::config::MapItemConfig>();
            item->parentUid.value = "map";
            item->uid.value = vms_common::config::randomUid();
            const int count = ++names[base];
            item->name.value = (count == 1 ? base : QStringLiteral("%1(%2)").arg(base).arg(count)).toStdString();
            item->subType.value = 3;
            item->points.value = "0.25;0.5;0.75;0.5";
            model.append(item);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

std::vector<std::shared_ptr<vms_common::config::BaseConfig>> benchDevices()
{
    std::vector<std::shared_ptr<vms_common::config::BaseConfig>> devices;
    devices.reserve(kBenchDevices);
    for (int i = 0; i < kBenchDevices; ++i) {
        auto device = std::make_shared<vms_common::config::DeviceConfig>();
        device->uid.value = vms_common::config::randomUid();
        device->name.value = "Camera " + std::to_string(i);
        device->deviceId.value = i;
        devices.push_back(device);
    }
    return devices;
}

void BM_Devices_Controller(benchmark::State& state)
{
    const auto devices = benchDevices();
    QDeviceConfigCtrl controller;
    for (auto _ : state) {
        controller.setConfigs(devices);
        benchmark::DoNotOptimize(controller.configModel()->rowCount());
    }
}

void BM_Devices_Reference(benchmark::State& state)
{
    const auto devices = benchDevices();
    AbstractBaseModel model;
    benchHeaders(vms_common::config::DeviceConfig(), model);
    for (auto _ : state) {
        model.clear();
        for (const auto& device : devices) {
            model.append(device);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// Candidate and reference interleaved, so a change of machine load hits both.
BENCHMARK(BM_MapItems_Controller)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapItems_Reference)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Devices_Controller)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Devices_Reference)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
