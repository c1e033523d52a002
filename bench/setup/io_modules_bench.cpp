// The I/O module tab over 2,000 modules: taking the server's list (setList: copies of every module, sorted
// by name as the list was last sorted), the search "10.1" and the sort by address, each against the same
// work on a std::vector of plain structs holding the same texts (the copy plus std::stable_sort by name,
// lower-cased substring tests, std::stable_sort by the address as a number). Judged on process CPU time.
#include "client/setup/devices/setup_devices_io_devices_ctrl.h"
#include "common/model/iodevices/adam_io_settings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::AdamIOSettings;
using vms_common::kova_core::AdamIOSettingsList;

constexpr int kIoBenchModules = 2000;

// A list view without widgets: the controller's calls land in empty bodies, so drawing rows adds
// nothing to the measured time. The row -1 tells the controller that nothing is selected.
class IoBenchList : public IDeviceSetupListView {
public:
    void update(const GenericModel*) override {}
    void update(const GenericModel*, int) override { ++updates; }
    void setShown(bool) override {}
    int currentRow() const override { return -1; }
    void setSelectionCallback(std::function<void()>) override {}
    int updates = 0;
};

// A detail view that shows nothing and returns empty texts. isUserEdited stays false even after
// setUserEdited(true), so the controller never finds a pending edit that could hold up a new list
// or a new selection.
class IoBenchDetail : public IIODeviceDetailView {
public:
    void update(const GenericModel*) override {}
    void update(const GenericModel*, int) override {}
    void setShown(bool) override {}
    void setEditCallback(std::function<void()>) override {}
    bool isUserEdited() const override { return false; }
    void setUserEdited(bool) override {}
    std::string name() const override { return {}; }
    std::string deviceType() const override { return {}; }
    std::string address() const override { return {}; }
    void setViewEnabled(bool) override {}
    void setReadOnly(bool) override {}
    void addDeviceType(const std::string&) override {}
    std::string location() const override { return {}; }
    void setAddressWarning(const std::string&) override {}
    void setFieldReason(DeviceField, const QString&) override {}
};

// Index 1999 gives 10.4.35.250. The pattern repeats after 1,750 indexes, since 1,750 divides by 7
// and by 250: indexes 0 and 1750 both give 10.0.0.1. The last 250 modules therefore share
// addresses with the first 250, and a sort by address meets ties.
std::string ioBenchAddress(int i)
{
    return "10." + std::to_string(i % 7) + "." + std::to_string((i / 7) % 250) + "." + std::to_string(i % 250 + 1);
}

std::unique_ptr<AdamIOSettingsList> ioBenchServerList()
{
    auto list = std::make_unique<AdamIOSettingsList>(true, true);
    for (int i = 0; i < kIoBenchModules; ++i) {
        auto* module = new AdamIOSettings();
        module->setId(i + 1);
        module->setServerId(42);
        // 7919 shares no factor with 2000, so the products modulo 2000 give every number from 0 to
        // 1999 once, in scattered order: index 1 becomes "Module 1919", index 2 "Module 1838". The
        // names are distinct and the sort by name has real work to do. A module count that shares
        // a factor with 7919 would bring duplicates.
        module->setDeviceName("Module " + std::to_string((i * 7919) % kIoBenchModules));
        module->setLocationName("Hall " + std::to_string(i % 20));
        module->setDeviceType(i % 2 == 0 ? "6050" : "6066");
        module->setIpAddress(ioBenchAddress(i));
        list->items->Add(module);
    }
    return list;
}

// The searched and sorted texts are held directly in the struct, so copying the vector copies the
// strings themselves. The filter writes its result to hidden and removes nothing.
struct IoBenchPlain {
    int32_t id = 0;
    uint64_t serverId = 0;
    std::string name;
    std::string location;
    std::string type;
    std::string address;
    bool polling = false;
    bool hidden = false;
};

// Uses the same formulas as ioBenchServerList. Both must change together, or the two sides of a
// comparison no longer work on the same texts.
std::vector<IoBenchPlain> ioBenchPlainList()
{
    std::vector<IoBenchPlain> plain;
    for (int i = 0; i < kIoBenchModules; ++i) {
        // The values are matched to the fields by position, so this order has to follow the
        // struct's declaration.
        plain.push_back(IoBenchPlain{i + 1, 42, "Module " + std::to_string((i * 7919) % kIoBenchModules),
                                     "Hall " + std::to_string(i % 20), i % 2 == 0 ? "6050" : "6066", ioBenchAddress(i),
                                     false, false});
    }
    return plain;
}

// Takes the text by value and lowers that copy, leaving the module's own string as it was. Only
// the letters A to Z change; other bytes, including those of UTF-8 sequences, pass through.
std::string ioBenchLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

uint32_t ioBenchNumber(const std::string& address)
{
    uint32_t value = 0;
    uint32_t part = 0;
    int parts = 0;
    for (const char c : address) {
        if (c == '.') {
            value = (value << 8) | part;
            part = 0;
            ++parts;
        } else if (c >= '0' && c <= '9') {
            part = part * 10 + static_cast<uint32_t>(c - '0');
        } else {
            // Text that is no dotted number gets the largest value and so sorts last.
            return 0xFFFFFFFF;
        }
    }
    // The last part has no dot after it and is joined here. A text with more or fewer than three
    // dots also goes to the end.
    return parts == 3 ? (value << 8) | part : 0xFFFFFFFF;
}

struct IoBenchTab {
    IoBenchTab()
    {
        ctrl.init();
        ctrl.show(true);
    }
    IoBenchList list;
    IoBenchDetail detail;
    // Declared after the two views it is given, so it is built after them and destroyed before
    // them. Moving it up would hand the controller views that do not exist yet.
    SetupDevicesIODevicesCtrl ctrl{list, detail};
};

void BM_IoTabSetList2000(benchmark::State& state)
{
    IoBenchTab tab;
    const auto server = ioBenchServerList();
    for (auto _ : state) {
        // From the second pass on the tab already holds a list when the new one arrives, so
        // dealing with the old one is part of the measured time.
        tab.ctrl.setList(server.get());
        benchmark::DoNotOptimize(tab.ctrl.list().items->Count());
    }
}

void BM_PlainVectorCopySortByName2000(benchmark::State& state)
{
    const std::vector<IoBenchPlain> server = ioBenchPlainList();
    for (auto _ : state) {
        // A fresh copy per pass keeps the sort's input in the scattered order; sorting in place
        // would leave later passes with sorted data.
        std::vector<IoBenchPlain> copy = server;
        // Names compare as text, so "Module 10" comes before "Module 2".
        std::stable_sort(copy.begin(), copy.end(),
                         [](const IoBenchPlain& a, const IoBenchPlain& b) { return a.name < b.name; });
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_IoTabFilter2000(benchmark::State& state)
{
    IoBenchTab tab;
    const auto server = ioBenchServerList();
    tab.ctrl.setList(server.get());
    for (auto _ : state) {
        tab.ctrl.filter("10.1");
        benchmark::DoNotOptimize(tab.ctrl.list().current);
    }
}

void BM_PlainVectorSubstringFilter2000(benchmark::State& state)
{
    std::vector<IoBenchPlain> plain = ioBenchPlainList();
    const std::string text = "10.1";
    for (auto _ : state) {
        const IoBenchPlain* first = nullptr;
        for (IoBenchPlain& module : plain) {
            // A module is hidden when none of its three texts holds the search text. The tests
            // stop at the first hit, so a module that does not match costs three lower-cased
            // copies. "10.1" is found in the addresses whose second part is 1, which are the
            // indexes with remainder 1 after division by 7: 286 of the 2,000. The first is index 1
            // with 10.1.0.2.
            module.hidden = ioBenchLower(module.name).find(text) == std::string::npos &&
                            ioBenchLower(module.address).find(text) == std::string::npos &&
                            ioBenchLower(module.type).find(text) == std::string::npos;
            if (first == nullptr && !module.hidden) {
                first = &module;
            }
        }
        benchmark::DoNotOptimize(first);
    }
}

void BM_IoTabSortByAddress2000(benchmark::State& state)
{
    IoBenchTab tab;
    const auto server = ioBenchServerList();
    for (auto _ : state) {
        // Loading the list is left out of the timing, so the sort by address is what counts.
        state.PauseTiming();
        tab.ctrl.setList(server.get());
        state.ResumeTiming();
        tab.ctrl.sort(1);
        benchmark::DoNotOptimize(tab.ctrl.list().items->Count());
    }
}

void BM_PlainVectorStableSortByAddress2000(benchmark::State& state)
{
    const std::vector<IoBenchPlain> server = ioBenchPlainList();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<IoBenchPlain> copy = server;
        std::stable_sort(copy.begin(), copy.end(),
                         [](const IoBenchPlain& a, const IoBenchPlain& b) { return a.name < b.name; });
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end(), [](const IoBenchPlain& a, const IoBenchPlain& b) {
            // Both addresses are parsed again at each comparison, so the parsing is a large part
            // of this sort's cost.
            return ioBenchNumber(a.address) < ioBenchNumber(b.address);
        });
        benchmark::DoNotOptimize(copy.data());
    }
}

}  // namespace

BENCHMARK(BM_IoTabSetList2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVectorCopySortByName2000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IoTabFilter2000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVectorSubstringFilter2000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IoTabSortByAddress2000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainVectorStableSortByAddress2000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
