#include "common/recorded_video/export/export_compress_task.h"

#include "common/base/files/file_functions.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_process.h"
#include "common/platform/platform_system.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vms_common::kova_core_client {

namespace {

// Marks archives under construction; a folder listing skips them.
constexpr const char* kCompressPartSuffix = ".part";

bool compressEndsWithSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// A name beside the final archive that no other run uses: the final name, a random tag and ".part".
std::string compressTemporaryName(const std::string& archive)
{
    static std::atomic<uint32_t> counter{0};
    uint8_t bytes[8] = {};
    if (vexor::platform::randomBytes(bytes, sizeof(bytes)) != 0) {
        // Without randomness the clock and a counter still keep the runs of this program apart.
        const auto ticks =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) + counter.fetch_add(1);
        for (std::size_t i = 0; i < sizeof(bytes); ++i) {
            bytes[i] = static_cast<uint8_t>(ticks >> (8 * i));
        }
    }
    std::string tag;
    char hex[3] = {};
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof(hex), "%02x", b);
        tag += hex;
    }
    return archive + "." + tag + kCompressPartSuffix;
}

bool compressHasPartSuffix(const std::string& name)
{
    const std::string suffix = kCompressPartSuffix;
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The regular files directly in the folder (no folders, no links), listed once.
std::vector<std::string> compressEntrySnapshot(const std::string& folder)
{
    std::vector<std::string> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    const std::filesystem::directory_iterator end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError)) {
            continue;
        }
        const std::string name = it->path().filename().string();
        if (compressHasPartSuffix(name)) {
            continue;
        }
        entries.push_back(compressEndsWithSeparator(folder) ? folder + name : folder + "/" + name);
    }
    return entries;
}

}  // namespace

ExportCompressTask::ExportCompressTask(ProcessTaskThread* thread) : ProcessTask(thread, nullptr, 2)
{
}

ExportCompressTask::~ExportCompressTask()
{
    crypto::wipe(password);
}

void ExportCompressTask::reportFailure(int code)
{
    failed = true;
    if (compressionFailed) {
        logger::guardedCall("ExportCompressTask::compressionFailed", [&] { compressionFailed(code); });
    }
}

int ExportCompressTask::runArchiver(const std::vector<std::string>& arguments, int& startError)
{
    int pid = -1;
    {
        std::lock_guard<std::mutex> lock(processMutex_);
        if (cancelled()) {
            startError = ECANCELED;
            return -1;
        }
        if (password.empty()) {
            pid = vexor::platform::spawnProcess(archiverPath, arguments, &startError);
        } else {
            std::string input = password + "\n";
            pid = vexor::platform::spawnProcessWithInput(archiverPath, arguments, input, &startError);
            crypto::wipe(input);
        }
        if (pid <= 0) {
            return -1;
        }
        processId = pid;
    }
    // The child is reaped under the lock only, after its end, so cancelCompression never signals a
    // process number the system may already have given to someone else.
    const int waitError = vexor::platform::waitForProcessEnd(pid);
    if (waitError != 0) {
        logger::Logger::instance().errorf("failed to wait for compress task to finished with error: %d", waitError);
    }
    std::lock_guard<std::mutex> lock(processMutex_);
    const int status = vexor::platform::waitForProcess(pid);
    processId = 0;
    return status;
}

bool ExportCompressTask::packOne(const std::vector<std::string>& packArguments, const std::string& archive,
                                 const std::string& source)
{
    auto& log = logger::Logger::instance();
    const std::string partial = compressTemporaryName(archive);
    // The password itself goes to standard input: "-p" alone makes the archiver read it there.
    std::vector<std::string> arguments = {"a"};
    if (!password.empty()) {
        arguments.emplace_back("-p");
    }
    arguments.insert(arguments.end(), packArguments.begin(), packArguments.end());
    arguments.push_back(partial);
    arguments.push_back(source);

    int startError = 0;
    const int status = runArchiver(arguments, startError);
    if (status < 0 && startError != ECANCELED) {
        log.errorf("failed to start child process '%s r -tzip %s %s'", archiverPath.c_str(), archive.c_str(),
                   source.c_str());
        reportFailure(failedArchiverNotStarted);
    }
    log.infof("ExportCompressFolder started command '%s r -tzip %s %s'", archiverPath.c_str(), archive.c_str(),
              source.c_str());
    if (status < 0) {
        return false;
    }

    // From here on a partial archive may exist: every way out but success removes it.
    if (cancelled()) {
        kova::DeleteFile(partial);
        return false;
    }
    if (status != 0) {
        log.errorf("compress process for %s ended with exit status %d", archive.c_str(), status);
        // Read before the partial archive goes and gives its room back.
        vexor::platform::DiskSpace space;
        const bool full =
            vexor::platform::diskSpace(std::filesystem::path(partial).parent_path().string(), space) == 0 &&
            space.availableBytes < diskFullBytes;
        kova::DeleteFile(partial);
        exitStatus = status;
        reportFailure(full ? failedDiskFull : failedArchive);
        return false;
    }
    // The archiver reads the password from standard input again when the archive needs one.
    // "-spd": the name is taken as it stands, so a '*' or '?' in it cannot test other archives.
    const int testStatus = runArchiver({"t", "-spd", partial}, startError);
    if (cancelled()) {
        kova::DeleteFile(partial);
        return false;
    }
    if (testStatus != 0) {
        log.errorf("test of compressed archive %s failed with exit status %d", archive.c_str(), testStatus);
        kova::DeleteFile(partial);
        exitStatus = testStatus;
        reportFailure(failedArchive);
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(partial, archive, renameError);
    if (renameError) {
        log.errorf("compressed archive %s could not be put in place: %s", archive.c_str(),
                   renameError.message().c_str());
        kova::DeleteFile(partial);
        reportFailure(failedArchive);
        return false;
    }
    return true;
}

int32_t ExportCompressTask::execute()
{
    if (!pending) {
        return 0;
    }
    auto& log = logger::Logger::instance();
    processId = 0;
    failed = false;
    exitStatus = 0;
    state = stateRunning;

    // The folder without its trailing separators: empty for "" or "/", which must never be packed (the
    // pattern would be the file system root) nor removed.
    std::string base = folder;
    while (compressEndsWithSeparator(base)) {
        base.pop_back();
    }
    std::error_code folderError;
    if (!kova::FileExists(archiverPath)) {
        log.errorf("compress program does not exist at: %s", archiverPath.c_str());
        reportFailure(failedArchiverMissing);
    } else if (base.empty() || !std::filesystem::is_directory(base, folderError)) {
        log.errorf("compress folder does not exist: '%s'", folder.c_str());
        reportFailure(failedArchive);
    } else if (password.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        // The archiver reads one line of standard input as the password: a line break would silently cut
        // it (an archive locked with part of what the operator typed), and it refuses CR and NUL.
        log.errorf("compress password refused: it holds a line break or NUL character, which the archiver "
                   "cannot read");
        reportFailure(failedArchive);
    } else if (mode == modeEachEntry) {
        for (const std::string& entry : compressEntrySnapshot(folder)) {
            if (cancelled()) {
                break;
            }
            // "-spd": the file's name is taken as it stands; a '*' or '?' in it would otherwise pack
            // every file it matches into this entry's archive.
            if (packOne({"-tzip", "-spd"}, entry + ".zip", entry)) {
                kova::DeleteFile(entry);
            }
        }
    } else {
        const std::string pattern = compressEndsWithSeparator(folder) ? folder + "*" : folder + "/*";
        if (packOne({"-r", "-tzip"}, base + ".zip", pattern)) {
            kova::RemoveDirRecursive(folder);
        }
    }

    const bool stopped = cancelled();
    if (stopped) {
        reportFailure(failedCancelled);
    }
    // Idle again, so that whoever stops a running compression later (a new export, the end of the run)
    // finds nothing running instead of signalling an archiver long gone.
    state = stateIdle;
    pending = false;
    if (!failed && compressionFinished) {
        logger::guardedCall("ExportCompressTask::compressionFinished", [&] { compressionFinished(); });
    }
    return failed ? -1 : 0;
}

void ExportCompressTask::cancelCompression()
{
    state = stateIdle;
    std::lock_guard<std::mutex> lock(processMutex_);
    const int pid = processId;
    const int error = pid > 0 ? vexor::platform::killProcess(pid) : ESRCH;
    if (error == 0) {
        logger::Logger::instance().errorf("succesfully stopped compress process");
    } else {
        logger::Logger::instance().errorf("failed to stop compress process %d", error);
    }
}

}  // namespace vms_common::kova_core_client
