// Feeds arbitrary file contents to the enterprise host reader: the input is written as the host file of a
// private folder and loaded. Besides memory errors and exceptions (none may leave the reader) it checks
// that a host is only ever read from a JSON object.
#include "common/http/login/enterprise_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string& enterpriseFuzzRoot()
{
    static const std::string root = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/enterprise-host-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return pattern;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(enterpriseFuzzRoot(), ignored);
        });
        return true;
    }();
    (void)cleanup;
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = enterpriseHostFilePath(enterpriseFuzzRoot());
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string host = loadEnterpriseHost(enterpriseFuzzRoot());
    if (!host.empty() && std::string(reinterpret_cast<const char*>(data), size).find('{') == std::string::npos) {
        std::abort();
    }
    return 0;
}
