// The file-system operations of the signal image store, behind an interface so that the store never
// touches the file system itself (and tests can fail any of them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vms_common::signal_image {

class IFileSystemHandler {
public:
    virtual ~IFileSystemHandler() = default;
    // True when the path exists (as anything) or it and its missing parents could be created.
    virtual bool createDirectories(const std::filesystem::path& folder) = 0;
    // Removes the file when it exists, then its folder when that is empty.
    virtual void removeFile(const std::filesystem::path& file) = 0;
    // The whole content of a file that exists and is not empty; false (bytes unchanged) otherwise.
    virtual bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes) = 0;
    // Replaces the file by the bytes; true only when all of them are in place.
    virtual bool writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) = 0;
    virtual bool writeFile(const std::filesystem::path& file, const void* data, size_t length) = 0;
};

// The local file system. Failures are logged as error entries ("Unable to create", "Unable to remove").
// Files are written beside the target and renamed over it, so a crash or a full disk never leaves a
// truncated image.
class DefaultFileSystemHandler : public IFileSystemHandler {
public:
    ~DefaultFileSystemHandler() override = default;
    bool createDirectories(const std::filesystem::path& folder) override;
    void removeFile(const std::filesystem::path& file) override;
    bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes) override;
    bool writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) override;
    bool writeFile(const std::filesystem::path& file, const void* data, size_t length) override;
};

}  // namespace vms_common::signal_image
