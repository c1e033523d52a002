/*
 * Composes the recording store's files byte by byte from plain values, and gives tests the file
 * and key helpers that go with them. The little-endian helpers turn numbers into byte strings, the
 * header, record and frame builders join those strings, and writeStreamFiles walks a list of
 * frames once to produce a matching data and index pair. ScopedKeyFile is the one piece with
 * outside effect: it writes a key file and points the crypto module at it, so it has to exist
 * before code that needs the keys runs.
 */
#include "tests/media_storage/storage_test_support.h"

#include "common/system/crypto/crypto_keys.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/test_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

namespace vexor::test::storage {

double dayCount(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    kova::TDateTime t;
    t.encodeDateTime(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day),
                     static_cast<uint16_t>(hour), static_cast<uint16_t>(minute), static_cast<uint16_t>(second),
                     static_cast<uint16_t>(millisecond));
    return t.value();
}

// A high value of -1 means that no first digit is waiting. For "0E", the 0 is held and the E
// completes 0 * 16 + 14 = 14. Other characters are skipped even between the two digits of a byte,
// and an unpaired last digit is dropped.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    int high = -1;
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else {
            continue;
        }
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, because a plain char from 0x80 up may be negative and would index before the
    // table. 0xE3 gives indexes 14 and 3, so "e3".
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Copies the bytes as they lie in memory, so the result is little-endian on a little-endian
// machine. le64 and leDouble rely on the same.
std::string le32(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

std::string le64(int64_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

std::string leDouble(double value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

std::string kovaHeader(int32_t version)
{
    return "KOVA" + le32(version);
}

std::string blockRecord(const std::string& name, double start, double end, int64_t bytes, int32_t frames)
{
    // Names are cut or zero-padded to 32 bytes, which fixes the record at 32 + 8 + 8 + 8 + 4 = 60
    // bytes. A name of 32 characters or more has no closing zero.
    std::string record = name.substr(0, 32);
    record.resize(32, '\0');
    return record + leDouble(start) + leDouble(end) + le64(bytes) + le32(frames);
}

std::string frameImage(uint16_t type, uint16_t flags, double stamp, const std::string& payload)
{
    std::string image(12, '\0');
    std::memcpy(image.data(), &type, 2);
    std::memcpy(image.data() + 2, &flags, 2);
    std::memcpy(image.data() + 4, &stamp, 8);
    return image + payload;
}

void writeStreamFiles(const std::string& blockPath, const std::string& stream, int32_t version,
                      const std::vector<TestFrame>& frames)
{
    std::string data = version > 0 ? kovaHeader(version) : std::string();
    std::string index = version > 0 ? kovaHeader(version) : std::string();
    // Version 0 leaves just the index without a header. The data file still gets one, so the first
    // frame starts at offset 8 in both cases.
    if (data.empty()) {
        data = kovaHeader(1);
    }
    for (const TestFrame& frame : frames) {
        // The offset is taken before the frame is appended and so points at the frame's own time
        // field. With a 5-byte payload the first frame sits at 8 and the second at 8 + 8 + 4 + 5 =
        // 25.
        index += leDouble(frame.time) + le64(static_cast<int64_t>(data.size())) +
                 le32(static_cast<int32_t>(frame.payload.size()));
        data += leDouble(frame.time) + le32(static_cast<int32_t>(frame.payload.size())) + frame.payload;
    }
    std::filesystem::create_directories(std::filesystem::path(blockPath).parent_path());
    writeBytes(blockPath + "." + stream + ".data", data);
    writeBytes(blockPath + "." + stream + ".index", index);
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    vexor::test::writeFile(path, bytes);
}

std::string readBytes(const std::string& path)
{
    return vexor::test::readFile(path);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::pair<std::string, std::string>> treeContents(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.emplace_back(std::filesystem::relative(entry.path(), folder).string(),
                               readBytes(entry.path().string()));
        }
    }
    // Directory iteration has no defined order; sorting lets two trees be compared directly.
    std::sort(files.begin(), files.end());
    return files;
}

ScopedKeyFile::ScopedKeyFile(const std::string& folder, bool withSite) : path_(folder + "/storage-test.keys")
{
    // The fixed seed yields the same key bytes on each run. The local set is drawn first, so it is
    // the same with or without a site set.
    std::mt19937 random(29);
    auto bytes = [&random](size_t n) {
        std::string out(n, '\0');
        for (char& c : out) {
            c = static_cast<char>(random());
        }
        return out;
    };
    crypto::KeyFileContent content;
    crypto::Secrets local;
    local.block = bytes(48);
    local.key = bytes(32);
    local.iv = bytes(16);
    local.aad = bytes(128);
    content.local = local;
    if (withSite) {
        crypto::Secrets site;
        site.block = bytes(48);
        site.key = bytes(32);
        site.iv = bytes(16);
        site.aad = bytes(128);
        content.site = site;
    }
    writeBytes(path_, crypto::keyFileText(content));
    chmod(path_.c_str(), 0600);
    crypto::setKeyFilePath(path_);
}

ScopedKeyFile::~ScopedKeyFile()
{
    crypto::setKeyFilePath("");
}

}  // namespace vexor::test::storage
