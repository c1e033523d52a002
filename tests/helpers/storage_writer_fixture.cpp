#include "tests/helpers/storage_writer_fixture.h"

#include "common/media/frames/video_data_stream.h"
#include "common/media/storage/device_data_storage.h"
#include "common/media/storage/storage_block_list.h"
#include "common/media/storage/storage_block_reader.h"
#include "common/media/storage/storage_index_file.h"
#include "common/system/logger/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace vexor::test::storage_writer {

namespace {

// 2023-01-15 12:30:45.678
constexpr double kBase = 44941.0 + (12 * 3600 + 30 * 60 + 45.678) / 86400.0;
constexpr double kFrameDays = 0.040 / 86400.0;

std::string fixturePattern(uint64_t seed, size_t size)
{
    std::string bytes(size, '\0');
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

std::string fixtureImage(uint16_t type, uint16_t flags, double stamp, const std::string& payload)
{
    std::string image(12, '\0');
    std::memcpy(image.data(), &type, 2);
    std::memcpy(image.data() + 2, &flags, 2);
    std::memcpy(image.data() + 4, &stamp, 8);
    return image + payload;
}

int64_t fixtureIndexOf(double time, double offset)
{
    const double k = (time - kBase - offset) / kFrameDays;
    const double rounded = std::nearbyint(k);
    if (rounded < 0 || std::fabs(k - rounded) > 1e-3 || time != kBase + offset + rounded * kFrameDays) {
        return -1;
    }
    return static_cast<int64_t>(rounded);
}

// Keeps the lines the storage logs while the check runs.
class FixtureLogSink : public vms_common::logger::ILogSink {
public:
    void debug(const std::string& t) override { add(t); }
    void writeDebugChannel(const std::string&, const std::string& t) override { add(t); }
    void normalDebug(const std::string& t) override { add(t); }
    void info(const std::string& t) override { add(t); }
    void warning(const std::string& t) override { add(t); }
    void error(const std::string& t) override { add(t); }
    void critical(const std::string& t) override { add(t); }
    void user(const std::string& t) override { add(t); }
    void flush() override {}
    bool contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    void add(const std::string& t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(t);
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

std::string fixtureReadAt(int fd, int64_t offset, size_t size)
{
    std::string bytes(size, '\0');
    const ssize_t got = pread(fd, bytes.data(), size, offset);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

// Checks one stream's files of a block; adds what is wrong.
void fixtureCheckStream(const std::string& blockPath, const std::string& stream, bool required,
                        std::vector<std::string>& problems, int64_t& frames)
{
    const std::string indexPath = blockPath + "." + stream + ".index";
    const std::string dataPath = blockPath + "." + stream + ".data";
    struct stat st {};
    const bool haveIndex = stat(indexPath.c_str(), &st) == 0;
    const bool haveData = stat(dataPath.c_str(), &st) == 0;
    if (haveIndex && !haveData && !required) {
        // A process killed between creating the stream's index and its data file: an index without
        // entries is an empty stream.
        vms_common::kova_storage::DeviceDataIndexFile index;
        const int32_t count = index.open(indexPath);
        if (count != 0) {
            problems.push_back(blockPath + ": " + stream + " index of " + std::to_string(count) +
                               " entries without its data file");
        }
        return;
    }
    if (!haveIndex || !haveData) {
        if (required || haveIndex != haveData) {
            problems.push_back(blockPath + ": " + stream + " files missing");
        }
        return;
    }
    const int64_t dataSize = st.st_size;
    vms_common::kova_storage::DeviceDataIndexFile index;
    const int32_t count = index.open(indexPath);
    const int fd = open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    for (int32_t i = 0; i < count; ++i) {
        const double time = index.time(i);
        const int64_t offset = index.offset(i);
        const int32_t size = index.size(i);
        const std::string where = blockPath + "." + stream + " entry " + std::to_string(i);
        if (offset < 8 || size < 0 || offset + 12 + size > dataSize) {
            problems.push_back(where + " points outside the data file");
            continue;
        }
        const std::string record = fixtureReadAt(fd, offset, 12 + static_cast<size_t>(size));
        double recordTime = 0.0;
        int32_t recordSize = 0;
        std::memcpy(&recordTime, record.data(), 8);
        std::memcpy(&recordSize, record.data() + 8, 4);
        if (recordTime != time || recordSize != size) {
            problems.push_back(where + " does not match its record");
            continue;
        }
        const bool video = stream == "Video";
        const int64_t k = video ? videoIndexOf(time) : audioIndexOf(time);
        if (k < 0) {
            problems.push_back(where + " has a time that was never written");
            continue;
        }
        std::string expected = video ? videoFrame(k) : audioFrame(k);
        std::string payload = record.substr(12);
        if (video && i == 0 && payload.size() >= 12 && expected.size() >= 12) {
            // The link of the block before may have set the first frame's stamp.
            std::memcpy(payload.data() + 4, expected.data() + 4, 8);
        }
        if (payload != expected) {
            problems.push_back(where + " differs from the frame written");
        }
        if (video) {
            ++frames;
        }
    }
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace

double videoTime(int64_t k)
{
    return kBase + static_cast<double>(k) * kFrameDays;
}

double audioTime(int64_t k)
{
    return kBase + 0.5 * kFrameDays + static_cast<double>(k) * kFrameDays;
}

bool isKeyFrame(int64_t k)
{
    return k % 10 == 0;
}

int64_t videoIndexOf(double time)
{
    return fixtureIndexOf(time, 0.0);
}

int64_t audioIndexOf(double time)
{
    return fixtureIndexOf(time, 0.5 * kFrameDays);
}

std::string videoFrame(int64_t k)
{
    const size_t size = 300 + static_cast<size_t>((k * 7919) % 3000);
    return fixtureImage(5, isKeyFrame(k) ? 0x0008 : 0, videoTime(k), fixturePattern(static_cast<uint64_t>(k), size));
}

std::string audioFrame(int64_t k)
{
    return fixtureImage(27, 0, audioTime(k), fixturePattern(static_cast<uint64_t>(k) + 0x5A5A5A5A, 160));
}

uint64_t videoFlags(int64_t k)
{
    return (uint64_t{2} << 32) | (isKeyFrame(k) ? 1u : 0u);
}

std::vector<std::string> checkStore(const std::string& directory, int64_t* videoFrames)
{
    using namespace vms_common::kova_storage;
    std::vector<std::string> problems;
    auto sink = std::make_shared<FixtureLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    {
        DeviceDataStorage storage;
        storage.setName("check", false);
        storage.addDirectory(directory);
        storage.scanDirectories(false);
        if (sink->contains("doing legacy scan")) {
            problems.push_back("blocks.index did not load");
        }
        int64_t frames = 0;
        DeviceDataBlockList& list = storage.blockList();
        for (int i = 0; i < list.blockCount(); ++i) {
            const std::string path = list.block(i)->path;
            fixtureCheckStream(path, "Video", true, problems, frames);
            fixtureCheckStream(path, "Audio", false, problems, frames);
        }
        // Every video frame through the storage, by stepping from one frame to the next.
        DeviceDataReaderCache cache;
        DeviceDataFrameInfo info;
        vms_common::graphics::TVideoDataStream frame;
        int64_t read = 0;
        int64_t previous = -1;
        double t = 0.0;
        while (storage.getDataAfterDateTime(cache, "Video", t, info, frame, 0.0, true) == 0) {
            const int64_t k = videoIndexOf(info.current.value());
            if (k <= previous) {
                problems.push_back("frame " + std::to_string(k) + " read out of order");
                break;
            }
            std::string image(frame.rawData(), frame.rawSize());
            const std::string expected = videoFrame(k);
            if (image.size() == expected.size() && image.size() >= 12) {
                std::memcpy(image.data() + 4, expected.data() + 4, 8);
            }
            if (image != expected) {
                problems.push_back("frame " + std::to_string(k) + " read back differs");
            }
            previous = k;
            ++read;
            t = info.current.value();
        }
        if (read != frames) {
            problems.push_back("read " + std::to_string(read) + " frames by time, the files hold " +
                               std::to_string(frames));
        }
        if (videoFrames) {
            *videoFrames = frames;
        }
    }
    vms_common::logger::Logger::instance().removeSink(sink);
    return problems;
}

}  // namespace vexor::test::storage_writer
