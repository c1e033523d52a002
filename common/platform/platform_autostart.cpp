#include "common/platform/platform_autostart.h"

#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vexor::platform {

namespace {

bool autostartHasControl(const std::string& text)
{
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string autostartFolder()
{
    return userConfigFolder() + "/autostart";
}

int autostartMakeFolder(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') {
            continue;
        }
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// A value of type string or localestring: '\' doubled; a leading blank written as "\s" so it is kept.
std::string autostartStringValue(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == ' ' && i == 0) {
            out += "\\s";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string autostartEntryPath(const std::string& name)
{
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos || autostartHasControl(name)) {
        return {};
    }
    return autostartFolder() + "/" + name + ".desktop";
}

std::string desktopExecValue(const std::string& programPath)
{
    // Inside double quotes the Exec rules reserve '"', '`', '$' and '\'; each takes a backslash.
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // The key file's string rule comes first when the value is read ("\\" is one backslash), and '%'
    // starts a field code, so a literal one is "%%".
    std::string value;
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

int writeAutostartEntry(const std::string& name, const std::string& programPath)
{
    const std::string path = autostartEntryPath(name);
    if (path.empty() || programPath.empty() || autostartHasControl(programPath)) {
        return EINVAL;
    }
    if (const int error = autostartMakeFolder(autostartFolder())) {
        return error;
    }
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + autostartStringValue(name) +
                             "\nExec=" + desktopExecValue(programPath) + "\n";
    return saveFileAtomically(path, text, 0644);
}

int removeAutostartEntry(const std::string& name)
{
    const std::string path = autostartEntryPath(name);
    if (path.empty()) {
        return EINVAL;
    }
    if (unlink(path.c_str()) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    // Durability only: the entry is gone for this session whatever the sync does.
    syncFolderOf(path);
    return 0;
}

bool autostartEntryExists(const std::string& name)
{
    const std::string path = autostartEntryPath(name);
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

}  // namespace vexor::platform
