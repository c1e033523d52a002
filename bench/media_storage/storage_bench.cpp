// The recording store against the plain file operations it is built on, on the same file system
// ($TMPDIR or /tmp), page cache included on both sides:
//   - save: 500 frames of 50 KB through DeviceDataStorage::save (1 MiB video buffer, new blocks as the
//     export makes them) against write() of the same 500 payloads to one file;
//   - reading by time: every frame of that recording, stepping with getDataAfterDateTime, against read()
//     of the data file in 50 KB pieces;
//   - nearest look-ups: the block reader's nearest frame to a random time in a block of 50,000 and of
//     90,000 frames (its index read from disk in pages), against std::lower_bound on the times in memory.
// Each pair's ratio is ours divided by the reference's time.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

using namespace vms_common::kova_storage;

namespace {

// A full recording is 500 x 50,000 = 25,000,000 bytes and spans 20 seconds, well under the
// 104857600 given as maxBlockBytes.
constexpr int kBenchFrames = 500;
constexpr size_t kBenchFrameBytes = 50000;
// 2023-01-15 12:30:45.678 and 40 ms, as day counts.
constexpr double kBenchBase = 44941.0 + (12 * 3600 + 30 * 60 + 45.678) / 86400.0;
// Near day 44941 a double resolves under a microsecond, so 40 ms steps stay distinct and in order.
constexpr double kBenchStep = 0.040 / 86400.0;

// The folders made by the benchmarks, removed when the program ends.
struct BenchFolders {
    // Runs at static destruction. A folder reused by several rounds is listed more than once;
    // removing a path already gone is no error.
    ~BenchFolders()
    {
        for (const std::string& folder : made) {
            // The overload taking an error_code reports failure without throwing, as an exception
            // leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    std::vector<std::string> made;
};

std::string benchFolder(const std::string& name)
{
    // Built on the first call and destroyed at exit, so the folders outlive every benchmark that
    // reads them.
    static BenchFolders folders;
    const char* base = std::getenv("TMPDIR");
    // The process id keeps runs going on at the same time apart; an empty TMPDIR counts as unset.
    const std::string folder =
        std::string(base && *base ? base : "/tmp") + "/vexor-storage-bench-" + std::to_string(getpid()) + "-" + name;
    // Asking for a name again deletes what the earlier call left there, so a name may be reused
    // only when its old contents are finished with.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    folders.made.push_back(folder);
    return folder;
}

// A frame image: the 12-byte frame header and a payload that differs from frame to frame.
std::string benchFrame(int k, size_t bytes)
{
    // The letter repeats after 26 frames: 0 and 26 are both all 'a'. bytes must be at least 12, or
    // the header copies below run past the string.
    std::string image(bytes, static_cast<char>('a' + k % 26));
    const uint16_t type = 5;
    const uint16_t flags = k % 25 == 0 ? 8 : 0;
    const double stamp = kBenchBase + k * kBenchStep;
    // Type at offset 0, flags at 2, time at 4, in the machine's byte order. memcpy is needed
    // because a double at offset 4 is not aligned.
    std::memcpy(image.data(), &type, 2);
    std::memcpy(image.data() + 2, &flags, 2);
    std::memcpy(image.data() + 4, &stamp, 8);
    return image;
}

// Built once and kept, about 25 MB, so that making the payloads can stay out of the timed loops.
const std::vector<std::string>& benchFrames()
{
    static const std::vector<std::string> frames = [] {
        std::vector<std::string> all;
        for (int k = 0; k < kBenchFrames; ++k) {
            all.push_back(benchFrame(k, kBenchFrameBytes));
        }
        return all;
    }();
    return frames;
}

// Writes a whole recording with a storage object of its own. The save benchmark times all of this,
// set-up and closing included.
void benchRecord(const std::string& folder, int frames, size_t bytes, uint64_t maxBlockBytes)
{
    DeviceDataStorage storage;
    storage.setName("bench", false);
    storage.addDirectory(folder);
    storage.scanDirectories(false);
    storage.maxBlockBytes = maxBlockBytes;
    for (int k = 0; k < frames; ++k) {
        // Full-size frames are copied from the cache; other sizes, such as the 40-byte ones of the
        // look-up blocks, are built here.
        const std::string image =
            bytes == kBenchFrameBytes && k < kBenchFrames ? benchFrames()[k] : benchFrame(k, bytes);
        // The upper half holds 2 and the lowest bit marks every 25th frame, the ones whose header
        // flags are 8: frame 25 gives 0x200000001, frame 26 gives 0x200000000.
        const uint64_t flags = (uint64_t{2} << 32) | (k % 25 == 0 ? 1u : 0u);
        // The time uses the same expression as the stamp in the frame header, so the two agree to
        // the last bit.
        storage.save("Video", 2, kBenchBase + k * kBenchStep, image.data(), static_cast<int32_t>(image.size()), flags);
    }
    storage.closeOutputs();
}

void BM_StorageSave(benchmark::State& state)
{
    // Fills the frame cache before the loop, so the first round does not pay for it.
    benchFrames();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rounds alternate between save0 and save1, so round 2 clears round 0's folder while the
        // clock is paused and at most two recordings lie on disk.
        const std::string folder = benchFolder("save" + std::to_string(round++ % 2));
        state.ResumeTiming();
        benchRecord(folder, kBenchFrames, kBenchFrameBytes, 104857600);
    }
    state.SetBytesProcessed(state.iterations() * kBenchFrames * static_cast<int64_t>(kBenchFrameBytes));
}
BENCHMARK(BM_StorageSave)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReferenceSequentialWrite(benchmark::State& state)
{
    const std::vector<std::string>& frames = benchFrames();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = benchFolder("write" + std::to_string(round++ % 2));
        state.ResumeTiming();
        const int fd = open((folder + "/frames.data").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (const std::string& frame : frames) {
            // A short write counts as a failure. A failed open ends here too, since write on
            // descriptor -1 returns -1.
            if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
                state.SkipWithError("write failed");
            }
        }
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kBenchFrames * static_cast<int64_t>(kBenchFrameBytes));
}
BENCHMARK(BM_ReferenceSequentialWrite)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Recorded on first use and shared by both reading benchmarks, which ask for it before their
// loops. No other benchmark may take the folder name "read", as that would delete it.
const std::string& benchRecording()
{
    static const std::string folder = [] {
        const std::string f = benchFolder("read");
        benchRecord(f, kBenchFrames, kBenchFrameBytes, 104857600);
        return f;
    }();
    return folder;
}

void BM_StorageReadByTime(benchmark::State& state)
{
    DeviceDataStorage storage;
    storage.setReadOnly(true);
    storage.addDirectory(benchRecording());
    storage.scanDirectories(false);
    int64_t bytes = 0;
    for (auto _ : state) {
        DeviceDataReaderCache cache;
        DeviceDataFrameInfo info;
        vms_common::graphics::TVideoDataStream frame;
        int frames = 0;
        // Starts before every recorded time and passes each frame's own time back in, which moves
        // on only because the look-up returns a strictly later frame. The first non-zero result
        // ends the pass.
        for (double t = 0.0; storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, false) == 0;
             t = info.current.value()) {
            bytes += static_cast<int64_t>(frame.rawSize());
            ++frames;
        }
        // The end of the recording and a read error both stop the loop above, so the count is what
        // tells them apart.
        if (frames != kBenchFrames) {
            state.SkipWithError("frames missing");
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StorageReadByTime)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReferenceSequentialRead(benchmark::State& state)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(benchRecording())) {
        // The suffix is 11 characters long; the size test keeps the subtraction from wrapping on
        // shorter paths.
        if (entry.path().string().size() > 11 &&
            entry.path().string().compare(entry.path().string().size() - 11, 11, ".Video.data") == 0) {
            files.push_back(entry.path().string());
        }
    }
    std::string buffer(kBenchFrameBytes + 12, '\0');
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            for (ssize_t n = 0; (n = read(fd, buffer.data(), buffer.size())) > 0;) {
                bytes += n;
            }
            close(fd);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReferenceSequentialRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One block of `frames` small frames; the path of the block.
std::string benchBigBlock(int frames)
{
    const std::string folder = benchFolder("block" + std::to_string(frames));
    // 90,000 frames of 40 bytes are 3.6 MB, so the limit of 2^40 bytes cannot be what splits the
    // block.
    benchRecord(folder, frames, 40, uint64_t{1} << 40);
    DeviceDataBlockList list;
    list.setReadOnly(true);
    list.addDirectory(folder + "/");
    list.scanDirectories(false, false);
    // An empty path tells the caller that the recording did not end up as exactly one block.
    return list.blockCount() == 1 ? list.block(0)->path : std::string();
}

std::vector<double> benchLookUpTimes(int frames)
{
    // The fixed seed gives the store and its reference the same times for the same frame count.
    std::mt19937 random(7);
    // The range runs from one step before the first frame to two steps after the last, so a few
    // look-ups fall outside the recording.
    std::uniform_real_distribution<double> at(kBenchBase - kBenchStep, kBenchBase + (frames + 1) * kBenchStep);
    std::vector<double> times(4096);
    for (double& t : times) {
        t = at(random);
    }
    return times;
}

void BM_StorageNearestLookUp(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    const std::string block = benchBigBlock(frames);
    DeviceDataBlockReader reader;
    reader.setStreamName("Video");
    reader.setBlock(block);
    // Comparing the index count with the frames asked for keeps a partly written block from being
    // timed as a full one.
    if (block.empty() || !reader.open() || reader.index().count() != frames) {
        state.SkipWithError("block not written");
        return;
    }
    const std::vector<double> times = benchLookUpTimes(frames);
    DeviceDataFrameInfo info;
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the counter over the 4096 times, entry 4096 being entry 0 again, so the
        // list's size must stay a power of two.
        benchmark::DoNotOptimize(reader.GetDataForDateTime(times[i++ & 4095], info, nullptr, false));
    }
}
BENCHMARK(BM_StorageNearestLookUp)->Arg(50000)->Arg(90000)->MeasureProcessCPUTime();

void BM_ReferenceLowerBound(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    std::vector<double> index(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
        // The same expression as in benchRecord, so this array holds exactly the times that were
        // saved.
        index[static_cast<size_t>(k)] = kBenchBase + k * kBenchStep;
    }
    const std::vector<double> times = benchLookUpTimes(frames);
    size_t i = 0;
    for (auto _ : state) {
        // Only the iterator is kept and it is not dereferenced, so a time past the last frame,
        // which yields end(), does no harm.
        benchmark::DoNotOptimize(std::lower_bound(index.begin(), index.end(), times[i++ & 4095]));
    }
}
BENCHMARK(BM_ReferenceLowerBound)->Arg(50000)->Arg(90000)->MeasureProcessCPUTime();

}  // namespace
