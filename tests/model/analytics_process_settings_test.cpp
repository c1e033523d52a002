// Analytics process settings: the 72-parameter catalogue against a hand-typed golden text, the camera-type
// frame rates, the text form, the encrypted ini file and copying between settings objects.
#include <gtest/gtest.h>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/analytics/settings/process_settings_message.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

namespace {

using namespace vms_common::kova_core;
using vms_common::param::TKVParam;

std::string textOf(TProcessSettings& settings, const char* name)
{
    return settings.findByName(name)->getText();
}

std::vector<std::string> choicesOf(const TProcessSettings& settings)
{
    return settings.cameraFramerate()->getList()->lines;
}

TEST(ProcessSettings_numbers, NewSetIsTheCatalogueInOrderWithItsDefaults)
{
    TProcessSettings settings;
    ASSERT_EQ(settings.size(), processParameterCount);
    EXPECT_EQ(settings.item(0)->getName(), "SarnelActive");
    EXPECT_EQ(settings.item(71)->getName(), "ThermalPollingType");
    const std::string golden =
        vexor::test::readFile(vexor::test::dataDir() + "/model/analytics/process_settings_defaults.txt");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(settings.toText("", false), golden);
}

TEST(ProcessSettings_numbers, ParametersFollowTheirKinds)
{
    TProcessSettings settings;
    settings.motionSensitivity()->setText("0");
    EXPECT_EQ(settings.motionSensitivity()->getValue(), 1);
    settings.motionSensitivity()->setText("250");
    EXPECT_EQ(settings.motionSensitivity()->getValue(), 100);
    settings.cameraJpegQuality()->setText("Medium");
    settings.cameraJpegQuality()->setText("very HIGH");
    EXPECT_EQ(settings.cameraJpegQuality()->getText(), "Very high");
    settings.cameraJpegQuality()->setText("Ultra");
    EXPECT_EQ(settings.cameraJpegQuality()->getText(), "Very high");
    EXPECT_EQ(textOf(settings, "TempLow"), "-30");
    EXPECT_EQ(textOf(settings, "TempHigh"), "10");
    settings.motionThreshold()->setText("0.001");
    EXPECT_EQ(settings.motionThreshold()->getText(), "0.010000");
    EXPECT_EQ(settings.motionMask()->getText().size(), 2400u);
    EXPECT_EQ(settings.osdTextColor()->getColor(), 0xBBBBBBu);
}

TEST(ProcessSettings, FrameRateChoicesFollowTheCameraType)
{
    TProcessSettings fresh;
    EXPECT_TRUE(choicesOf(fresh).empty());
    fresh.setCameraType(0);
    EXPECT_TRUE(choicesOf(fresh).empty());

    struct Case {
        uint32_t type;
        size_t count;
        const char* first;
        const char* last;
        const char* selected;
    };
    const Case cases[] = {
        {3, 1, "25", "25", "25"},    {1, 9, "1", "25", "25"},   {24, 9, "1", "25", "25"},  {2, 25, "1", "25", "25"},
        {45, 25, "1", "25", "24"},   {10, 30, "1", "30", "25"}, {21, 60, "1", "60", "25"}, {74, 8, "1", "8", "8"},
        {6, 1, "Max", "Max", "Max"}, {18, 9, "1", "30", "25"},  {27, 6, "3", "25", "25"},  {34, 8, "1", "25", "25"},
        {35, 14, "1", "30", "25"},   {38, 11, "1", "25", "25"}, {39, 13, "1", "25", "25"}, {47, 2, "1", "25", "25"},
        {67, 15, "1", "45", "25"},   {70, 5, "8", "35", "35"},  {73, 10, "1", "60", "20"}, {76, 1, "25", "25", "25"},
        {1000, 1, "25", "25", "25"},
    };
    for (const Case& c : cases) {
        TProcessSettings settings;
        settings.setCameraType(c.type);
        const auto choices = choicesOf(settings);
        ASSERT_EQ(choices.size(), c.count) << c.type;
        EXPECT_EQ(choices.front(), c.first) << c.type;
        EXPECT_EQ(choices.back(), c.last) << c.type;
        EXPECT_EQ(settings.cameraFramerate()->getText(), c.selected) << c.type;
    }

    // The frame rate is marked modified only when the new type moves its selection.
    TProcessSettings marked;
    marked.setCameraType(1);
    marked.cameraFramerate()->setModified(false);
    marked.setCameraType(24);  // the same choices and default
    EXPECT_FALSE(marked.cameraFramerate()->isModified());
    marked.setCameraType(3);  // "25" is now the first choice
    EXPECT_TRUE(marked.cameraFramerate()->isModified());

    TProcessSettings panasonic;
    panasonic.setCameraType(73);
    panasonic.cameraFramerate()->setText("7.5");
    EXPECT_EQ(panasonic.cameraFramerate()->getText(), "7.5");
    // A new type resets the frame rate to its default.
    panasonic.setCameraType(74);
    EXPECT_EQ(panasonic.cameraFramerate()->getText(), "8");
    panasonic.cameraFramerate()->setText("7.5");
    EXPECT_EQ(panasonic.cameraFramerate()->getText(), "8");
}

TEST(ProcessSettings_parser, TextLinesFollowTheirRules)
{
    struct Case {
        const char* name;
        const char* text;
        const char* parameter;
        const char* expected;
    };
    const Case cases[] = {
        {"low stays below high", "name=TempLow;value=50\n", "TempLow", "10"},
        {"high stays above low", "name=TempHigh;value=-40\n", "TempHigh", "-30"},
        {"unreadable high counts as 0", "name=TempHigh;value=warm\n", "TempHigh", "0"},
        {"upper-case keys and spaces", "NAME = MotionSensitivity ; VALUE = 40\r\n", "MotionSensitivity", "40"},
        {"name in any case", "name=motionsensitivity;type=2;id=0;flags=0;value=41", "MotionSensitivity", "41"},
        {"later field replaces an earlier one", "value=1;value=42;name=MotionSensitivity", "MotionSensitivity", "42"},
        {"unknown names are skipped", "name=NoSuchThing;value=1\nname=OsdBarOpacity;value=7\n", "OsdBarOpacity", "7"},
        {"clamped by the kind", "name=OsdBarOpacity;value=900\n", "OsdBarOpacity", "100"},
        {"motion storage excludes continuous", "name=StorageMotion;value=-1\n", "StorageContinuous", "0"},
        {"continuous storage excludes motion", "name=StorageContinuous;value=on\n", "StorageMotion", "0"},
        {"continuous off turns motion on", "name=StorageContinuous;value=0\n", "StorageMotion", "-1"},
    };
    for (const Case& c : cases) {
        TProcessSettings settings;
        settings.fromText(c.text);
        EXPECT_EQ(textOf(settings, c.parameter), c.expected) << c.name;
    }
}

TEST(ProcessSettings_parser, AListFieldNeverChangesTheChoices)
{
    TProcessSettings settings;
    settings.setCameraType(73);
    settings.fromText("name=CameraFramerate;type=6;id=0;flags=0;list=100,200;value=30\n");
    EXPECT_EQ(settings.cameraFramerate()->getText(), "30");
    EXPECT_EQ(choicesOf(settings).size(), 10u);
    settings.fromText("name=CameraFramerate;list=100,200;value=100\n");
    EXPECT_EQ(settings.cameraFramerate()->getText(), "30");
}

TEST(ProcessSettings_parser, TextFormRoundTrips)
{
    TProcessSettings source;
    source.setCameraType(21);
    source.fromText("name=CameraFramerate;value=60\nname=PlavikCountries;value=NL,DE\nname=MotionThreshold;value=2.25\n"
                    "name=MotionMask;value=0001\nname=OsdTextColor;value=255\n");
    TProcessSettings target;
    target.setCameraType(21);
    target.fromText(source.toText("", false));
    EXPECT_EQ(target.toText("", false), source.toText("", false));
    EXPECT_EQ(target.cameraFramerate()->getText(), "60");
    EXPECT_EQ(target.motionMask()->getStream()->memory()[1], 1);
}

class ProcessSettingsFile : public ::testing::Test {
protected:
    std::string path() const { return temp.path() + "/005.ProfileSettings.ini"; }
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& keys) const
    {
        kova::TIniFile ini(path(), crypto::settingsIniCipher(), false);
        for (const auto& [key, value] : keys) {
            ini.writeString("Settings", key, value);
        }
        ASSERT_TRUE(ini.writeFile());
    }
    vexor::test::TempDir temp;
};

TEST_F(ProcessSettingsFile, SaveThenLoadReproducesEveryValue)
{
    TProcessSettings source;
    source.setCameraType(73);
    source.setFileName(path());
    source.fromText("name=CameraFramerate;value=7.5\nname=MotionThreshold;value=12.345678\nname=TempLow;value=-5\n"
                    "name=PavroMask;value=01000001\nname=CroppedCameraResolution;value=704x570\n"
                    "name=PlavikCountries;value=NL DE\nname=DeviceActive;value=0\n");
    ASSERT_TRUE(source.Save());
    // The file is encrypted as a whole: no parameter name shows in it.
    EXPECT_EQ(vexor::test::readFile(path()).find("MotionThreshold"), std::string::npos);

    TProcessSettings loaded;
    loaded.setCameraType(73);
    loaded.setFileName(path());
    loaded.Load();
    EXPECT_EQ(loaded.toText("", false), source.toText("", false));
    EXPECT_EQ(loaded.motionThreshold()->getText(), "12.345678");
    for (int32_t i = 0; i < loaded.size(); ++i) {
        EXPECT_FALSE(loaded.item(i)->isModified()) << loaded.item(i)->getName();
    }
}

TEST_F(ProcessSettingsFile, SaveKeepsOtherKeys)
{
    writeSettings({{"Foreign", "kept"}});
    TProcessSettings settings;
    settings.setFileName(path());
    ASSERT_TRUE(settings.Save());
    kova::TIniFile ini(path(), crypto::settingsIniCipher(), false);
    EXPECT_EQ(ini.readString("Settings", "Foreign", ""), "kept");
    EXPECT_EQ(ini.readString("Settings", "MotionSensitivity", ""), "85");
}

TEST_F(ProcessSettingsFile, LegacyContinuousRecordIsConvertedWhileTheSwitchesAreAbsent)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> keys;
        const char* continuous;
        const char* motion;
    };
    const Case cases[] = {
        {{{"ContinuousRecord", "-1"}}, "-1", "0"},
        {{{"ContinuousRecord", "0"}}, "0", "-1"},
        // Once the two switches are stored they hold; the old key no longer overrides them.
        {{{"ContinuousRecord", "-1"}, {"StorageContinuous", "0"}, {"StorageMotion", "-1"}}, "0", "-1"},
    };
    for (const Case& c : cases) {
        kova::DeleteFile(path());
        writeSettings(c.keys);
        TProcessSettings settings;
        settings.setFileName(path());
        settings.Load();
        EXPECT_EQ(textOf(settings, "StorageContinuous"), c.continuous);
        EXPECT_EQ(textOf(settings, "StorageMotion"), c.motion);
    }
}

TEST_F(ProcessSettingsFile, StoredFrameRateTheTypeDoesNotOfferKeepsTheDefault)
{
    writeSettings({{"CameraFramerate", "30"}, {"MotionSensitivity", "33"}});
    TProcessSettings settings;
    settings.setCameraType(74);
    settings.setFileName(path());
    settings.Load();
    EXPECT_EQ(settings.cameraFramerate()->getText(), "8");
    EXPECT_EQ(settings.motionSensitivity()->getValue(), 33);
}

TEST_F(ProcessSettingsFile, MissingFileKeepsValuesAndClearsModifiedFlags)
{
    TProcessSettings settings;
    settings.setFileName(path());
    settings.motionSensitivity()->setValue(12);
    settings.Load();
    EXPECT_EQ(settings.motionSensitivity()->getValue(), 12);
    EXPECT_FALSE(settings.motionSensitivity()->isModified());
    EXPECT_FALSE(settings.deleteFile());
}

TEST(ProcessSettings, AssignRebuildsFrameRatesThenCopiesByPosition)
{
    TProcessSettings source;
    source.setCameraType(21);
    source.cameraFramerate()->setText("60");
    source.motionSensitivity()->setValue(3);
    source.plavikCountries()->setText("BE");
    source.motionMask()->setText("0001");
    source.setProcessId(9);
    source.setProfileId(4);
    source.setFileName("/elsewhere.ini");

    TProcessSettings target;
    target.setCameraType(1);
    target.setFileName("/mine.ini");
    target.assign(source);
    EXPECT_EQ(target.cameraType(), 21u);
    EXPECT_EQ(choicesOf(target).size(), 60u);
    EXPECT_EQ(target.cameraFramerate()->getText(), "60");
    EXPECT_EQ(target.toText("", false), source.toText("", false));
    EXPECT_EQ(target.processId(), 9u);
    EXPECT_EQ(target.profileId(), 4u);
    EXPECT_EQ(target.fileName(), "/mine.ini");
}

using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

TNVPacket readBack(TNVPacket& packet)
{
    packet.finish();
    TNVPacket received{vms_common::network::NVStreamHandle()};
    EXPECT_TRUE(received.setStream(packet.takeStream()));
    return received;
}

TEST(ProcessSettingsMessage_parser, ReadsTheThreeFields)
{
    const uint32_t process = 5;
    const uint32_t profile = 2;
    const std::string text = "name=MotionSensitivity;value=40\n";
    TNVPacket message(0x40110002);
    message.addField(fieldProcessId, &process, 4, NVKind::Field);
    message.addField(fieldProfileId, &profile, 4, NVKind::Field);
    message.addField(vms_common::network::kNVTextFieldId, text.c_str(), static_cast<int32_t>(text.size() + 1),
                     NVKind::Field);
    TNVPacket received = readBack(message);
    ProcessSettingsFields fields;
    ASSERT_TRUE(readProcessSettingsFields(received, fields));
    EXPECT_EQ(fields.processId, 5u);
    EXPECT_EQ(fields.profileId, 2u);
    EXPECT_EQ(fields.text, text);  // ends at its zero, not at the padding

    TNVPacket withoutText(0x40110002);
    withoutText.addField(fieldProcessId, &process, 4, NVKind::Field);
    TNVPacket incomplete = readBack(withoutText);
    EXPECT_FALSE(readProcessSettingsFields(incomplete, fields));
}

TEST(ProcessSettingsMessage, SendsTheTextEncryptedWithTheSiteKey)
{
    vexor::test::TempDir temp;
    vexor::test::ScopedTestKeyFile keys(temp);
    TProcessSettings settings;
    settings.setProcessId(12);
    settings.setProfileId(3);
    settings.motionSensitivity()->setValue(40);
    TNVPacket command(0);
    ASSERT_TRUE(addProcessSettingsCommand(command, settings));
    TNVPacket received = readBack(command);
    EXPECT_EQ(received.commandId(), commandSendProcessSettings);
    ASSERT_EQ(received.items().size(), 3u);
    EXPECT_EQ(received.items()[0].id, fieldProfileId);
    EXPECT_EQ(vms_common::network::nvItemUInt(received.items()[0]), 3u);
    EXPECT_EQ(received.items()[1].id, fieldProcessId);
    EXPECT_EQ(vms_common::network::nvItemUInt(received.items()[1]), 12u);
    const std::string stored = vms_common::network::nvItemText(received.items()[2]);
    ASSERT_TRUE(crypto::hasEncryptedPrefix(stored));
    EXPECT_EQ(crypto::decrypt(stored, crypto::KeySet::site), settings.toText("", false));
}

TEST(ProcessSettingsMessage, WithoutASiteKeyNothingIsSent)
{
    vexor::test::TempDir temp;
    vexor::test::ScopedTestKeyFile keys(temp, true, false);
    vexor::test::ScopedLogCapture log;
    TProcessSettings settings;
    TNVPacket command(0);
    EXPECT_FALSE(addProcessSettingsCommand(command, settings));
    EXPECT_TRUE(log->contains("no site key"));
    EXPECT_EQ(command.commandId(), 0u);
    const TNVPacket untouched(0);
    EXPECT_EQ(command.stream()->size(), untouched.stream()->size());
}

}  // namespace
