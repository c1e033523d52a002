/*
 * Does the store's disk work with error codes from std::filesystem and return values from the
 * platform calls, and reduces both to true or false, or to a log entry where a folder or file
 * cannot be created or removed. Reading gathers the content in a local buffer first; both ways of
 * writing end in one atomic save.
 */
#include "common/media/storage/signal_image_files.h"

#include "common/platform/platform_files.h"
#include "common/system/logger/log_entry.h"

#include <fcntl.h>

#include <string_view>
#include <system_error>

namespace vms_common::signal_image {

namespace fs = std::filesystem;

bool DefaultFileSystemHandler::createDirectories(const fs::path& folder)
{
    std::error_code error;
    if (fs::exists(folder, error)) {
        return true;
    }
    error.clear();
    // create_directories returns false without an error when the folder appeared after the check
    // above, so that case still counts as success.
    if (fs::create_directories(folder, error) || (!error && fs::is_directory(folder))) {
        return true;
    }
    Error(0).cmd("Unable to create").add("folder", folder.string()).add("error", error.message());
    return false;
}

void DefaultFileSystemHandler::removeFile(const fs::path& file)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone is still removed.
    if (!fs::exists(fs::symlink_status(file, error))) {
        return;
    }
    if (!fs::remove(file, error) && error) {
        Error(0).cmd("Unable to remove").add("file", file.string()).add("error", error.message());
    }
    const fs::path folder = file.parent_path();
    error.clear();
    if (!folder.empty() && fs::is_empty(folder, error) && !error) {
        if (!fs::remove(folder, error) && error) {
            Error(0).cmd("Unable to remove").add("folder", folder.string()).add("error", error.message());
        }
    }
}

bool DefaultFileSystemHandler::readFile(const fs::path& file, std::vector<uint8_t>& bytes)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error || size == 0) {
        return false;
    }
    const int fd = vexor::platform::openFile(file.string(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::vector<uint8_t> content(static_cast<size_t>(size));
    size_t got = 0;
    const int rc = vexor::platform::readAll(fd, content.data(), content.size(), &got);
    vexor::platform::closeFile(fd);
    // A file that shrank since its size was taken gives fewer bytes and is refused.
    if (rc != 0 || got != content.size()) {
        return false;
    }
    bytes = std::move(content);
    return true;
}

bool DefaultFileSystemHandler::writeFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    return writeFile(file, bytes.data(), bytes.size());
}

bool DefaultFileSystemHandler::writeFile(const fs::path& file, const void* data, size_t length)
{
    // Null data gives empty content whatever the length, as a view must not span a null pointer.
    const std::string_view content(static_cast<const char*>(data), data ? length : 0);
    return vexor::platform::saveFileAtomically(file.string(), content, 0644) == 0;
}

}  // namespace vms_common::signal_image
