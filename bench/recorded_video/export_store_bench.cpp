// The export's store step against the store it writes to: 500 pictures of 50 KB (a key frame every 25,
// 640 bytes of audio and a privacy-mask record each) through ExportStoreTask::process, against
// DeviceDataStorage::save of the same video, audio and mask records straight into a store set up the same
// way. Both write to $TMPDIR (or /tmp), page cache included; the ratio is the step's time divided by the
// direct saves' time, so it shows what finding the store, the lock and the counting cost.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/process/text_process_data.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/recorded_video/export/export_store_task.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

using namespace vms_common::kova_core_client;
using vms_common::graphics::TVideoDataStream;
using vms_common::kova_storage::DeviceDataStorage;

namespace {

// Two benchmarks send one prepared set of pictures by two routes into a DeviceDataStorage and
// report time and throughput for each. The set is built on first use and reused by both, so the
// cost of making frames stays out of the timed loops. Each pass empties a folder with the timer
// paused, then opens a storage, stores every picture and closes the storage with the timer
// running. Both loops have to keep the same records, storage settings and timed span, or their
// ratio loses its meaning.
constexpr int exportBenchFrames = 500;
constexpr size_t exportBenchFrameBytes = 50000;
constexpr size_t exportBenchAudioBytes = 640;
constexpr double exportBenchBase = 46000.5;
// Times are in days, so this is 40 ms: picture 499 lies 19.96 seconds after picture 0.
constexpr double exportBenchStep = 0.040 / 86400.0;
constexpr int32_t exportBenchDevice = 4;
const std::string exportBenchMask = "<frame><rect x=\"1\" y=\"1\" width=\"10\" height=\"10\"/></frame>";

std::string exportBenchFolder(const std::string& name)
{
    // Lives until the program exits and then deletes the folders handed out. The error_code
    // overload keeps remove_all from throwing out of the destructor, which would end the program;
    // a folder listed twice is simply gone the second time.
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
    // An unset or an empty TMPDIR falls back to /tmp. The process id in the name keeps two runs at
    // once from emptying each other's folders.
    const char* base = std::getenv("TMPDIR");
    const std::string folder = std::string(base && *base ? base : "/tmp") + "/vexor-export-store-bench-" +
                               std::to_string(getpid()) + "-" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    made.folders.push_back(folder);
    return folder;
}

std::unique_ptr<DeviceDataStorage> exportBenchStorage(const std::string& folder)
{
    auto storage = std::make_unique<DeviceDataStorage>();
    storage->start(exportBenchDevice);
    storage->addDirectory(folder);
    // 100 MiB, about four times the 25.3 MB of video and audio that one pass stores.
    storage->maxBlockBytes = 104857600;
    return storage;
}

// The pictures, made once: the factory keeps them while the benchmarks run.
struct ExportBenchPictures {
    ExportBenchPictures()
    {
        device.id->setValue(exportBenchDevice);
        factory.setDevice(&device);
        factory.setSettings(&settings);
        // One more than the 500 pictures, since items holds all of them for the whole run.
        factory.setItemLimit(exportBenchFrames + 1);
        for (int k = 0; k < exportBenchFrames; ++k) {
            TProcessItemViewer* item = factory.NewSequencedProcessItem();
            // Frame, mask and item carry this same time; the reference reads it back through
            // frameTime.
            const double day = exportBenchBase + k * exportBenchStep;
            TVideoDataStream& frame = *item->frameStream();
            frame.setFrameType(k % 25 == 0 ? 5 : 6);
            frame.setTimestamp(day);
            // The header's size is taken off first, so that header and payload together make the
            // 50,000 bytes exportBenchBytes counts.
            const std::string payload(exportBenchFrameBytes - TVideoDataStream::kHeaderSize,
                                      static_cast<char>('a' + k % 26));
            frame.write(payload.data(), static_cast<int>(payload.size()));
            const std::string audio(exportBenchAudioBytes, static_cast<char>(k));
            item->audioData().write(audio.data(), static_cast<int>(audio.size()));
            item->setAudioPayloadType(1);
            auto mask = std::make_shared<vms_common::kova_core::BlurProcessData>();
            mask->setText(exportBenchMask);
            mask->setTime(day);
            item->addProcessData(mask);
            item->setFrameTime(day);
            item->setServerId(1);
            items.push_back(ViewerItem::create(item));
        }
    }
    ~ExportBenchPictures()
    {
        // The shared pointers go first, so that items holds no picture when the factory stops. The
        // factory is destroyed after this body but before settings and device, which are declared
        // above it because it was given their addresses.
        items.clear();
        factory.stopAndWait(nullptr);
    }

    vms_common::kova_core::TDeviceSettings device;
    vms_common::kova_core::TProcessSettings settings;
    TProcessFactoryViewer factory;
    std::vector<std::shared_ptr<ViewerItem>> items;
};

ExportBenchPictures& exportBenchPictures()
{
    static ExportBenchPictures pictures;
    return pictures;
}

// Video and audio only: 500 x 50,640 = 25,320,000 bytes a pass. The mask text is left out for both
// benchmarks alike.
int64_t exportBenchBytes()
{
    return exportBenchFrames * static_cast<int64_t>(exportBenchFrameBytes + exportBenchAudioBytes);
}

void BM_ExportStoreTask(benchmark::State& state)
{
    ExportBenchPictures& pictures = exportBenchPictures();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Two names take turns: rounds 0 and 2 both use task0, emptied again before round 2, so
        // the files of at most two passes lie on disk for this benchmark.
        const std::string folder = exportBenchFolder("task" + std::to_string(round++ % 2));
        state.ResumeTiming();
        ExportStoreTask task;
        // Server 1 is the id set on each picture, and the device is the one the factory was given.
        // Opening the storage is timed here as it is in the reference.
        task.addStore(1, exportBenchDevice, exportBenchStorage(folder));
        for (const std::shared_ptr<ViewerItem>& item : pictures.items) {
            task.process(item);
        }
        if (!task.lastError().empty()) {
            state.SkipWithError(task.lastError().c_str());
        }
        // The stores close their files here, as the direct saves' storage does below.
        task.reset();
    }
    state.SetBytesProcessed(state.iterations() * exportBenchBytes());
}
// Process CPU time sums all threads, so work done on another thread would count as well.
BENCHMARK(BM_ExportStoreTask)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReferenceStorageSave(benchmark::State& state)
{
    ExportBenchPictures& pictures = exportBenchPictures();
    const int32_t audioCode = vms_common::kova_core::audioCode(1);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = exportBenchFolder("save" + std::to_string(round++ % 2));
        state.ResumeTiming();
        std::unique_ptr<DeviceDataStorage> storage = exportBenchStorage(folder);
        for (const std::shared_ptr<ViewerItem>& item : pictures.items) {
            const TProcessItemViewer& picture = *item->resource;
            const TVideoDataStream& frame = *picture.frameStream();
            const double time = picture.frameTime().value();
            // The low bit marks a key frame: picture 25 gets 0x200000001, picture 26 gets
            // 0x200000000. The audio is saved with its picture's flags, while the mask leaves the
            // low bit clear.
            const uint64_t flags = (uint64_t{2} << 32) | (frame.isKeyFrame() ? 1u : 0u);
            storage->save("Video", 2, time, frame.rawData(), static_cast<int32_t>(frame.rawSize()), flags);
            // The audio needs its own type and time around the samples, so the reference builds
            // this stream inside the timed loop and pays for the copy.
            TVideoDataStream audio;
            audio.setFrameType(audioCode);
            audio.setTimestamp(time);
            audio.write(picture.audioData().memory(), static_cast<int>(picture.audioData().size()));
            storage->save("Audio", audioCode, time, audio.rawData(), static_cast<int32_t>(audio.rawSize()), flags);
            storage->save("Blur", 1, time, exportBenchMask.data(), static_cast<int32_t>(exportBenchMask.size()),
                          uint64_t{2} << 32);
        }
        storage.reset();
    }
    state.SetBytesProcessed(state.iterations() * exportBenchBytes());
}
BENCHMARK(BM_ReferenceStorageSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
