#include "common/model/archive/zip_archive.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/platform/platform_process.h"
#include "common/system/logger/logger.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <vector>

namespace vms_common::kova_core {

namespace {

struct ArchiverRun {
    int processId = 0;  // 0 when the start failed
    int startError = 0;  // errno of a failed start
    int exitStatus = -1;  // the archiver's exit status; -1 when it did not run
};

// The command line as the archiver's documentation writes it, for the log only: the archiver gets the
// argument list itself, so no quoting reaches it.
std::string inQuotes(const std::string& text)
{
    return '"' + text + '"';
}

// The archiver ends with this process, even a killed one: it works in folders only this process uses.
// This thread waits for it, as the parent-death signal requires.
ArchiverRun runArchiver(const std::string& program, const std::vector<std::string>& arguments,
                        uint64_t fileSizeLimit = 0)
{
    ArchiverRun run;
    int error = 0;
    vexor::platform::SpawnOptions options;
    options.endsWithCaller = true;
    options.fileSizeLimit = fileSizeLimit;
    const int pid = vexor::platform::spawnProcess(program, arguments, &error, options);
    if (pid <= 0) {
        run.startError = error;
        return run;
    }
    run.processId = pid;
    run.exitStatus = vexor::platform::waitForProcess(pid);
    return run;
}

bool createZip(const char* caller, const std::string& zipFile, const std::string& folder, bool contentsOnly,
               TRyxMemoryStream& stream)
{
    logger::Logger::instance().normalDebugf("%s zipfile %s, folder %s", caller, zipFile.c_str(), folder.c_str());
    if (kova::FileExists(zipFile)) {
        kova::DeleteFile(zipFile);
    }
    if (!archiverExists()) {
        return false;
    }

    const std::string program = archiverPath();
    const std::vector<std::string> arguments = {"a", "-tzip", zipFile, contentsOnly ? folder + "/*" : folder};
    const std::string line = "a -tzip " + inQuotes(zipFile) + " " + inQuotes(arguments[3]);
    const ArchiverRun run = runArchiver(program, arguments);
    if (run.processId == 0) {
        logger::Logger::instance().errorf("failed to start child process '%s %s'", program.c_str(), line.c_str());
    }
    logger::Logger::instance().normalDebugf("childProcess '%s %s', processId %d, error %d", program.c_str(),
                                            line.c_str(), run.processId, run.startError);
    if (run.processId == 0) {
        return false;
    }
    if (run.exitStatus != 0) {
        // An archive from a failed or partial run is not a backup: nobody may pick it up later.
        logger::Logger::instance().errorf("%s: archiver '%s %s' failed with exit status %d", caller, program.c_str(),
                                          line.c_str(), run.exitStatus);
        kova::DeleteFile(zipFile);
        return false;
    }
    if (!kova::FileExists(zipFile)) {
        logger::Logger::instance().errorf("%s: no zip file at %s after the archiver ended", caller, zipFile.c_str());
        return false;
    }
    logger::Logger::instance().normalDebugf("create zip file: %s", zipFile.c_str());
    if (!stream.loadFromFile(zipFile)) {
        logger::Logger::instance().errorf("%s: zip file '%s' could not be read", caller, zipFile.c_str());
        return false;
    }
    logger::Logger::instance().normalDebugf("zip file '%s' loaded into stream %d", zipFile.c_str(),
                                            static_cast<int>(stream.size()));
    return true;
}

}  // namespace

std::string archiverPath()
{
    const std::string besideProgram = kova::ExtractFileDir(kova::GetApplicationFileName()) + "/" + kArchiverName;
    struct stat info {};
    if (::stat(besideProgram.c_str(), &info) == 0) {
        return besideProgram;
    }
    const std::string onPath = vexor::platform::findProgramOnPath(kArchiverName);
    return onPath.empty() ? besideProgram : onPath;
}

bool archiverExists()
{
    const std::string path = archiverPath();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return true;
    }
    logger::Logger::instance().errorf("7z does not exist at: %s", path.c_str());
    return false;
}

bool createZipFromFolder(const std::string& zipFile, const std::string& folder, TRyxMemoryStream& stream)
{
    return createZip("createZipFromFolder", zipFile, folder, false, stream);
}

bool createZipFromFilesInFolder(const std::string& zipFile, const std::string& folder, TRyxMemoryStream& stream)
{
    return createZip("createZipFromFilesInFolder", zipFile, folder, true, stream);
}

bool restoreSettingsFromZip(const std::string& zipFile, std::string& target, const std::string& member,
                            uint64_t sizeLimit)
{
    if (zipFile.empty() || member.empty()) {
        return false;
    }
    if (target.empty()) {
        target = kova::ExtractFileDir(zipFile);
    }
    if (!archiverExists()) {
        return false;
    }

    const std::string program = archiverPath();
    // Only the member at the archive's top ("-r-": no member of that name in a sub-folder); nothing else
    // of the archive reaches the disk.
    const std::vector<std::string> arguments = {"x", "-y", "-r-", "-o" + target, zipFile, member};
    const std::string line = "x -y -r- -o" + inQuotes(target) + " " + inQuotes(zipFile) + " " + inQuotes(member);
    logger::Logger::instance().infof("INFO: Start process: '%s' to restore settings: '%s'", program.c_str(),
                                     kova::ExtractFileName(zipFile).c_str());
    const ArchiverRun run = runArchiver(program, arguments, sizeLimit);
    if (run.processId == 0) {
        logger::Logger::instance().errorf("ERROR: failed to start child process '%s %s'", program.c_str(),
                                          line.c_str());
        return false;
    }
    if (run.exitStatus == 128 + SIGXFSZ) {
        logger::Logger::instance().errorf("ERROR: '%s' in '%s' unpacks to more than %llu bytes; not restored",
                                          member.c_str(), zipFile.c_str(), static_cast<unsigned long long>(sizeLimit));
        return false;
    }
    if (run.exitStatus != 0) {
        logger::Logger::instance().errorf("ERROR: archiver '%s %s' failed with exit status %d", program.c_str(),
                                          line.c_str(), run.exitStatus);
        return false;
    }
    logger::Logger::instance().infof("INFO: settings are restored");
    return true;
}

}  // namespace vms_common::kova_core
