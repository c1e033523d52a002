// The clip export's move of its downloaded clips into the clip folder on another file system: 20 clips of
// 50 MB, downloaded into a folder on the tmpfs /dev/shm (where the per-user runtime folder of the downloads
// usually lies), moved one by one by moveClipFile (the bytes copied, synced to the disk, the download
// removed) into a folder on the disk of the temp folder. Reference: one `cp` of the same 20 files into the
// same folder and one `sync` of the 20 copies (their data to the disk, as the move does per file), child
// processes, then the downloads removed. Each side reports its CPU seconds as the benchmark's time (the
// calling thread's for the candidate; the children's user and system time plus the calling thread's
// removals for the reference), so the ratio holds on a busy machine; the files are written before the
// timing starts.
#include "client/export/clips/clip_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kClipMoveClips = 20;
constexpr size_t kClipMoveBytes = 50u * 1024 * 1024;
constexpr long kClipMoveTmpfsMagic = 0x01021994;

// The downloads' folder on /dev/shm and the clip folder on the disk, made once and removed at exit.
struct ClipMoveFolders {
    std::string downloads;
    std::string clips;
    std::string bytes;
    bool ok = false;
};

std::string clipMoveTempFolder(const std::string& below)
{
    std::string pattern = below + "/vexor-clip-move-bench-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

const ClipMoveFolders& clipMoveFolders()
{
    static const ClipMoveFolders folders = [] {
        ClipMoveFolders f;
        struct statfs shm {};
        if (statfs("/dev/shm", &shm) != 0 || static_cast<long>(shm.f_type) != kClipMoveTmpfsMagic) {
            return f;
        }
        const char* tmp = std::getenv("TMPDIR");
        f.downloads = clipMoveTempFolder("/dev/shm");
        f.clips = clipMoveTempFolder(tmp != nullptr ? tmp : "/tmp");
        static std::vector<std::string> made;
        made = {f.downloads, f.clips};
        std::atexit([] {
            for (const std::string& folder : made) {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        });
        struct statfs disk {};
        f.ok = !f.downloads.empty() && !f.clips.empty() && statfs(f.clips.c_str(), &disk) == 0 &&
               static_cast<long>(disk.f_type) != kClipMoveTmpfsMagic;
        f.bytes.resize(kClipMoveBytes);
        for (size_t i = 0; i < f.bytes.size(); ++i) {
            f.bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        return f;
    }();
    return folders;
}

std::string clipMoveDownload(int i)
{
    return clipMoveFolders().downloads + "/clip_" + std::to_string(i) + ".part";
}

std::string clipMoveTarget(int i)
{
    return clipMoveFolders().clips + "/Cam_" + std::to_string(i) + "_20240501_102030.mp4";
}

// cp's copy of a download in the clip folder: the download's own name.
std::string clipMoveCopy(int i)
{
    return clipMoveFolders().clips + "/clip_" + std::to_string(i) + ".part";
}

// The 20 downloads written anew and the clip folder emptied, its removals on the disk done.
void clipMovePrepare()
{
    const ClipMoveFolders& folders = clipMoveFolders();
    for (int i = 0; i < kClipMoveClips; ++i) {
        std::error_code ignored;
        fs::remove(clipMoveTarget(i), ignored);
        fs::remove(clipMoveCopy(i), ignored);
        std::ofstream(clipMoveDownload(i), std::ios::binary | std::ios::trunc)
            .write(folders.bytes.data(), static_cast<std::streamsize>(folders.bytes.size()));
    }
    const int folder = ::open(folders.clips.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
}

double clipMoveThreadCpu()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double clipMoveChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool clipMoveRun(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = -1;
    return posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ClipMoveAcrossFileSystems(benchmark::State& state)
{
    if (!clipMoveFolders().ok) {
        state.SkipWithError("needs /dev/shm as tmpfs and a temp folder on another file system");
        return;
    }
    for (auto _ : state) {
        clipMovePrepare();
        const double before = clipMoveThreadCpu();
        bool moved = true;
        std::string error;
        for (int i = 0; i < kClipMoveClips && moved; ++i) {
            moved = moveClipFile(clipMoveDownload(i), clipMoveTarget(i), error);
        }
        state.SetIterationTime(clipMoveThreadCpu() - before);
        if (!moved) {
            state.SkipWithError(("move failed: " + error).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kClipMoveClips * static_cast<int64_t>(kClipMoveBytes));
}

void BM_ClipCpAndSync(benchmark::State& state)
{
    if (!clipMoveFolders().ok) {
        state.SkipWithError("needs /dev/shm as tmpfs and a temp folder on another file system");
        return;
    }
    for (auto _ : state) {
        clipMovePrepare();
        const double children = clipMoveChildrenCpu();
        const double own = clipMoveThreadCpu();
        // One cp for all 20 into the folder, one sync of the 20 copies.
        std::vector<std::string> cp = {"cp"};
        std::vector<std::string> sync = {"sync"};
        for (int i = 0; i < kClipMoveClips; ++i) {
            cp.push_back(clipMoveDownload(i));
            sync.push_back(clipMoveCopy(i));
        }
        cp.push_back(clipMoveFolders().clips + "/");
        const bool copied = clipMoveRun(cp) && clipMoveRun(sync);
        for (int i = 0; i < kClipMoveClips; ++i) {
            ::unlink(clipMoveDownload(i).c_str());
        }
        state.SetIterationTime(clipMoveChildrenCpu() - children + clipMoveThreadCpu() - own);
        if (!copied) {
            state.SkipWithError("cp or sync failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * kClipMoveClips * static_cast<int64_t>(kClipMoveBytes));
}

BENCHMARK(BM_ClipMoveAcrossFileSystems)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ClipCpAndSync)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
