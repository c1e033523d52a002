// Helpers of the recording store tests: day counts, file images typed from the formats, and the site keys
// the encrypted "Blur" stream needs.
#pragma once

#include "tests/common/test_support.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test::storage {

// The day count of a UTC date and time.
double dayCount(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
// Milliseconds and seconds as day counts.
constexpr double kMs = 1.0 / 86400000.0;
constexpr double kSecond = 1.0 / 86400.0;

// Bytes from hex text ("0E 01 00..."; blanks ignored) and back (lower case, no blanks).
std::string fromHex(const std::string& hex);
std::string toHex(const std::string& bytes);

// Little-endian pieces of the store's files.
std::string le32(int32_t value);
std::string le64(int64_t value);
std::string leDouble(double value);
// "KOVA" and the version.
std::string kovaHeader(int32_t version);
// A "blocks.index" record.
std::string blockRecord(const std::string& name, double start, double end, int64_t bytes, int32_t frames);
// A frame image: 12-byte header (type, flags, stamp) and the payload.
std::string frameImage(uint16_t type, uint16_t flags, double stamp, const std::string& payload);

struct TestFrame {
    double time;
    std::string payload;
};
// Writes the data and index files of one stream of a block, as the writer lays them out (version 0: no
// header, as older index files).
void writeStreamFiles(const std::string& blockPath, const std::string& stream, int32_t version,
                      const std::vector<TestFrame>& frames);

void writeBytes(const std::string& path, const std::string& bytes);
std::string readBytes(const std::string& path);
bool exists(const std::string& path);
// Every regular file below a folder with its content, by path relative to it.
std::vector<std::pair<std::string, std::string>> treeContents(const std::string& folder);

// The save flags of normal recording (mode 2): a video key frame and any other frame.
constexpr uint64_t kKey = (uint64_t{2} << 32) | 1;
constexpr uint64_t kDelta = uint64_t{2} << 32;

using ScopedFileSizeLimit = vexor::test::ScopedFileSizeLimit;

// A key file with both sets for the life of the object (the previous key file path comes back after).
class ScopedKeyFile {
public:
    explicit ScopedKeyFile(const std::string& folder, bool withSite = true);
    ~ScopedKeyFile();
    ScopedKeyFile(const ScopedKeyFile&) = delete;
    ScopedKeyFile& operator=(const ScopedKeyFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vexor::test::storage
