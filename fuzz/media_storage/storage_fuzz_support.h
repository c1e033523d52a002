// A scratch folder of the fuzz process for the store's files, which are read from disk: made once below
// $TMPDIR (or /tmp), reused by every input and removed at exit.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace vexor::fuzz::storage {

// Removed with its content when the process ends.
struct ScratchFolder {
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/vexor-storage-fuzz-XXXXXX";
        if (mkdtemp(path.data()) == nullptr) {
            std::abort();
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string path;
};

inline const std::string& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

inline void writeScratch(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace vexor::fuzz::storage
