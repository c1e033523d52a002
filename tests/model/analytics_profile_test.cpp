// Analytics profiles: the profile list's lookups, the profile text form, the profile folder on disk and
// the hand-over of settings to devices.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/profiles/analytics_device_list.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

namespace {

using namespace vms_common::kova_core;

// Stands in for a camera: it says that processing is available and notes each settings object it
// is handed, so a test can see which devices an activation reached.
class SpyDevice : public TDevice {
public:
    SpyDevice(int32_t id, const char* cameraType)
    {
        // Id and camera type go in through the device's settings, which is where the lookups and
        // the camera type sync find them.
        settings->id->setValue(id);
        settings->CameraType->setText(cameraType);
    }
    bool processingAvailable() override { return true; }
    int32_t applyProcessSettings(TProcessSettings* given) override
    {
        // Keeps the pointer itself, not a copy, so tests can check that the device got the very
        // object the profile holds. It must not be followed once that profile is gone.
        received.push_back(given);
        return 0;
    }
    std::vector<TProcessSettings*> received;
};

// Builds a profile with no folder and adds it to the list. The returned pointer serves for
// identity checks and further set-up; callers don't delete it.
TProfile* addProfile(TProfileList& list, int32_t id, const std::string& name)
{
    auto* profile = new TProfile("");
    profile->setId(id);
    profile->setName(name);
    list.Add(profile);
    return profile;
}

std::vector<std::string> namesOf(const TProfileList& list)
{
    kova::StringList names;
    list.getNames(names);
    return names.lines;
}

// The list allows duplicate ids and names, so the order of insertion decides what a lookup
// returns. The set-up holds two profiles with id 4 and two with id 6 to show this.
TEST(ProfileList, LookupsTakeTheFirstMatch)
{
    TProfileList list(true);
    TProfile* a = addProfile(list, 4, "A");
    TProfile* lowerDefault = addProfile(list, 9, "default profile");
    addProfile(list, 4, "A second");
    addProfile(list, 6, "");
    addProfile(list, 6, "Six");

    // The id -1 asks for the default profile, which is recognised by its name without regard to
    // case; here that is the profile with id 9.
    EXPECT_EQ(list.findProfile(-1), lowerDefault);
    EXPECT_EQ(list.findProfile(4), a);
    EXPECT_EQ(list.indexOf(4), 0);
    EXPECT_EQ(list.indexOf(5), -1);
    EXPECT_EQ(list.findProfile(5), nullptr);
    EXPECT_EQ(list.defaultProfile(), lowerDefault);
    EXPECT_EQ(list.profileIdAt(1), 9);
    // A position outside the list, on either side, gives 0, while a name that isn't found gives -1
    // further down. Callers can't test both results in the same way.
    EXPECT_EQ(list.profileIdAt(-1), 0);
    EXPECT_EQ(list.profileIdAt(list.Count()), 0);
    // The first profile with id 6 has an empty name, so the lookup goes on to the next one with
    // that id. An unknown id gives an empty string.
    EXPECT_EQ(list.profileName(6), "Six");
    EXPECT_EQ(list.profileName(7), "");
    EXPECT_EQ(list.profileIdByName("a"), 4);
    EXPECT_EQ(list.profileIdByName("missing"), -1);
    EXPECT_TRUE(list.containsName("SIX"));
    EXPECT_FALSE(list.containsName("Seven"));
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"A", "default profile", "A second", "", "Six"}));

    TProfileList withoutDefault(true);
    addProfile(withoutDefault, 1, "One");
    EXPECT_EQ(withoutDefault.findProfile(-1), nullptr);
    // Without a default profile, -1 is treated as a plain id, so a profile that really carries it
    // is found.
    TProfile* minusOne = addProfile(withoutDefault, -1, "Any");
    EXPECT_EQ(withoutDefault.findProfile(-1), minusOne);
}

TEST(ProfileList, MovesTheDefaultProfileFirst)
{
    TProfileList list(true);
    addProfile(list, 1, "A");
    addProfile(list, 2, "B");
    addProfile(list, 3, "Default Profile");
    addProfile(list, 4, "C");
    // Only the default profile moves; the others keep their relative order, so A, B, Default
    // Profile, C becomes Default Profile, A, B, C. A second call finds it in front and changes
    // nothing.
    list.moveDefaultProfileFirst();
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Default Profile", "A", "B", "C"}));
    list.moveDefaultProfileFirst();
    EXPECT_EQ(namesOf(list), (std::vector<std::string>{"Default Profile", "A", "B", "C"}));

    TProfileList none(true);
    addProfile(none, 1, "B");
    addProfile(none, 2, "A");
    // With no default profile the list stays as it is; B before A shows that no sorting takes
    // place.
    none.moveDefaultProfileFirst();
    EXPECT_EQ(namesOf(none), (std::vector<std::string>{"B", "A"}));
}

TEST(ProfileList, PlateAndFaceRecognitionByProcess)
{
    TProfileList list(true);
    TProfile* first = addProfile(list, 1, "A");
    TProfile* second = addProfile(list, 2, "B");
    TProcessSettings settings;
    settings.setProcessId(7);
    // addSettings() stores a copy. The same local object is altered and added to the second
    // profile below, yet the first profile still counts no plate channel at the end.
    first->addSettings(settings);
    settings.plavikActive()->setValue(true);
    settings.findByName("MivelActive")->setBool(true);
    second->addSettings(settings);
    // One profile with recognition switched on for the process is enough: the first profile has it
    // off for process 7, the second has it on. A process without settings, such as 8, counts as
    // off.
    EXPECT_TRUE(list.isPlavikActive(7));
    EXPECT_TRUE(list.isMivelActive(7));
    EXPECT_FALSE(list.isPlavikActive(8));
    EXPECT_EQ(second->plavikChannelCount(), 1);
    EXPECT_EQ(first->plavikChannelCount(), 0);
}

TEST(Profile_numbers, TextFormCarriesTheFiveKeys)
{
    TProfile profile("");
    profile.setId(3);
    profile.setName("Night");
    profile.setColor(255);
    // With false the text is plain, so an ini reader without a cipher can take it apart. Every
    // value is text there, including the flag, written as 0, and the colour, written as a decimal
    // number.
    const std::string text = profile.toText(false);
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    EXPECT_EQ(ini.readString("profile", "id", ""), "3");
    EXPECT_EQ(ini.readString("profile", "name", ""), "Night");
    EXPECT_EQ(ini.readString("profile", "active", ""), "0");
    EXPECT_EQ(ini.readString("profile", "color", ""), "255");
    EXPECT_EQ(ini.readString("profile", "plavikChannels", ""), "0");

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys(dir);
    // fromText() isn't told which form it gets; it has to recognise an enciphered text by itself,
    // so both forms go through the same call and must give the same profile. The key file above
    // has to be in place before the enciphered round.
    for (bool encrypted : {false, true}) {
        TProfile back("");
        back.fromText(profile.toText(encrypted));
        EXPECT_EQ(back.id(), 3) << encrypted;
        EXPECT_EQ(back.name(), "Night") << encrypted;
        EXPECT_EQ(back.color(), 255) << encrypted;
        EXPECT_FALSE(back.isActive()) << encrypted;
    }
    // The prefix marks an enciphered text and must stand at position 0, which is what rfind with a
    // start of 0 checks.
    EXPECT_EQ(profile.toText(true).rfind("RYXENC_", 0), 0u);
}

// Profile texts travel between client and recording server: enciphered with the site key set the server
// shares, never with this client's own local set.
TEST(Profile_parser, ServerTextsUseTheSiteKeySet)
{
    vexor::test::TempDir dir;
    TProfile profile("");
    profile.setId(4);
    profile.setName("Weekend");
    {
        // The two flags leave a local key set but no site set. toText(true) must then return an
        // empty string and log the reason, so callers have to be ready for an empty result.
        vexor::test::ScopedTestKeyFile localOnly(dir, true, false);
        vexor::test::ScopedLogCapture capture;
        EXPECT_EQ(profile.toText(true), "");  // never the plain text, never the local set
        EXPECT_TRUE(capture->contains("no site key"));
    }
    vexor::test::ScopedTestKeyFile keys(dir);
    const std::string forServer = profile.toText(true);
    // Deciphering with the site set named explicitly proves which keys were used; a round trip
    // through fromText() alone would not show it.
    const std::optional<std::string> plain = crypto::tryDecrypt(forServer, crypto::KeySet::site);
    ASSERT_TRUE(plain.has_value());
    EXPECT_NE(plain->find("name=Weekend"), std::string::npos);

    // What a server sends, enciphered with the site set, is read.
    const std::optional<std::string> fromServer =
        crypto::encrypt("[profile]\r\nid=9\r\nname=Night shift\r\ncolor=7\r\n", crypto::KeySet::site);
    ASSERT_TRUE(fromServer.has_value());
    TProfile received("");
    received.fromText(*fromServer);
    EXPECT_EQ(received.id(), 9);
    EXPECT_EQ(received.name(), "Night shift");
    EXPECT_EQ(received.color(), 7);

    // A text enciphered with another set does not decipher: it changes nothing and is never read plain.
    const std::optional<std::string> local = crypto::encrypt("[profile]\r\nid=66\r\n", crypto::KeySet::local);
    ASSERT_TRUE(local.has_value());
    vexor::test::ScopedLogCapture capture;
    // The profile still holds the values from the server text above, so id 9 and the name show
    // that the failed text touched no field.
    received.fromText(*local);
    EXPECT_EQ(received.id(), 9);
    EXPECT_EQ(received.name(), "Night shift");
    EXPECT_TRUE(capture->contains("does not decipher"));
}

TEST(Profile_parser, ActiveIsAnyTextButZeroOrEmpty)
{
    // Only "0" and the empty text switch the profile off; any other word, such as "yes", counts as
    // on. The id is checked too, so that an odd flag can't spoil the rest of the text.
    const std::pair<const char*, bool> cases[] = {{"yes", true}, {"1", true}, {"0", false}, {"", false}};
    for (const auto& [value, active] : cases) {
        TProfile profile("");
        profile.fromText(std::string("[profile]\nid=12\nactive=") + value + "\n");
        EXPECT_EQ(profile.isActive(), active) << value;
        EXPECT_EQ(profile.id(), 12) << value;
    }
    TProfile empty("");
    empty.setName("kept?");
    // An empty text is read as a profile without keys, so the fields fall back to their defaults
    // and the name set before is lost. A text that can't be deciphered behaves differently and
    // leaves the profile alone.
    empty.fromText("");
    EXPECT_EQ(empty.id(), 0);
    EXPECT_EQ(empty.name(), "");
}

// Gives each test an empty temporary directory and a device list with a three-digit and a
// four-digit case for the file names: ids 7 and 1234.
class ProfileFolder : public ::testing::Test {
protected:
    ProfileFolder() : devices(true)
    {
        devices.Add(gate = new SpyDevice(7, "Panasonic iPro2"));
        devices.Add(door = new SpyDevice(1234, "Axis"));
    }
    // The trailing slash matters, because file names are appended directly to this string.
    std::string folder() const { return temp.path() + "/profiles/2/"; }
    vexor::test::TempDir temp;
    TDeviceList devices;
    SpyDevice* gate;
    SpyDevice* door;
};

TEST_F(ProfileFolder, SavesAndLoadsItsFiles)
{
    TProfile profile(folder());
    // Nothing has created the directory yet, so this shows that the constructor does, including
    // the missing parent.
    ASSERT_TRUE(std::filesystem::is_directory(folder()));
    profile.setName("Night");
    profile.setColor(0x00ff00);
    profile.setDeviceList(&devices);
    TProcessSettings* gateSettings = profile.addSettingsForDevice(*gate, nullptr);
    profile.addSettingsForDevice(*door, nullptr);
    // The id is padded with zeros to three digits, so 7 becomes 007, while 1234 is longer and
    // stays whole. The camera type number is taken from the device's own camera type text.
    EXPECT_EQ(gateSettings->fileName(), folder() + "007.ProfileSettings.ini");
    EXPECT_EQ(gateSettings->cameraType(), 73u);
    gateSettings->cameraFramerate()->setText("7.5");
    gateSettings->motionSensitivity()->setValue(44);
    {
        // Plants a key that the profile doesn't know. Save() must write the file anew instead of
        // merging into the old content, or leftovers like this would stay in it.
        kova::TIniFile stale(folder() + "profile.ini", crypto::settingsIniCipher(), false);
        stale.writeString("profile", "stale", "1");
        ASSERT_TRUE(stale.writeFile());
    }
    ASSERT_TRUE(profile.Save());
    kova::TIniFile written(folder() + "profile.ini", crypto::settingsIniCipher(), false);
    EXPECT_FALSE(written.valueExists("profile", "stale"));
    EXPECT_EQ(written.readString("profile", "name", ""), "Night");

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        files.push_back(entry.path().filename().string());
    }
    // The order of a directory iteration isn't defined, so the names are sorted before the
    // comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"007.ProfileSettings.ini", "1234.ProfileSettings.ini", "profile.ini"}));
    EXPECT_EQ(vexor::test::readFile(folder() + "profile.ini").rfind("RYXENC_", 0), 0u);

    TProfile loaded(folder());
    // The device list is set before Load(), since loading works with the devices as well as with
    // the files.
    loaded.setDeviceList(&devices);
    loaded.Load();
    EXPECT_EQ(loaded.name(), "Night");
    EXPECT_EQ(loaded.color(), 0x00ff00);
    ASSERT_EQ(loaded.settingsCount(), 2);
    TProcessSettings* back = loaded.findSettings(7);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->cameraFramerate()->getText(), "7.5");
    EXPECT_EQ(back->motionSensitivity()->getValue(), 44);
    EXPECT_EQ(loaded.findSettings(1234)->fileName(), folder() + "1234.ProfileSettings.ini");

    // Removing a device's settings also deletes its file; otherwise the next Load() would bring
    // them back.
    loaded.removeSettings(1234);
    EXPECT_EQ(loaded.findSettings(1234), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder() + "1234.ProfileSettings.ini"));
    // Deletes the files of the profile but leaves the folder in place.
    loaded.deleteFiles();
    EXPECT_FALSE(std::filesystem::exists(folder() + "profile.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder() + "007.ProfileSettings.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(folder()));
}

TEST_F(ProfileFolder, LoadSwitchesPlateRecognitionOnForAProcessType)
{
    const std::pair<const char*, bool> cases[] = {{"Macro", true}, {"None", false}, {"none", false}, {"POS", true}};
    for (const auto& [type, on] : cases) {
        // The device is shared by all rounds, so the flag is put back to false; a true result can
        // then only come from this round's Load().
        gate->settings->PlavikActive->setValue(false);
        TProcessSettings stored;
        stored.setFileName(folder() + "007.ProfileSettings.ini");
        stored.plavikProcessType()->setText(type);
        // The settings are saved here before any profile exists, so the folder has to be made by
        // hand in the first round.
        std::filesystem::create_directories(folder());
        ASSERT_TRUE(stored.Save());
        TProfile profile(folder());
        profile.setDeviceList(&devices);
        // Loading reaches through the device list and changes the device itself: any process type
        // other than "None", in whatever case, turns its plate recognition on.
        profile.Load();
        EXPECT_EQ(gate->settings->PlavikActive->getValue(), on) << type;
    }
}

TEST_F(ProfileFolder, ActivationHandsSettingsToTheDevicesThatHaveThem)
{
    TProfile profile(folder());
    profile.setDeviceList(&devices);
    TProcessSettings* settings = profile.addSettingsForDevice(*gate, nullptr);
    // Switching a profile off hands nothing over; only switching it on calls the devices. The
    // second device stays untouched throughout because the profile has no settings for it.
    profile.setActive(false);
    EXPECT_TRUE(gate->received.empty());
    profile.setActive(true);
    EXPECT_TRUE(profile.isActive());
    EXPECT_EQ(gate->received, std::vector<TProcessSettings*>{settings});
    EXPECT_TRUE(door->received.empty());
}

TEST_F(ProfileFolder, DeviceListSyncsCameraTypesAndCopiesTakeThisFolder)
{
    TProfile source(temp.path() + "/profiles/1/");
    TProcessSettings remote;
    remote.setProcessId(7);
    // A wrong type on purpose: setDeviceList() must overwrite it with the type of the device that
    // has the same id, 73 for device 7.
    remote.setCameraType(1);
    remote.motionSensitivity()->setValue(21);
    source.addSettings(remote);
    source.setDeviceList(&devices);
    EXPECT_EQ(source.findSettings(7)->cameraType(), 73u);

    TProfile copy(folder());
    copy.setId(8);
    copy.setActive(true);
    // The copy takes over the settings and the device list but keeps its own id. It ends up
    // inactive although it was active before, and its file names point to its own folder, so
    // saving it can't overwrite the source's files.
    copy.copySettingsFrom(source);
    EXPECT_FALSE(copy.isActive());
    EXPECT_EQ(copy.id(), 8);
    EXPECT_EQ(copy.deviceList(), &devices);
    ASSERT_EQ(copy.settingsCount(), 1);
    EXPECT_EQ(copy.findSettings(7)->fileName(), folder() + "007.ProfileSettings.ini");
    EXPECT_EQ(copy.findSettings(7)->motionSensitivity()->getValue(), 21);
    EXPECT_EQ(copy.findSettings(7)->cameraType(), 73u);
}

TEST(AnalyticsDeviceList, FindsDevicesById)
{
    TDeviceList list(true);
    EXPECT_EQ(list.findById(3), nullptr);
    auto* first = new SpyDevice(3, "Axis");
    list.Add(first);
    // A second device with the same id isn't refused; the search returns the one added first.
    list.Add(new SpyDevice(3, "Acti"));
    EXPECT_EQ(list.findById(3), first);
    EXPECT_EQ(list.findById(4), nullptr);
}

}  // namespace
