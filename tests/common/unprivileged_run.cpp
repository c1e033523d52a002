#include "tests/common/unprivileged_run.h"

#include "tests/common/test_support.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace vexor::test {

namespace {

constexpr uid_t kUnprivilegedId = 65534;

using UnprivilegedFolders = std::vector<std::pair<const char*, const char*>>;

std::string unprivilegedChild(const std::string& home, const UnprivilegedFolders& folders,
                              const std::function<std::string()>& body)
{
    ::setenv("HOME", home.c_str(), 1);
    for (const auto& [variable, sub] : folders) {
        ::setenv(variable, (home + sub).c_str(), 1);
    }
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0)) {
        return std::string("unprivileged run failed: dropping root: ") + std::strerror(errno);
    }
    try {
        return body();
    } catch (const std::exception& e) {
        return std::string("unprivileged run failed: exception: ") + e.what();
    }
}

// The child writes its text into a file of its home, which the parent reads once the child has ended.
std::string unprivilegedFork(const std::string& home, const UnprivilegedFolders& folders,
                             const std::function<std::string()>& body)
{
    const std::string report = home + "/report";
    const pid_t child = ::fork();
    if (child < 0) {
        return std::string("unprivileged run failed: fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        writeFile(report, unprivilegedChild(home, folders, body));
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    const std::string text = readFile(report);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "unprivileged run failed: the child ended with status " + std::to_string(status) + ": " + text;
    }
    return text;
}

}  // namespace

bool chownToUnprivileged(const std::string& path)
{
    return ::geteuid() != 0 || ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

std::string runUnprivileged(const std::function<std::string()>& body)
{
    // Below /tmp when running as root: the tests' own folders are closed to other users.
    const char* tmp = std::getenv("TMPDIR");
    std::string home = std::string(::geteuid() == 0 || !tmp || !*tmp ? "/tmp" : tmp) + "/vexor-unprivileged-XXXXXX";
    if (!::mkdtemp(home.data())) {
        return std::string("unprivileged run failed: mkdtemp: ") + std::strerror(errno);
    }
    const UnprivilegedFolders folders = {{"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                                         {"XDG_CACHE_HOME", "/cache"},   {"XDG_RUNTIME_DIR", "/runtime"},
                                         {"XDG_STATE_HOME", "/state"},   {"TMPDIR", "/tmp"}};
    bool prepared = chownToUnprivileged(home);
    for (const auto& [variable, sub] : folders) {
        const std::string folder = home + sub;
        prepared = prepared && ::mkdir(folder.c_str(), 0700) == 0 && chownToUnprivileged(folder);
    }
    const std::string text = prepared ? unprivilegedFork(home, folders, body)
                                      : std::string("unprivileged run failed: no folders in ") + home;
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return text;
}

}  // namespace vexor::test
