// The demonstration site's cameras and the file that keeps their pictures between the site's starts: what
// a start reads from it is what a start without it makes, and a file that is not whole, not of this site or
// changed in any byte is made again rather than read.
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_picture_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using vexor::demo::DemoCameras;
using vexor::demo::DemoDome;
using vexor::demo::DemoDomeView;
using vexor::demo::demoReadPictureCache;
using vexor::demo::demoWritePictureCache;

const std::vector<std::string> kCachePictures{std::string("\xFF\xD8 first\0picture", 16), std::string(),
                                              std::string(70000, '\xA5'), "last"};

TEST(DemoPictureCache, GivesBackWhatWasWrittenUnderItsKeyOnly)
{
    vexor::test::TempDir folder;
    const std::string path = folder.file("pictures");
    EXPECT_FALSE(demoReadPictureCache(path, "key").has_value()) << "no file yet";
    ASSERT_TRUE(demoWritePictureCache(path, "key", kCachePictures));
    const std::optional<std::vector<std::string>> read = demoReadPictureCache(path, "key");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, kCachePictures);
    for (const char* other : {"", "ke", "key ", "kez"}) {
        EXPECT_FALSE(demoReadPictureCache(path, other).has_value()) << "key \"" << other << "\"";
    }
    // Written again, the file holds the new pictures and nothing of the writes is left beside it.
    ASSERT_TRUE(demoWritePictureCache(path, "key", {"one"}));
    EXPECT_EQ(demoReadPictureCache(path, "key"), std::vector<std::string>{"one"});
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(DemoPictureCache, ADamagedFileIsNotRead)
{
    vexor::test::TempDir folder;
    const std::string path = folder.file("pictures");
    ASSERT_TRUE(demoWritePictureCache(path, "key", kCachePictures));
    const std::string whole = vexor::test::readFile(path);
    ASSERT_GT(whole.size(), 70000u);
    const auto flipped = [&whole](size_t at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
        return bytes;
    };
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const std::vector<Damage> damages{
        {"empty", std::string()},
        {"the magic alone", whole.substr(0, 8)},
        {"cut in the key", whole.substr(0, 13)},
        {"cut in a picture", whole.substr(0, whole.size() / 2)},
        {"without its checksum", whole.substr(0, whole.size() - 8)},
        {"one byte short", whole.substr(0, whole.size() - 1)},
        {"a byte more", whole + '\0'},
        {"a byte of the magic", flipped(0)},
        {"a byte of the key's length", flipped(8)},
        {"a byte of the key", flipped(13)},
        {"a byte of the count", flipped(15)},
        {"a byte of a length", flipped(19)},
        {"a byte of the first picture", flipped(24)},
        {"a byte in the middle", flipped(whole.size() / 2)},
        {"a byte of the last picture", flipped(whole.size() - 9)},
        {"a byte of the checksum", flipped(whole.size() - 1)},
    };
    for (const Damage& damage : damages) {
        vexor::test::writeFile(path, damage.bytes);
        EXPECT_FALSE(demoReadPictureCache(path, "key").has_value()) << damage.name;
    }
    // A folder in the file's place is no file either.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(demoReadPictureCache(path, "key").has_value());
    EXPECT_FALSE(demoWritePictureCache(path, "key", kCachePictures)) << "a folder is not replaced";
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// What a site's cameras show and write: the clips tests compare with, and pictures of each camera at a few
// picture numbers (camera 1's box moving and still, the dome at home).
struct DemoCamerasMade {
    std::vector<std::string> clips;
    std::vector<std::string> pictures;
    bool fromCache = false;
};

std::optional<DemoCamerasMade> demoCamerasMake(const std::string& cacheFile, std::string* error)
{
    vexor::test::TempDir folder;
    DemoCameras cameras;
    if (!cameras.make(folder.path(), error, cacheFile)) {
        return std::nullopt;
    }
    DemoCamerasMade made;
    made.fromCache = cameras.madeFromCache();
    for (int camera = 1; camera <= 4; ++camera) {
        made.clips.push_back(vexor::test::readFile(folder.file("camera-" + std::to_string(camera) + ".mjpeg")));
        for (const int64_t frame : {int64_t{0}, int64_t{1234567891}, int64_t{1234567891 + 120}}) {
            made.pictures.push_back(cameras.picture(camera, frame));
        }
    }
    return made;
}

// The key the cache was written under: its bytes after the magic and their length.
std::string demoCacheKey(const std::string& path)
{
    const std::string bytes = vexor::test::readFile(path);
    if (bytes.size() < 12) {
        return std::string();
    }
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[8 + static_cast<size_t>(i)])) << (8 * i);
    }
    return bytes.size() >= 12 + length ? bytes.substr(12, length) : std::string();
}

TEST(DemoCamerasCache, AStartReadsWhatTheFirstMadeAndMakesItAgainWhenTheFileIsNotWhole)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir kept;
    const std::string cache = kept.file("VexorDemoSite.pictures");
    std::string error;
    const std::optional<DemoCamerasMade> first = demoCamerasMake(cache, &error);
    ASSERT_TRUE(first.has_value()) << error;
    EXPECT_FALSE(first->fromCache);
    for (const std::string& clip : first->clips) {
        EXPECT_GT(clip.size(), 10000u);
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(cache));
    const std::string key = demoCacheKey(cache);
    EXPECT_NE(key.find("ffmpeg " + ffmpeg), std::string::npos) << key;

    const std::optional<DemoCamerasMade> second = demoCamerasMake(cache, &error);
    ASSERT_TRUE(second.has_value()) << error;
    EXPECT_TRUE(second->fromCache);
    EXPECT_EQ(second->clips, first->clips);
    EXPECT_EQ(second->pictures, first->pictures);

    // A whole file of this key whose first picture is of another size (the dome's scene at home, 368 rows):
    // made again, the same, and the file written anew for the next start.
    const std::optional<std::vector<std::string>> written = demoReadPictureCache(cache, key);
    ASSERT_TRUE(written.has_value());
    std::vector<std::string> otherSize = *written;
    otherSize.front() = otherSize[otherSize.size() - 4];
    ASSERT_TRUE(demoWritePictureCache(cache, key, otherSize));
    const std::optional<DemoCamerasMade> again = demoCamerasMake(cache, &error);
    ASSERT_TRUE(again.has_value()) << error;
    EXPECT_FALSE(again->fromCache);
    EXPECT_EQ(again->clips, first->clips);
    EXPECT_EQ(again->pictures, first->pictures);
    EXPECT_EQ(demoReadPictureCache(cache, key), written);
}

// The dome as a client steers it: each command record at a picture number of the past, the view read half a
// second later.
class DemoDomeSteering {
public:
    // Over the site's own scene.
    DemoDomeSteering() : dome_(DemoDome::sceneBlocks()) {}

    // Code 1 (a move with the kept pan, tilt and zoom values; zoom 4 none) for half a second, then a stop.
    DemoDomeView move(int32_t pan, int32_t tilt)
    {
        send(1, pan, tilt, 4);
        frame_ += vexor::demo::kDemoClockFramesPerSecond / 2;
        send(26, 0, 0, 0);
        return dome_.viewAt(frame_);
    }
    // Zooms in one step (the first one comes at once) and stops zooming.
    DemoDomeView zoomIn()
    {
        send(4, 0, 0, 0);
        send(5, 0, 0, 0);
        frame_ += 1;
        return dome_.viewAt(frame_);
    }
    DemoDome& dome() { return dome_; }

private:
    void send(int32_t code, int32_t pan, int32_t tilt, int32_t zoom)
    {
        std::string record(44, '\0');
        const int32_t values[] = {1, code, pan, tilt, zoom};
        std::memcpy(record.data(), values, sizeof(values));
        ASSERT_TRUE(dome_.command(record, frame_));
    }

    DemoDome dome_;
    // Far enough back that every view asked for lies in the past.
    int64_t frame_ = vexor::demo::demoFrameNow() - 1000;
};

// A dome pans and tilts at every zoom: from the home view, where the dome stands at start, and at each of the
// three closer sizes, a pan to the right moves the view's window right over the scene and a pan to the left
// back, a tilt downwards (positive) moves it down and one upwards back up.
TEST(DemoDome, PansAndTiltsEveryWayAtEveryZoomFromTheHomeView)
{
    DemoDomeSteering steering;
    DemoDomeView view = steering.dome().viewAt(vexor::demo::demoFrameNow() - 1000);
    EXPECT_EQ(view, steering.dome().homeView());
    EXPECT_EQ(view.level, 0);
    for (int level = 0; level < vexor::demo::kDemoDomeLevels; ++level) {
        SCOPED_TRACE(level);
        if (level > 0) {
            view = steering.zoomIn();
            ASSERT_EQ(view.level, level);
        }
        // Speed 20 is 120 pixels a second: half a second moves the window some four blocks.
        const DemoDomeView right = steering.move(20, 0);
        EXPECT_GT(right.column, view.column);
        EXPECT_EQ(right.row, view.row);
        const DemoDomeView left = steering.move(-20, 0);
        EXPECT_LT(left.column, right.column);
        // Tilt downwards is positive, as the pad's lower part and the keyboards send it.
        const DemoDomeView down = steering.move(0, 20);
        EXPECT_GT(down.row, left.row);
        EXPECT_EQ(down.column, left.column);
        const DemoDomeView up = steering.move(0, -20);
        EXPECT_LT(up.row, down.row);
        view = up;
    }
}

}  // namespace
