// Applying a recording server's device list of 1,000 cameras: each device's ini text is read into a new
// device record of a temporary list, which is then copied into the client's list under its lock. Each
// step has its own reference: the same texts read into plain std::map<std::string, std::string> records,
// and a vector of such records compared and copied under a std::mutex.
#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_allocator.h"
#include "common/model/devices/device_settings_list.h"

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

constexpr int cameraCount = 1000;

const std::vector<std::string>& deviceTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> result;
        for (int i = 0; i < cameraCount; ++i) {
            TDeviceSettings camera;
            camera.id->setValue(i + 1);
            camera.CameraName->setText("Camera " + std::to_string(i));
            camera.CameraAddress->setText("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
            camera.LocationName->setText("Site " + std::to_string(i % 7));
            camera.CameraType->setText(i % 2 == 0 ? "Axis" : "Hikvision");
            camera.Stream1Resolution->setText("1920x1080");
            camera.Latitude->setValue(52.0 + i * 0.001);
            result.push_back(camera.toIniText(false));
        }
        return result;
    }();
    return texts;
}

// Each iteration frees a thousand records (or plain maps) and makes them again. glibc hands the heap's
// top back to the kernel when a free leaves more than its trim threshold there, and moves its mmap
// threshold with the blocks freed, so whether an iteration's records came from the heap or from fresh
// pages (a page fault every 4 KB) depended on what the process had run before: the apply measured
// 115-200 ms on one machine within a minute, 113-117 ms with both thresholds fixed (the plain side
// 122-144 and 122-130). Every benchmark here runs with them fixed, so that the pairs compare the reading,
// comparing and copying, whatever ran before.
void deviceListBenchFixAllocator()
{
    vexor::bench::fixAllocatorThresholds(64 << 20, 512 << 20);
}

// The same text read into a plain map: lines split at CR/LF, keys and values split at the first "=".
std::map<std::string, std::string> parsePlain(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::size_t eq = text.find('=', pos);
        if (eq != std::string::npos && eq < end) {
            values.emplace(text.substr(pos, eq - pos), text.substr(eq + 1, end - eq - 1));
        }
        pos = end + 1;
    }
    return values;
}

// What the recording-server link does with each device text of a device-list reply.
void readDeviceTexts(TDeviceSettingsList& list)
{
    for (const std::string& text : deviceTexts()) {
        auto* camera = new TDeviceSettings();
        camera->fromIniText(text);
        camera->serverId = 1;
        camera->limitStoreMaxDiskUse(99999);
        camera->setAllModified(false);
        list.add(camera);
    }
}

// Under the client list's exclusive lock: compare, and copy when the contents differ.
void applyToClient(TDeviceSettingsList& client, const TDeviceSettingsList& incoming)
{
    client.lock();
    if (!client.equals(incoming)) {
        client.copyFrom(incoming);
    }
    client.unlock();
}

void BM_ApplyDeviceList(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    benchmark::DoNotOptimize(deviceTexts().size());
    for (auto _ : state) {
        TDeviceSettingsList client(true, true);
        TDeviceSettingsList incoming(true, true);
        readDeviceTexts(incoming);
        applyToClient(client, incoming);
        benchmark::DoNotOptimize(client.count());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_ApplyDeviceList)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The two halves of the above.
void BM_ReadDeviceTexts(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    benchmark::DoNotOptimize(deviceTexts().size());
    for (auto _ : state) {
        TDeviceSettingsList incoming(true, false);
        readDeviceTexts(incoming);
        benchmark::DoNotOptimize(incoming.count());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_ReadDeviceTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CompareAndCopyUnderLock(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    TDeviceSettingsList incoming(true, false);
    readDeviceTexts(incoming);
    for (auto _ : state) {
        TDeviceSettingsList client(true, true);
        applyToClient(client, incoming);
        benchmark::DoNotOptimize(client.count());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_CompareAndCopyUnderLock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

using PlainRecords = std::vector<std::map<std::string, std::string>>;

PlainRecords readPlain()
{
    const std::vector<std::string>& texts = deviceTexts();
    PlainRecords records;
    records.reserve(texts.size());
    for (const std::string& text : texts) {
        records.push_back(parsePlain(text));
    }
    return records;
}

void applyPlain(std::mutex& lock, PlainRecords& client, const PlainRecords& incoming)
{
    std::lock_guard<std::mutex> guard(lock);
    if (client != incoming) {
        client = incoming;
    }
}

// Reference of BM_ReadDeviceTexts.
void BM_PlainParseIntoMap(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    for (auto _ : state) {
        PlainRecords records = readPlain();
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_PlainParseIntoMap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Reference of BM_CompareAndCopyUnderLock.
void BM_PlainCompareAndCopyUnderLock(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    const PlainRecords incoming = readPlain();
    std::mutex lock;
    for (auto _ : state) {
        PlainRecords client;
        applyPlain(lock, client, incoming);
        benchmark::DoNotOptimize(client.data());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_PlainCompareAndCopyUnderLock)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Reference of BM_ApplyDeviceList.
void BM_PlainApply(benchmark::State& state)
{
    deviceListBenchFixAllocator();
    std::mutex lock;
    for (auto _ : state) {
        PlainRecords client;
        const PlainRecords incoming = readPlain();
        applyPlain(lock, client, incoming);
        benchmark::DoNotOptimize(client.data());
    }
    state.SetItemsProcessed(state.iterations() * cameraCount);
}
BENCHMARK(BM_PlainApply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
