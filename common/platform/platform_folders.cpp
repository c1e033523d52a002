#include "common/platform/platform_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace vexor::platform {

namespace {

std::mutex g_allUsersMutex;
std::string g_allUsersFolder;  // Guarded by g_allUsersMutex; "" means the default.

std::string stripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// An XDG variable counts only when it holds an absolute path (the base directory rules say relative
// ones are invalid and to be ignored).
std::string xdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return stripTrailingSlashes(value);
    }
    return stripTrailingSlashes(homeFolder() + "/" + fallbackBelowHome);
}

// A folder this user owns, that is a real folder (not a link to one) and that nobody else can enter.
int checkPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ENOTDIR;
    }
    if (st.st_uid != geteuid()) {
        return EPERM;
    }
    if ((st.st_mode & 077) != 0) {
        return EACCES;
    }
    return 0;
}

int makeFolders(const std::string& path, mode_t mode)
{
    if (path.empty()) {
        return EINVAL;
    }
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') {
            continue;
        }
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return 0;
}

// user-dirs.dirs holds shell assignments such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string documentsFromUserDirs()
{
    std::ifstream in(userConfigFolder() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.rfind("$HOME", 0) == 0) {
            value = homeFolder() + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return stripTrailingSlashes(value);
        }
    }
    return {};
}

}  // namespace

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return stripTrailingSlashes(home);
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
        return stripTrailingSlashes(result->pw_dir);
    }
    return "/";
}

std::string userConfigFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string userDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string userCacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string userDocumentsFolder()
{
    std::string documents = documentsFromUserDirs();
    return documents.empty() ? stripTrailingSlashes(homeFolder() + "/Documents") : documents;
}

std::string allUsersDataFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_allUsersMutex);
        if (!g_allUsersFolder.empty()) {
            return g_allUsersFolder;
        }
    }
    // One folder for every user of the machine, whoever may write there: a per-user stand-in would make
    // each user read a file of their own.
    return "/var/lib";
}

void setAllUsersDataFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_allUsersMutex);
    g_allUsersFolder = folder.empty() ? std::string() : stripTrailingSlashes(folder);
}

std::string programFilesFolder()
{
    return "/opt";
}

int userRuntimeFolder(std::string& out)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const std::string folder = stripTrailingSlashes(runtime);
        if (checkPrivateFolder(folder) == 0) {
            out = folder;
            return 0;
        }
    }
    const std::string cache = userCacheFolder();
    if (int err = makeFolders(cache, 0700)) {
        return err;
    }
    const std::string folder = cache + "/vexor-runtime";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    int err = checkPrivateFolder(folder);
    if (err == EACCES && chmod(folder.c_str(), 0700) == 0) {
        err = checkPrivateFolder(folder);  // ours but opened up: close it again
    }
    if (err) {
        return err;
    }
    out = folder;
    return 0;
}

int makePrivateFolder(const std::string& path)
{
    const std::string folder = stripTrailingSlashes(path);
    if (int err = makeFolders(folder, 0777)) {
        return err;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        return ENOTDIR;
    }
    if (st.st_uid != geteuid()) {
        return EPERM;
    }
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 0700) != 0) {
        return errno;
    }
    return 0;
}

int makeTempFolder(const std::string& prefix, std::string& out)
{
    std::string base;
    if (int err = userRuntimeFolder(base)) {
        return err;
    }
    std::string pattern = base + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        return errno;
    }
    out.assign(buffer.data());
    return 0;
}

std::string currentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            return std::string(buffer.data());
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace vexor::platform
