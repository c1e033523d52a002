// Records deterministic frames into a device's recording store, in a process of its own, so that tests
// can kill it (SIGKILL) at any moment, run it with a file size limit (prlimit --fsize) or on a small
// file system, and play a bundle with fewer rights. One line per frame on standard output:
//   "frame <k> <code> <index error> <data error> <current block id>"
//
//   storage_writer_helper record <dir> <video buffer MiB> <max block bytes> <kept blocks> <frames>
//       continues the recording after the last frame found in the store (0 frames: until killed); keeps
//       at most <kept blocks> blocks by deleting the oldest;
//   storage_writer_helper fulldisk <dir> <filler file> <frames>
//       records until writes fail for lack of room, then deletes the filler file and records <frames>
//       more;
//   storage_writer_helper play <dir>
//       opens the store read-only as the player does and reads every frame; "played <n>" when all are
//       the frames written;
//   storage_writer_helper check <dir>
//       prints every inconsistency of the store ("problem: ..."), then "checked <n>".
// Exit status 0 on success, 1 on a failed check, 2 for bad arguments. SIGXFSZ is ignored, so writes
// beyond a size limit fail with EFBIG instead of ending the process.
#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_reader.h"
#include "tests/helpers/storage_writer_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using vms_common::kova_storage::DeviceDataStorage;
using vms_common::kova_storage::StorageResult;
namespace fixture = vexor::test::storage_writer;

namespace {

void helperPrint(int64_t k, const StorageResult& r, uint64_t block)
{
    std::printf("frame %lld %d %d %d %llu\n", static_cast<long long>(k), r.code, r.indexFileError, r.dataFileError,
                static_cast<unsigned long long>(block));
    std::fflush(stdout);
}

// The next frame after the last one the store holds.
int64_t helperFirstFrame(DeviceDataStorage& storage)
{
    const double last = storage.lastRecordedTime().value();
    if (last == 0.0) {
        return 0;
    }
    const double step = fixture::videoTime(1) - fixture::videoTime(0);
    int64_t k = std::max<int64_t>(0, static_cast<int64_t>((last - fixture::videoTime(0)) / step) - 2);
    while (fixture::videoTime(k) <= last) {
        ++k;
    }
    return k;
}

StorageResult helperSave(DeviceDataStorage& storage, int64_t k)
{
    const std::string video = fixture::videoFrame(k);
    const StorageResult r = storage.save("Video", 2, fixture::videoTime(k), video.data(),
                                         static_cast<int32_t>(video.size()), fixture::videoFlags(k));
    if (k % 2 == 0) {
        const std::string audio = fixture::audioFrame(k);
        storage.save("Audio", 2, fixture::audioTime(k), audio.data(), static_cast<int32_t>(audio.size()),
                     uint64_t{2} << 32);
    }
    return r;
}

void helperOpen(DeviceDataStorage& storage, const std::string& dir)
{
    storage.setName("helper", false);
    storage.addDirectory(dir);
    storage.scanDirectories(false);
    storage.start(1);
    storage.setOtherBufferKilobytes(1);
}

int helperRecord(int argc, char** argv)
{
    if (argc < 7) {
        return 2;
    }
    DeviceDataStorage storage;
    helperOpen(storage, argv[2]);
    storage.setVideoBufferMegabytes(std::strtoull(argv[3], nullptr, 10));
    storage.maxBlockBytes = std::strtoull(argv[4], nullptr, 10);
    const int kept = std::atoi(argv[5]);
    const int64_t frames = std::atoll(argv[6]);
    const int64_t first = helperFirstFrame(storage);
    for (int64_t k = first; frames == 0 || k < first + frames; ++k) {
        const StorageResult r = helperSave(storage, k);
        helperPrint(k, r, storage.currentBlockId());
        while (storage.blockCount() > kept) {
            kova::TDateTime from;
            kova::TDateTime to;
            if (!storage.deleteOldestBlock(from, to)) {
                break;
            }
            std::printf("deleted\n");
        }
    }
    storage.closeOutputs();
    std::printf("done\n");
    return 0;
}

int helperFullDisk(int argc, char** argv)
{
    if (argc < 5) {
        return 2;
    }
    const std::string filler = argv[3];
    const int64_t after = std::atoll(argv[4]);
    DeviceDataStorage storage;
    helperOpen(storage, argv[2]);
    storage.setVideoBufferMegabytes(0);
    storage.maxBlockBytes = 60000;
    int failures = 0;
    int64_t k = helperFirstFrame(storage);
    for (; failures < 3 && k < 100000; ++k) {
        const StorageResult r = helperSave(storage, k);
        helperPrint(k, r, storage.currentBlockId());
        failures += r.succeeded() ? 0 : 1;
    }
    std::printf("room\n");
    std::fflush(stdout);
    if (unlink(filler.c_str()) != 0) {
        std::perror("unlink");
        return 1;
    }
    for (const int64_t end = k + after; k < end; ++k) {
        const StorageResult r = helperSave(storage, k);
        helperPrint(k, r, storage.currentBlockId());
    }
    storage.closeOutputs();
    std::printf("done\n");
    return 0;
}

int helperPlay(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    DeviceDataStorage storage;
    storage.setReadOnly(true);
    storage.addDirectory(argv[2]);
    storage.scanDirectories(true);
    storage.start(1);
    vms_common::kova_storage::DeviceDataReaderCache cache;
    vms_common::kova_storage::DeviceDataFrameInfo info;
    vms_common::graphics::TVideoDataStream frame;
    int64_t played = 0;
    double t = 0.0;
    while (storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, false) == 0) {
        const int64_t k = fixture::videoIndexOf(info.current.value());
        const std::string expected = fixture::videoFrame(k);
        if (k < 0 || std::string(frame.rawData(), frame.rawSize()) != expected) {
            std::printf("problem: frame at %.10f differs\n", info.current.value());
            return 1;
        }
        // The audio of the frame, when it has one.
        if (k % 2 == 0) {
            vms_common::kova_storage::DeviceDataFrameInfo audioInfo;
            vms_common::graphics::TVideoDataStream audio;
            if (storage.getDataForDateTime(cache, "Audio", fixture::audioTime(k), audioInfo, audio, true) != 0 ||
                std::string(audio.rawData(), audio.rawSize()) != fixture::audioFrame(k)) {
                std::printf("problem: audio of frame %lld\n", static_cast<long long>(k));
                return 1;
            }
        }
        ++played;
        t = info.current.value();
    }
    std::printf("played %lld\n", static_cast<long long>(played));
    return 0;
}

int helperCheck(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    int64_t frames = 0;
    const std::vector<std::string> problems = fixture::checkStore(argv[2], &frames);
    for (const std::string& problem : problems) {
        std::printf("problem: %s\n", problem.c_str());
    }
    std::printf("checked %lld\n", static_cast<long long>(frames));
    return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "record") {
        return helperRecord(argc, argv);
    }
    if (mode == "fulldisk") {
        return helperFullDisk(argc, argv);
    }
    if (mode == "play") {
        return helperPlay(argc, argv);
    }
    if (mode == "check") {
        return helperCheck(argc, argv);
    }
    return 2;
}
