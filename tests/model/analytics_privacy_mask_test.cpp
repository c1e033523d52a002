// Privacy-mask settings: the "blur/settings.xml" file (default file, reading rules, round trip) and the
// fail-closed handling of settings that cannot be read, through the camera record too.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <utility>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/privacy_mask_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

namespace {

using namespace vms_common::kova_core;
using Points = vms_common::kova_core::VcaPoints;

const char* const kDefaultFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<PrivacyMask>\n"
                                 "\t<enabled>false</enabled>\n"
                                 "\t<privacymasktype>server</privacymasktype>\n"
                                 "\t<howToBlur>color</howToBlur>\n"
                                 "\t<blurRadius>0</blurRadius>\n"
                                 "\t<normalizedScreenSize>\n"
                                 "\t\t<normalizedScreenWidth>10000</normalizedScreenWidth>\n"
                                 "\t\t<normalizedScreenHeight>10000</normalizedScreenHeight>\n"
                                 "\t</normalizedScreenSize>\n"
                                 "\t<PrivacyMaskRegionList size=\"64\" />\n"
                                 "</PrivacyMask>\n";

std::string regionsFixture()
{
    return vexor::test::readFile(vexor::test::dataDir() + "/model/analytics/privacy_mask_regions.xml");
}

class PrivacyMaskFolder : public ::testing::Test {
protected:
    std::string folder() const { return temp.path() + "/001.Device/"; }
    std::string file() const { return folder() + "blur/settings.xml"; }
    void writeSettingsFile(const std::string& text) const
    {
        std::filesystem::create_directories(folder() + "blur");
        vexor::test::writeFile(file(), text);
    }
    vexor::test::TempDir temp;
};

TEST_F(PrivacyMaskFolder, DefaultFileHasTheFixedTextsAndTheCurrentNumbers)
{
    std::filesystem::create_directories(folder());
    PrivacyMaskSettings fresh;
    ASSERT_TRUE(fresh.writeDefaultFile(folder() + "default.xml"));
    EXPECT_EQ(vexor::test::readFile(folder() + "default.xml"), kDefaultFile);

    PrivacyMaskSettings changed;
    changed.enabled = true;
    changed.howToBlur = "haze";
    changed.blurRadius = 7;
    changed.normalizedScreenWidth = 720;
    changed.regionListSize = 3;
    ASSERT_TRUE(changed.writeDefaultFile(folder() + "changed.xml"));
    std::string expected = kDefaultFile;
    expected.replace(expected.find("<blurRadius>0"), 13, "<blurRadius>7");
    expected.replace(expected.find(">10000<"), 7, ">720<");
    expected.replace(expected.find("size=\"64\""), 9, "size=\"3\"");
    EXPECT_EQ(vexor::test::readFile(folder() + "changed.xml"), expected);

    vexor::test::ScopedLogCapture capture;
    EXPECT_FALSE(fresh.writeDefaultFile(temp.path() + "/no/such/folder/settings.xml"));
    EXPECT_TRUE(capture->contains("info", "Unable to save configuration file"));
}

TEST_F(PrivacyMaskFolder, ReadsRegionsByTheFileRules)
{
    writeSettingsFile(regionsFixture());
    PrivacyMaskSettings mask;
    std::string text;
    mask.load(folder(), text);
    EXPECT_FALSE(mask.failed);
    EXPECT_TRUE(mask.enabled);
    EXPECT_EQ(mask.privacyMaskType, "camera");
    EXPECT_EQ(mask.howToBlur, "pixel");
    EXPECT_EQ(mask.blurRadius, 12);
    EXPECT_EQ(mask.normalizedScreenWidth, 8000);
    EXPECT_EQ(mask.normalizedScreenHeight, 5000);
    EXPECT_EQ(mask.regionListSize, 64);
    // The region without coordinates is dropped; the separator ends the list.
    ASSERT_EQ(mask.regions.size(), 3u);
    const VcaShapeRecord& door = mask.regions[0];
    EXPECT_EQ(door.name, "Door");
    EXPECT_EQ(door.maskType, "polygon");
    EXPECT_EQ(door.id, 3);
    EXPECT_EQ(door.zoomLimit, "2");
    EXPECT_EQ(door.color, "#ff8000");
    EXPECT_TRUE(door.enabled);
    EXPECT_EQ(door.points, (Points{{100, 200}, {-5, 9999}, {0, 0}}));
    EXPECT_EQ(mask.regions[1].name, "Window");
    EXPECT_EQ(mask.regions[1].zoomLimit, "-2");
    EXPECT_TRUE(mask.regions[1].points.empty());
    EXPECT_FALSE(mask.regions[1].enabled);  // no "enabled" element
    EXPECT_EQ(mask.regions[1].color, "");  // no "color" element
    EXPECT_EQ(mask.regions[2].zoomLimit, "0");
    EXPECT_FALSE(mask.regions[2].enabled);
    EXPECT_NE(text.find("<privacymaskName>Door</privacymaskName>"), std::string::npos);
}

TEST_F(PrivacyMaskFolder, MissingElementsFollowTheirOwnRules)
{
    PrivacyMaskSettings mask;
    mask.setXml("", "<PrivacyMask><enabled>1</enabled><blurRadius>4x</blurRadius></PrivacyMask>");
    EXPECT_FALSE(mask.failed);
    EXPECT_TRUE(mask.enabled);
    EXPECT_EQ(mask.howToBlur, "");  // not restored to "color"
    EXPECT_EQ(mask.privacyMaskType, "");
    EXPECT_EQ(mask.blurRadius, 4);
    EXPECT_EQ(mask.normalizedScreenWidth, 10000);  // no screen size: kept
    EXPECT_EQ(mask.regionListSize, 64);  // no region list: kept
    // An empty folder text changes the settings in memory only.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PrivacyMaskFolder, SettingsRoundTripThroughTheFile)
{
    std::filesystem::create_directories(folder() + "blur");
    PrivacyMaskSettings sent;
    sent.setXml(folder(), regionsFixture());
    ASSERT_TRUE(std::filesystem::exists(file()));

    PrivacyMaskSettings loaded;
    std::string text;
    loaded.load(folder(), text);
    EXPECT_EQ(loaded, sent);
    EXPECT_EQ(loaded.regions.size(), 3u);

    // The loaded text, given back, yields the same settings again.
    PrivacyMaskSettings again;
    again.setXml("", text);
    EXPECT_EQ(again, loaded);
}

TEST_F(PrivacyMaskFolder, UnreadableSettingsFailClosed)
{
    struct Case {
        const char* name;
        const char* content;  // null: no file
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"malformed XML", "<PrivacyMask><enabled>false</enabled><PrivacyMaskRegionList>"},
        {"another root", "<?xml version=\"1.0\"?><Settings><enabled>false</enabled></Settings>"},
        {"empty file", ""},
        {"not XML", "\x01\x02garbage"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder());
        if (c.content) {
            writeSettingsFile(c.content);
        }
        vexor::test::ScopedLogCapture capture;
        PrivacyMaskSettings mask;
        std::string text = "old";
        mask.load(folder(), text);
        EXPECT_TRUE(mask.failed) << c.name;
        EXPECT_TRUE(mask.isMasked()) << c.name;
        EXPECT_TRUE(text.empty()) << c.name;
        EXPECT_TRUE(capture->contains("error", "pictures that need a mask are masked whole")) << c.name;
        EXPECT_TRUE(std::filesystem::is_directory(folder() + "blur")) << c.name;
    }
}

// An export leaves no mask file for a camera whose masks it does not know: in the bundle that is normal, so
// it is information, not an error, and it says what is done; the record still fails closed.
TEST_F(PrivacyMaskFolder, AMissingFileOfABundleIsInformationAndSaysWhatIsDone)
{
    std::filesystem::remove_all(folder());
    vexor::test::ScopedLogCapture capture;
    PrivacyMaskSettings mask;
    std::string text = "old";
    mask.loadExisting(folder(), text);
    EXPECT_TRUE(mask.failed);
    EXPECT_TRUE(mask.isMasked());
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(capture->contains("info", "are missing; pictures that need a mask are masked whole"));
    EXPECT_FALSE(capture->contains("error", "Privacy-mask"));
    EXPECT_FALSE(std::filesystem::exists(folder())) << "nothing made in the bundle";
}

// A received export folder can put anything where the mask file belongs: a named pipe must not hold the
// reader (the UI thread) in open(), a huge sparse file must not be read into memory, and a link is not
// followed. Each fails closed at once; a plain file beside them still reads.
TEST_F(PrivacyMaskFolder, APipeAHugeFileOrALinkInPlaceOfTheFileFailClosedAtOnce)
{
    struct HostileCase {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const std::string elsewhere = temp.path() + "/real.xml";
    vexor::test::writeFile(elsewhere, kDefaultFile);
    const HostileCase cases[] = {
        {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a named pipe",
         [this](const std::string& path) {
             const std::string pipe = temp.path() + "/pipe";
             std::filesystem::remove(pipe);
             ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
             std::filesystem::create_symlink(pipe, path);
         }},
        {"2 GiB sparse file",
         [](const std::string& path) {
             vexor::test::writeFile(path, "");
             std::filesystem::resize_file(path, uintmax_t(2) << 30);
         }},
        {"link to a good file", [&](const std::string& path) { std::filesystem::create_symlink(elsewhere, path); }},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder() + "blur");
        c.make(file());
        vexor::test::ScopedLogCapture capture;
        auto reading = std::async(std::launch::async, [this] {
            PrivacyMaskSettings mask;
            std::string text = "old";
            mask.loadExisting(folder(), text);
            return std::make_pair(mask.failed, text);
        });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let a reader that waits in open() go before the test fails.
            const int writer = ::open(file().c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
            ADD_FAILURE() << "the reader still waits on the file";
        }
        const auto [failed, text] = reading.get();
        EXPECT_TRUE(failed);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(capture->contains("error", "pictures that need a mask are masked whole"));
    }
    std::filesystem::remove_all(folder());
    writeSettingsFile(kDefaultFile);
    PrivacyMaskSettings plain;
    std::string text;
    plain.loadExisting(folder(), text);
    EXPECT_FALSE(plain.failed);
    EXPECT_FALSE(text.empty());
}

// Regions are never cut from a mask (a region left out would show what it hides): a list beyond any camera's,
// or a region of more points than any shape has, is refused whole and pictures that need a mask are masked whole.
TEST_F(PrivacyMaskFolder, AMaskOfMoreRegionsOrPointsThanAnyCameraKeepsFailsClosed)
{
    const auto mask = [](int regions, int points) {
        std::string text = "<PrivacyMask><enabled>true</enabled><PrivacyMaskRegionList size=\"64\">";
        for (int r = 0; r < regions; ++r) {
            text += "<PrivacyMaskRegion><id>" + std::to_string(r + 1) + "</id><RegionCoordinatesList>";
            for (int p = 0; p < points; ++p) {
                text += "<RegionCoordinates><positionX>" + std::to_string(p) +
                        "</positionX><positionY>1</positionY>"
                        "</RegionCoordinates>";
            }
            text += "</RegionCoordinatesList></PrivacyMaskRegion>";
        }
        return text + "</PrivacyMaskRegionList></PrivacyMask>";
    };
    struct Case {
        int regions;
        int points;
        bool failed;
    };
    for (const Case c : {Case{64, 4, false}, Case{100000, 3, true}, Case{1, 200000, true}}) {
        SCOPED_TRACE(std::to_string(c.regions) + " regions of " + std::to_string(c.points) + " points");
        vexor::test::ScopedLogCapture capture;
        PrivacyMaskSettings settings;
        settings.setXml("", mask(c.regions, c.points));
        EXPECT_EQ(settings.failed, c.failed);
        EXPECT_TRUE(settings.isMasked());
        EXPECT_EQ(settings.regions.empty(), c.failed);
    }
}

TEST_F(PrivacyMaskFolder, MalformedServerTextIsNotStoredAndFailsClosed)
{
    std::filesystem::create_directories(folder() + "blur");
    PrivacyMaskSettings mask;
    mask.setXml(folder(), regionsFixture());
    const std::string stored = vexor::test::readFile(file());
    const PrivacyMaskSettings before = mask;

    vexor::test::ScopedLogCapture capture;
    mask.setXml(folder(), "<PrivacyMask><enabled>false</enabled>");
    EXPECT_TRUE(mask.failed);
    EXPECT_TRUE(mask.isMasked());
    EXPECT_EQ(mask.regions, before.regions);
    EXPECT_EQ(vexor::test::readFile(file()), stored);
    EXPECT_TRUE(capture->contains("error", "cannot be read"));

    // Good settings clear the failure.
    mask.setXml(folder(), kDefaultFile);
    EXPECT_FALSE(mask.failed);
    EXPECT_FALSE(mask.isMasked());
}

// The document an export carries is the settings as pugixml writes them out, the same whether the camera
// stored them in a folder or only took them from its server (and kept the received text until asked).
TEST_F(PrivacyMaskFolder, DocumentIsTheTakenSettingsWrittenOut)
{
    const std::string received = "<?xml version='1.0'?>\n<PrivacyMask>  <enabled>true</enabled>\n"
                                 "<howToBlur>pixel</howToBlur><blurRadius>7</blurRadius>"
                                 "<PrivacyMaskRegionList size='2'/>  </PrivacyMask>";
    std::filesystem::create_directories(folder() + "blur");
    TDeviceSettings stored;
    stored.deviceFolder = folder();
    stored.savePrivacyMask(received);
    const std::string written = vexor::test::readFile(file());
    ASSERT_FALSE(written.empty());
    ASSERT_NE(written, received);
    EXPECT_EQ(stored.privacyMaskDocument(), written);

    TDeviceSettings taken;
    EXPECT_EQ(taken.privacyMaskDocument(), "");
    taken.savePrivacyMask(received);
    EXPECT_EQ(taken.privacyMaskDocument(), written);
    EXPECT_EQ(taken.blurRadius(), 7);
    EXPECT_EQ(TDeviceSettings(taken).privacyMaskDocument(), written);

    // Settings that do not parse leave no document; the next good ones give theirs.
    vexor::test::ScopedLogCapture capture;
    taken.savePrivacyMask("<PrivacyMask><enabled>false</enabled>");
    EXPECT_EQ(taken.privacyMaskDocument(), "");
    taken.savePrivacyMask(kDefaultFile);
    stored.savePrivacyMask(kDefaultFile);
    EXPECT_EQ(taken.privacyMaskDocument(), vexor::test::readFile(file()));
    EXPECT_EQ(stored.privacyMaskDocument(), vexor::test::readFile(file()));
}

TEST_F(PrivacyMaskFolder, CameraRecordReportsAFailedMaskAsEnabled)
{
    TDeviceSettings camera;
    camera.deviceFolder = folder();
    EXPECT_FALSE(camera.isPrivacyMaskEnabled());
    std::string text;
    camera.loadPrivacyMask(text);
    EXPECT_TRUE(camera.isPrivacyMaskFailed());
    EXPECT_TRUE(camera.isPrivacyMaskEnabled());

    camera.savePrivacyMask(regionsFixture());
    EXPECT_FALSE(camera.isPrivacyMaskFailed());
    EXPECT_TRUE(camera.isPrivacyMaskEnabled());
    EXPECT_EQ(camera.howToBlur(), "pixel");
    EXPECT_EQ(camera.privacyMaskRegions().size(), 3u);

    TDeviceSettings copy(camera);
    EXPECT_EQ(copy.privacyMaskRegions(), camera.privacyMaskRegions());
    EXPECT_EQ(copy.normalizedScreenWidth(), 8000);

    camera.savePrivacyMask(kDefaultFile);
    EXPECT_FALSE(camera.isPrivacyMaskEnabled());
    TDeviceSettings reloaded;
    reloaded.deviceFolder = folder();
    reloaded.loadPrivacyMask(text);
    EXPECT_FALSE(reloaded.isPrivacyMaskEnabled());
    // The loaded document keeps no declaration node: pugixml's default one leads the text.
    std::string expected = kDefaultFile;
    expected.replace(0, expected.find('\n'), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(text, expected);
}

TEST(DeviceImages, CopyTakesDeepCopiesOfTheStoredImages)
{
    TDeviceSettings source;
    auto* image = new TDatabaseImage;
    image->id = 4;
    image->name = "Gate";
    image->setJpegData("\xff\xd8\xff", 3);
    image->decoded = true;
    source.images->Add(image);

    TDeviceSettings target;
    target.images->Add(new TDatabaseImage);
    target.images->Add(new TDatabaseImage);
    target.copyFrom(source);
    ASSERT_EQ(target.images->Count(), 1);
    const TDatabaseImage* copy = (*target.images)[0];
    EXPECT_NE(copy, image);
    EXPECT_EQ(copy->id, 4);
    EXPECT_EQ(copy->name, "Gate");
    EXPECT_EQ(copy->jpegData().size(), 3u);
    EXPECT_FALSE(copy->decoded);
}

}  // namespace
