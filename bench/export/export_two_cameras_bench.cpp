// A native export of two cameras' five minutes (5 pictures a second of 10 KB, a key frame every 25, audio
// and a privacy-mask record each) through the export controller: the dialog accepted, the folders, device
// settings and mask files of step 2, the data step whose store task writes the pictures as the engine hands
// them over, the progress messages through the program's poster and the run's end. Reference: the store
// task alone writing the same pictures into two stores made the same way. Both report the process's CPU
// time, so the ratio shows what the run around the store costs.
#include "bench/bench_offscreen_app.h"
#include "client/app/app_events.h"
#include "client/app/qt_message_poster.h"
#include "client/export/controller/export_controller.h"
#include "client/export/video/video_export_destination_step.h"
#include "client/export/video/video_export_dialog.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/export/export_store_task.h"
#include "common/recorded_video/export/export_synchronizer.h"
#include "common/recorded_video/export/export_video_data.h"
#include "common/recorded_video/export/storage_export.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/messages/message_poster.h"
#include "ui_video_export_dialog.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace kcc = vms_common::kova_core_client;
namespace kc = vms_common::kova_core;
using vms_common::graphics::TVideoDataStream;

constexpr uint64_t twoCamServer = 7;
constexpr int twoCamFramesEach = 5 * 300;
constexpr size_t twoCamFrameBytes = 10000;
constexpr size_t twoCamAudioBytes = 640;
constexpr double twoCamStep = 0.2 / 86400.0;

std::string twoCamFolder(const std::string& name)
{
    // Gone when the program ends.
    struct Made {
        ~Made()
        {
            for (const std::string& folder : folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
        std::vector<std::string> folders;
    };
    static Made made;
    const char* base = std::getenv("TMPDIR");
    const std::string folder = std::string(base && *base ? base : "/tmp") + "/vexor-two-cameras-bench-" +
                               std::to_string(getpid()) + "-" + name;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    made.folders.push_back(folder);
    return folder;
}

// The servers' export handle of the run: the two cameras to offer, nothing else.
class TwoCamStorageExport : public kcc::IStorageExport {
public:
    TwoCamStorageExport() : devices(true, true)
    {
        for (int32_t id : {1, 2}) {
            auto* device = new kc::TDeviceSettings();
            device->serverId = twoCamServer;
            device->id->setValue(id);
            device->CameraName->setText(id == 1 ? "Gate" : "Yard");
            devices.add(device);
        }
    }
    void addExportDevices(const kcc::TDeviceSettingsList&, int32_t) override {}
    bool addExportDevice(uint64_t, int32_t, int32_t) override { return true; }
    void removeExportDevices(int32_t) override {}
    kcc::TDeviceSettingsList* getDeviceList() override { return &devices; }
    void requestExportDataSize(const kova::TDateTime&, const kova::TDateTime&) override {}
    void requestExportRange() override {}
    uint64_t getExportDataSize(uint64_t) override { return 0; }
    std::string getServerDescription(uint64_t) override { return {}; }
    kova::TDateTime getExportRangeStart(uint64_t) override { return 0.0; }
    kova::TDateTime getExportRangeEnd(uint64_t) override { return 0.0; }
    void startExport(const kova::TDateTime&, const kova::TDateTime&) override {}
    void stopExport() override {}
    bool isServerExporting(uint64_t) override { return false; }
    bool isDeviceExporting(uint64_t, int32_t) override { return false; }
    kcc::DeviceRecordingInfo getDeviceRecordingInfo(uint64_t, int32_t) override { return {}; }

    kcc::TDeviceSettingsList devices;
};

// The pictures of both cameras, made once: their factories keep them while the benchmarks run.
struct TwoCamPictures {
    TwoCamPictures()
    {
        const double start = kova::TDateTime::nowUtc().value() - 1.0;
        for (int camera = 0; camera < 2; ++camera) {
            devices[camera].id->setValue(camera + 1);
            devices[camera].serverId = twoCamServer;
            factories[camera].setDevice(&devices[camera]);
            factories[camera].setSettings(&settings);
            factories[camera].setItemLimit(twoCamFramesEach + 1);
        }
        for (int k = 0; k < twoCamFramesEach; ++k) {
            for (int camera = 0; camera < 2; ++camera) {
                kcc::TProcessItemViewer* item = factories[camera].NewSequencedProcessItem();
                const double day = start + k * twoCamStep;
                TVideoDataStream& frame = *item->frameStream();
                frame.setFrameType(k % 25 == 0 ? 5 : 6);
                frame.setTimestamp(day);
                const std::string payload(twoCamFrameBytes - TVideoDataStream::kHeaderSize,
                                          static_cast<char>('a' + (k + camera) % 26));
                frame.write(payload.data(), static_cast<int>(payload.size()));
                const std::string audio(twoCamAudioBytes, static_cast<char>(k));
                item->audioData().write(audio.data(), static_cast<int>(audio.size()));
                item->setAudioPayloadType(1);
                auto mask = std::make_shared<kc::BlurProcessData>();
                mask->setText("<frame><rect x=\"1\" y=\"1\" width=\"10\" height=\"10\"/></frame>");
                mask->setTime(day);
                item->addProcessData(mask);
                item->setFrameTime(day);
                item->setServerId(twoCamServer);
                items.push_back(kcc::ViewerItem::create(item));
            }
        }
    }
    ~TwoCamPictures()
    {
        items.clear();
        for (kcc::TProcessFactoryViewer& factory : factories) {
            factory.stopAndWait(nullptr);
        }
    }

    kc::TDeviceSettings devices[2];
    kc::TProcessSettings settings;
    kcc::TProcessFactoryViewer factories[2];
    std::vector<std::shared_ptr<kcc::ViewerItem>> items;
};

TwoCamPictures& twoCamPictures()
{
    static TwoCamPictures pictures;
    return pictures;
}

// Takes the run's messages off the application's queue, as the program's dispatcher does; when the data
// step starts, the engine's pictures reach the store task and the synchroniser reports every device done.
class TwoCamReceiver : public QObject {
public:
    TwoCamReceiver() { QCoreApplication::instance()->installEventFilter(this); }
    ~TwoCamReceiver() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int type = static_cast<int>(event->type());
        if (watched != QCoreApplication::instance() || type < kPostedEventTypeBase + 17 ||
            type > kPostedEventTypeBase + 22) {
            return false;
        }
        const auto* posted = static_cast<KovaEvent*>(event);
        const int32_t code = posted->code();
        const auto step = static_cast<int32_t>(posted->value1());
        const auto value = static_cast<int32_t>(posted->value2());
        if (code == 18 && step == CtrlExport::dataStep) {
            for (const std::shared_ptr<kcc::ViewerItem>& item : twoCamPictures().items) {
                storeTask->process(item);
            }
            synchronizer->abortExport("");
        }
        controller->run().onExportMessage(step, code, value);
        if (step == CtrlExport::runStep && code >= 19) {
            ended = code;
        }
        return true;
    }

    CtrlExport* controller = nullptr;
    std::shared_ptr<kcc::ExportStoreTask> storeTask;
    std::shared_ptr<kcc::TExportSynchronizer> synchronizer;
    int32_t ended = 0;
};

void BM_TwoCameraExportRun(benchmark::State& state)
{
    benchOffscreenApplication("export_two_cameras_bench");
    twoCamPictures();
    TwoCamStorageExport storage;
    auto synchronizer = std::make_shared<kcc::TExportSynchronizer>();
    auto storeTask = std::make_shared<kcc::ExportStoreTask>();
    QtMessagePoster poster;
    setMessagePoster(&poster);
    CtrlExport controller(&storage);
    controller.setExportSynchronizer(synchronizer);
    controller.setExportStoreTask(storeTask);
    // Every export copies the player's launcher, as the installation has it, also without the player.
    const std::string install = twoCamFolder("install") + "/";
    std::filesystem::create_directories(install + "vexorplayer");
    std::ofstream(install + "vexorplayer/VexorPlayerShortcut") << "#!/bin/sh\n";
    controller.run().bundle().setFolders(install, install + "vexorplayer/");
    controller.setUserSettings(kcc::OperatorRights("[ExportPathSelection]\r\nx=1\r\n", "", 0), "bench");
    controller.askQuestion = [](const QString&) { return false; };
    controller.showInformation = [](const QString&) {};
    controller.showWarningText = [](const QString&) {};
    controller.run().init();
    TwoCamReceiver receiver;
    receiver.controller = &controller;
    receiver.storeTask = storeTask;
    receiver.synchronizer = synchronizer;
    // One run of the whole export into the destination; the code that ended it.
    const auto runOnce = [&](const std::string& destination) {
        controller.runVideoExportDialog = [&controller, destination] {
            Ui_foVideoExportDlg& ui = *controller.videoExportDialog().form();
            ui.cxCreateCompressedFolder->setChecked(false);
            ui.cxComments->setChecked(false);
            ui.cxIncludeKovaPlayer->setChecked(false);
            controller.videoExportDialog().destination().setExportPath(destination);
            return true;
        };
        ExportVideoData data;
        const double now = kova::TDateTime::nowUtc().value();
        data.rangeStart = now - 1.0;
        data.rangeEnd = now - 1.0 / 24;
        data.position = now - 2.0 / 24;
        receiver.ended = 0;
        controller.exportVideo(&data, twoCamServer, 0, true, "");
        // Sleeps in the event loop until the export's end arrives: processEvents with a time limit drops
        // WaitForMoreEvents and returns at once when nothing is queued, so a loop over it spun the UI thread
        // for the whole export, counted as the candidate's CPU time.
        while (receiver.ended == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        controller.syncWorker();
        return receiver.ended;
    };
    // The first run also makes what a program makes once (the dialogs' widgets, the worker's first job).
    if (const int32_t code = runOnce(twoCamFolder("warm")); code != 21) {
        state.SkipWithError(("the run did not finish: it ended with " + std::to_string(code)).c_str());
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = twoCamFolder("run" + std::to_string(round++ % 2));
        state.ResumeTiming();
        if (const int32_t code = runOnce(destination); code != 21) {
            state.SkipWithError(("the run did not finish: it ended with " + std::to_string(code)).c_str());
            break;
        }
    }
    setMessagePoster(nullptr);
    state.SetBytesProcessed(state.iterations() * 2 * twoCamFramesEach *
                            static_cast<int64_t>(twoCamFrameBytes + twoCamAudioBytes));
}
BENCHMARK(BM_TwoCameraExportRun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_TwoCameraStoreTaskAlone(benchmark::State& state)
{
    TwoCamPictures& pictures = twoCamPictures();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = twoCamFolder("store" + std::to_string(round++ % 2));
        state.ResumeTiming();
        kcc::ExportStoreTask task;
        for (int32_t id : {1, 2}) {
            task.addStore(twoCamServer, id,
                          CtrlExport::newDeviceStore(id, folder + "/KovaStore_00" + std::to_string(id) + "/"));
        }
        for (const std::shared_ptr<kcc::ViewerItem>& item : pictures.items) {
            task.process(item);
        }
        if (!task.finishStores().empty()) {
            state.SkipWithError("a store failed");
            break;
        }
        task.reset();
    }
    state.SetBytesProcessed(state.iterations() * 2 * twoCamFramesEach *
                            static_cast<int64_t>(twoCamFrameBytes + twoCamAudioBytes));
}
BENCHMARK(BM_TwoCameraStoreTaskAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
