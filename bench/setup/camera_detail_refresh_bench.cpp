// The camera detail page's refresh: a camera with 3 streams and 256 presets shown out of a list of 1,000
// cameras (the refresh copies the camera, lists every camera as a PTZ device and the locations, fills the
// fields and the preset table, and lets the field slots run), against a careful engineer's plain fill of the
// same widgets: the same number of setText, setChecked, setCurrentIndex, addItem and table-cell calls on bare
// Qt widgets with their signals blocked. Judged on process CPU time.
#include "bench/bench_offscreen_app.h"
#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/setup_devices_cameras_detail_view.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TDeviceSettings;

// Times repeated showCamera calls on the real detail view against a hand-written loop that puts
// the same kinds of values into bare Qt widgets. Both benchmarks start the offscreen application,
// fill a device list of their own through fillRefreshList and pick the camera at the same index,
// so they read equal data. The first gives the view a handler that counts reported edits and marks
// the run as failed if there were any. The second makes its widgets once and refills them in each
// pass. Lists, view and widgets are built before the timed loops.
constexpr int kRefreshCameraCount = 1000;
constexpr int kRefreshPresetCount = 256;

// The callbacks are empty except settingsEdited, which counts, so an edit signal that gets out
// while fields are being filled leaves a trace in calls.
class RefreshBenchHandler : public ICameraDetailHandler {
public:
    void settingsEdited() override { ++calls; }
    void requestThumbnail() override {}
    void ptzCommand(int) override {}
    void ptzMove(int, int, int) override {}
    void gotoPreset() override {}
    void storePreset() override {}
    void homePresetChanged() override {}
    void presetTypeChanged() override {}
    void timeoutActionChanged() override {}
    void openDeviceSettings() override {}
    void tabChanged(int) override {}
    void showVcaDevice() override {}
    void requestDewarpSnapshot(int) override {}
    void clearDewarpSnapshot() override {}
    void detectDewarpCircle() override {}
    void nameOrLocationEdited() override {}
    void addressEditing() override {}
    void setDuplicateAddressCheck(bool) override {}
    int calls = 0;
};

// Joins the names with commas and no trailing one: "Preset 1,Preset 2" and so on up to "Preset
// 256". The inner parentheses make a std::string first, because the separator alone is a plain
// character pointer.
std::string refreshPresetList()
{
    std::string presets;
    for (int i = 1; i <= kRefreshPresetCount; ++i) {
        presets += (i > 1 ? "," : "") + ("Preset " + std::to_string(i));
    }
    return presets;
}

// 1,000 cameras in 20 locations; the one shown has three streams and 256 presets.
void fillRefreshList(vms_common::kova_core_client::TDeviceSettingsList& list)
{
    const std::string presets = refreshPresetList();
    for (int i = 1; i <= kRefreshCameraCount; ++i) {
        auto* camera = new TDeviceSettings();
        camera->id->setInteger(i);
        camera->CameraUid->setText("uid-" + std::to_string(i));
        camera->CameraName->setText("Camera " + std::to_string(i));
        // Quotient and remainder by 250 keep both last octets below 256 and give each camera an
        // address of its own: i = 249 ends in 0.249, i = 250 in 1.0 and i = 1000 in 4.0.
        camera->CameraAddress->setText("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        camera->CameraType->setText("Axis");
        // The remainder runs from 0 to 19, which puts 50 cameras into each building.
        camera->LocationName->setText("Building " + std::to_string(i % 20));
        camera->StreamCount->setInteger(3);
        camera->CameraDualStreaming->setBool(true);
        camera->Stream1ResolutionList->setText("1920x1080,1280x720,640x360");
        camera->Stream2ResolutionList->setText("1280x720,640x360");
        camera->Stream3ResolutionList->setText("640x360");
        // Each camera carries the full preset text, so the cost of a refresh does not depend on
        // which index is picked.
        camera->DomePresetList->setText(presets);
        camera->HomePreset->setInteger(3);
        camera->MatrixType->setText("Pelco");
        camera->serverId = 42;
        list.add(camera);
    }
}

void BM_CameraDetailUpdate1000(benchmark::State& state)
{
    // Qt needs its application object before the first widget exists, so this call comes ahead of
    // the view.
    benchOffscreenApplication("setup_bench");
    // Handler and list are declared before the view that receives their addresses, and so are
    // destroyed after it.
    RefreshBenchHandler handler;
    vms_common::kova_core_client::TDeviceSettingsList list(true, false);
    fillRefreshList(list);
    TSetupDevicesCamerasDetailView_ view(&handler);
    view.setDeviceList(&list);
    view.lensDescriptions = [] { return std::vector<std::string>{}; };
    view.init();
    fillCameraCatalogue(view, false, false);
    // Indexes start at 0, so in insertion order index 500 is the camera with id 501.
    const TDeviceSettings* shown = list.get(kRefreshCameraCount / 2);
    for (auto _ : state) {
        // Each pass shows the same camera again, so from the second pass on the view refreshes
        // fields that already hold these values.
        view.showCamera(shown);
        benchmark::DoNotOptimize(view.shownId());
    }
    // The count also covers init and the catalogue fill, so an edit reported there fails the run
    // as well.
    if (handler.calls != 0) {
        state.SkipWithError("a refresh reported an edit");
    }
}

// The widgets a plain fill sets, with the same contents.
struct RefreshBareForm {
    // QWidget classes can be neither copied nor moved, so the vectors hold pointers and can still
    // grow.
    std::vector<std::unique_ptr<QLineEdit>> edits;
    std::vector<std::unique_ptr<QCheckBox>> checks;
    std::vector<std::unique_ptr<QComboBox>> choices;
    std::vector<std::unique_ptr<QLabel>> labels;
    std::vector<std::unique_ptr<QSpinBox>> spins;
    QComboBox ptzDevices;
    QComboBox locations;
    QComboBox homePreset;
    QTableWidget presets{0, 2};
};

void BM_BareWidgetsSameFillCalls(benchmark::State& state)
{
    benchOffscreenApplication("setup_bench");
    vms_common::kova_core_client::TDeviceSettingsList list(true, false);
    fillRefreshList(list);
    RefreshBareForm form;
    for (int i = 0; i < 17; ++i) {
        form.edits.push_back(std::make_unique<QLineEdit>());
    }
    for (int i = 0; i < 22; ++i) {
        form.checks.push_back(std::make_unique<QCheckBox>());
    }
    for (int i = 0; i < 9; ++i) {
        auto box = std::make_unique<QComboBox>();
        // Eight entries make index 1, which the timed loop selects, a valid choice.
        for (int item = 0; item < 8; ++item) {
            box->addItem(QString::number(item));
        }
        form.choices.push_back(std::move(box));
    }
    for (int i = 0; i < 3; ++i) {
        form.labels.push_back(std::make_unique<QLabel>());
    }
    for (int i = 0; i < 8; ++i) {
        form.spins.push_back(std::make_unique<QSpinBox>());
    }
    const TDeviceSettings* shown = list.get(kRefreshCameraCount / 2);
    for (auto _ : state) {
        // The same reads of the camera and the list, written into bare widgets.
        TDeviceSettings copy(*shown);
        // The blockers collect here and stay in force until the end of the pass. QSignalBlocker
        // can be moved, so a growing vector does not unblock a widget early. Their making and
        // release are part of the measured time.
        std::vector<QSignalBlocker> blockers;
        for (auto& edit : form.edits) {
            blockers.emplace_back(edit.get());
            edit->setText(QString::fromStdString(copy.CameraName->getText()));
        }
        for (auto& check : form.checks) {
            blockers.emplace_back(check.get());
            check->setChecked(copy.AudioEnabled->getBool());
        }
        for (auto& box : form.choices) {
            blockers.emplace_back(box.get());
            box->setCurrentIndex(1);
        }
        // Labels need no blocker, as QLabel::setText emits no signal.
        for (auto& label : form.labels) {
            label->setText(QString::number(copy.id->getInteger()));
        }
        // The spin boxes keep Qt's default range of 0 to 99, so a larger interval would be
        // clamped.
        for (auto& spin : form.spins) {
            blockers.emplace_back(spin.get());
            spin->setValue(copy.PTZPollingInterval->getInteger());
        }
        {
            const QSignalBlocker a(&form.ptzDevices);
            const QSignalBlocker b(&form.locations);
            const QSignalBlocker c(&form.homePreset);
            const QSignalBlocker d(&form.presets);
            form.ptzDevices.clear();
            // This entry takes index 0, so the device at list index i lands at i + 1 and the box
            // ends with 1,001 entries. The device id travels along as item data.
            form.ptzDevices.addItem(QStringLiteral("-"));
            form.locations.clear();
            std::vector<std::string> seen;
            for (int32_t i = 0; i < list.count(); ++i) {
                const TDeviceSettings* device = list.get(i);
                form.ptzDevices.addItem(QString::fromStdString(device->getDisplayName()), device->id->getInteger());
                const std::string location = device->LocationName->getText();
                // A linear search is enough here: seen never grows beyond the 20 building names,
                // however many cameras are read.
                if (std::find(seen.begin(), seen.end(), location) == seen.end()) {
                    seen.push_back(location);
                }
            }
            // The order is by character, not by number: Building 1 is followed by Building 10 to
            // Building 19, and only then by Building 2.
            std::sort(seen.begin(), seen.end());
            for (const std::string& location : seen) {
                form.locations.addItem(QString::fromStdString(location));
            }
            const kova::StringList names = copy.getDomePresetList();
            form.homePreset.clear();
            // The rows must exist before the cells are set, because setItem ignores a row beyond
            // the row count.
            form.presets.setRowCount(names.count());
            for (int row = 0; row < names.count(); ++row) {
                const QString name = QString::fromStdString(names.lines[static_cast<size_t>(row)]);
                form.homePreset.addItem(name);
                // The table owns its items and deletes the old one when a cell is set again, so
                // repeated passes do not pile up items.
                form.presets.setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
                form.presets.setItem(row, 1, new QTableWidgetItem(name));
            }
            // Presets count from 1 and combo box entries from 0: home preset 3 selects index 2,
            // "Preset 3". This has to follow the loop, since clear removed the entries.
            form.homePreset.setCurrentIndex(copy.HomePreset->getInteger() - 1);
        }
        benchmark::DoNotOptimize(form.presets.rowCount());
    }
}

BENCHMARK(BM_CameraDetailUpdate1000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWidgetsSameFillCalls)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
