// A scratch folder of the fuzz process for the store's files, which are read from disk: made once below
// $TMPDIR (or /tmp) and reused by every input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace vexor::fuzz::storage {

inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/vexor-storage-fuzz-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        return name;
    }();
    return folder;
}

inline void writeScratch(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace vexor::fuzz::storage
