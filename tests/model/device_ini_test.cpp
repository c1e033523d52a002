// The device ini: "Device.ini" load with its version upgrades, save with the connection data left out,
// and the ini text exchanged with the recording servers.
#include "common/model/devices/device_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/base/ini/ini_file.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

using vms_common::kova_core::TDeviceSettings;

namespace {

std::string fixture(const std::string& name)
{
    return vexor::test::readFile(vexor::test::dataDir() + "/model/" + name);
}

// A device folder in a fresh temporary folder, holding the given "Device.ini" content when not empty.
struct DeviceFolder {
    vexor::test::TempDir temp;
    std::string folder = temp.path() + "/001.Device/";

    explicit DeviceFolder(const std::string& content = std::string())
    {
        std::filesystem::create_directories(folder);
        if (!content.empty()) {
            vexor::test::writeFile(iniPath(), content);
        }
    }
    std::string iniPath() const { return folder + "Device.ini"; }
    std::string bytes() const { return vexor::test::readFile(iniPath()); }
};

struct UpgradeCase {
    const char* fixture;
    const char* cameraType;
    int cameraPort;
    int streamPort;
    const char* eventPort;
    bool rewritten;
};

const UpgradeCase upgradeCases[] = {
    // No version: "Ryx" in any case becomes "Kova", then the ports of brand 40.
    {"device_ini_unversioned_ryx.ini", "Kova", 51410, 51411, "", true},
    // No version and no type: the brand of "Unknown", both ports 80.
    {"device_ini_unversioned_plain.ini", "Unknown", 80, 80, "", true},
    {"device_ini_v1_acti.ini", "Acti", 80, 9000, "", true},
    {"device_ini_v1_opgal.ini", "Opgal", 80, 9000, "", true},
    // Only the unversioned form turns "Ryx" into "Kova".
    {"device_ini_v1_ryx.ini", "Ryx", 80, 8008, "", true},
    {"device_ini_v1_kova.ini", "Kova", 51410, 51411, "", true},
    {"device_ini_v1_axis.ini", "Axis", 80, 80, "", true},
    {"device_ini_v2_pelmar.ini", "Pelmar Megapixel", 8080, 80, "5656", true},
    {"device_ini_v2_pelmar_eventport.ini", "Pelmar Megapixel", 8080, 80, "7000", false},
    {"device_ini_v2_pelmar_no_uid.ini", "Pelmar Megapixel", 8080, 80, "7000", true},
    {"device_ini_v2_axis.ini", "Axis", 8080, 9000, "", false},
};

}  // namespace

TEST(DeviceIni_parser, UpgradeTable)
{
    for (const UpgradeCase& row : upgradeCases) {
        SCOPED_TRACE(row.fixture);
        DeviceFolder device(fixture(row.fixture));
        const std::string before = device.bytes();
        ASSERT_FALSE(before.empty());

        TDeviceSettings camera;
        camera.deviceFolder = device.folder;
        camera.loadDeviceIni();
        EXPECT_EQ(camera.CameraType->getText(), row.cameraType);
        EXPECT_EQ(camera.CameraPort->getValue(), row.cameraPort);
        EXPECT_EQ(camera.CameraStreamPort->getValue(), row.streamPort);
        EXPECT_EQ(camera.EventPort->getText(), row.eventPort);
        EXPECT_FALSE(camera.CameraUid->getText().empty());
        // Parameters read from the file are not marked; only the upgrade marks what it changes.
        EXPECT_FALSE(camera.id->isModified());
        EXPECT_FALSE(camera.CameraAddress->isModified());

        const std::string after = device.bytes();
        if (!row.rewritten) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_NE(after, before);
        EXPECT_TRUE(crypto::hasEncryptedPrefix(after));
        kova::TIniFile ini(device.iniPath(), crypto::settingsIniCipher(), false);
        EXPECT_EQ(ini.readString("Device", "Version", ""), "2.0");
        EXPECT_EQ(ini.readString("Device", "CameraType", ""), row.cameraType);
        EXPECT_EQ(ini.readString("Device", "CameraPort", ""), std::to_string(row.cameraPort));
        EXPECT_EQ(ini.readString("Device", "CameraUid", ""), camera.CameraUid->getText());
        EXPECT_TRUE(ini.valueExists("Device", "OnvifTriggerOnConnectionlostOnly"));

        // Loaded again as "2.0", the file is left alone.
        TDeviceSettings again;
        again.deviceFolder = device.folder;
        again.loadDeviceIni();
        EXPECT_EQ(device.bytes(), after);
        EXPECT_TRUE(again.isEqual(camera));
    }
}

TEST(DeviceIni_parser, KeysAreReadWithoutRegardToCase)
{
    DeviceFolder device(fixture("device_ini_v2_axis.ini"));
    TDeviceSettings camera;
    camera.deviceFolder = device.folder;
    camera.loadDeviceIni();
    EXPECT_EQ(camera.CameraName->getText(), "Yard");
    EXPECT_EQ(camera.id->getValue(), 13);
}

TEST(DeviceIni, MissingFileIsWrittenComplete)
{
    DeviceFolder device;
    TDeviceSettings camera;
    camera.deviceFolder = device.folder;
    camera.loadDeviceIni();
    EXPECT_EQ(camera.CameraPort->getValue(), 80);
    EXPECT_EQ(camera.CameraUid->getText().size(), 24u);
    kova::TIniFile ini(device.iniPath(), crypto::settingsIniCipher(), false);
    EXPECT_EQ(ini.readString("Device", "Version", ""), "2.0");
    EXPECT_EQ(ini.readString("Device", "CameraUid", ""), camera.CameraUid->getText());
    // The privacy mask is loaded from the folder too, which creates "blur".
    EXPECT_TRUE(std::filesystem::is_directory(device.folder + "blur"));
}

TEST(DeviceIni, UnreadableFileIsReportedAndLeftAlone)
{
    const std::string contents[] = {
        // The stored form that does not decipher (damaged, or written with other keys).
        std::string("RYXENC_\x02", 8) + std::string(40, 'x'),
        // Readable, but no device in it.
        "[Other]\nKey=1\n",
    };
    for (const std::string& content : contents) {
        DeviceFolder device(content);
        vexor::test::ScopedLogCapture capture;
        TDeviceSettings camera;
        camera.deviceFolder = device.folder;
        camera.loadDeviceIni();
        EXPECT_EQ(device.bytes(), content);
        EXPECT_TRUE(capture->contains("error", "Device.ini"));
        EXPECT_EQ(camera.CameraUid->getText(), "");
    }
}

TEST(DeviceIni, SaveWithoutConnectionData)
{
    DeviceFolder device(fixture("device_ini_strip.ini"));
    TDeviceSettings camera;
    camera.deviceFolder = device.folder;
    camera.CameraAddress->setText("10.9.9.9");
    camera.CameraAdminPassword->setText("secret");
    camera.Stream3MulticastAddress->setText("239.3.3.3");
    camera.saveDeviceIni(true);

    kova::TIniFile ini(device.iniPath(), crypto::settingsIniCipher(), false);
    const char* const gone[] = {"CameraAdminName",
                                "CameraAdminPassword",
                                "CameraAddress",
                                "CameraPort",
                                "CameraStreamPort",
                                "CameraRtspPort",
                                "StatusStream1MulticastAddress",
                                "StatusStream1MulticastPort",
                                "StatusStream2MulticastAddress",
                                "StatusStream2MulticastPort",
                                "Stream1MulticastAddress",
                                "Stream1MulticastPort",
                                "Stream2MulticastAddress",
                                "Stream2MulticastPort",
                                "StreamUri"};
    for (const char* key : gone) {
        EXPECT_FALSE(ini.valueExists("Device", key)) << key;
    }
    EXPECT_EQ(ini.readString("Device", "Version", ""), "2.0");
    EXPECT_EQ(ini.readString("Device", "Stream3MulticastAddress", ""), "239.3.3.3");
    EXPECT_TRUE(ini.valueExists("Device", "Stream2Uri"));
    EXPECT_TRUE(ini.valueExists("Device", "CameraUseHttps"));
    EXPECT_EQ(ini.readString("Device", "CustomKey", ""), "kept");
    EXPECT_FALSE(vexor::test::readFile(device.iniPath()).find("secret") != std::string::npos);

    camera.saveDeviceIni(false);
    kova::TIniFile full(device.iniPath(), crypto::settingsIniCipher(), false);
    EXPECT_EQ(full.readString("Device", "CameraAddress", ""), "10.9.9.9");
}

TEST(DeviceIni_parser_numbers, IniTextRoundTrip)
{
    vexor::test::TempDir keyDir;
    vexor::test::ScopedTestKeyFile keys(keyDir);
    TDeviceSettings source;
    source.CameraName->setText("Gate");
    source.CameraType->setText("Hikvision");
    source.PlavikArea1X2->setValue(0.75f);
    source.Longitude->setValue(-122.25);
    source.Stream2Resolution->setText("1280x720");
    const std::string text = source.toIniText(true);
    EXPECT_TRUE(crypto::hasEncryptedPrefix(text));

    TDeviceSettings target;
    target.fromIniText(text);
    EXPECT_EQ(target.toNameValueText(), source.toNameValueText());
    for (int i = 0; i < target.size(); ++i) {
        EXPECT_FALSE(target.item(i)->isModified()) << target.item(i)->getName();
    }
    EXPECT_EQ(target.getStreamInfo(1).resolution, "1280x720");

    // A plain text is read as well.
    TDeviceSettings plain;
    plain.fromIniText(source.toIniText(false));
    EXPECT_EQ(plain.PlavikArea1X2->getText(), "0.750000");
    EXPECT_EQ(plain.Longitude->getText(), "-122.25000000000000");
}

// The encrypted text is exchanged with recording servers, so it uses the site key set; a "Device.ini"
// this client wrote (local set) is read as well; a text that opens with neither changes nothing.
TEST(DeviceIni_parser, IniTextKeySets)
{
    vexor::test::TempDir keyDir;
    TDeviceSettings source;
    source.CameraName->setText("Gate");
    {
        vexor::test::ScopedTestKeyFile localOnly(keyDir, true, false);
        vexor::test::ScopedLogCapture capture;
        EXPECT_EQ(source.toIniText(true), "");  // never the plain text
        EXPECT_TRUE(capture->contains("no site key"));
    }
    vexor::test::ScopedTestKeyFile keys(keyDir);
    const std::string forServer = source.toIniText(true);
    ASSERT_TRUE(crypto::hasEncryptedPrefix(forServer));
    EXPECT_FALSE(crypto::tryDecrypt(forServer, crypto::KeySet::local).has_value());
    const std::optional<std::string> plain = crypto::tryDecrypt(forServer, crypto::KeySet::site);
    ASSERT_TRUE(plain.has_value());
    EXPECT_NE(plain->find("CameraName=Gate"), std::string::npos);

    const std::optional<std::string> localFile = crypto::encrypt(*plain, crypto::KeySet::local);
    ASSERT_TRUE(localFile.has_value());
    TDeviceSettings fromFile;
    fromFile.fromIniText(*localFile);
    EXPECT_EQ(fromFile.CameraName->getText(), "Gate");

    std::string tampered = forServer;
    tampered[tampered.size() - 3] ^= 0x20;
    TDeviceSettings target;
    target.CameraName->setText("Kept");
    vexor::test::ScopedLogCapture capture;
    target.fromIniText(tampered);
    EXPECT_EQ(target.CameraName->getText(), "Kept");
    EXPECT_TRUE(capture->contains("error", "does not decipher"));
}

// A device text names a few of the record's parameters. What it sets is the same whether the record's
// members are the catalogue's, one was renamed ("cameraNAME"), or they grew by one the catalogue does not
// have.
TEST(DeviceIni_parser, DeviceTextsSetTheParametersTheyName)
{
    struct Case {
        const char* name;
        const char* text;
        const char* cameraName;  // CameraName's text afterwards
        int port;  // CameraPort's value afterwards
        const char* extra;  // the added member's text afterwards
    };
    const Case cases[] = {
        {"keys in any case", "[Device]\r\ncameraname=Gate\r\nCAMERAPORT=8080\r\nextrakey=b\r\n", "Gate", 8080, "b"},
        {"first of a key wins", "[Device]\r\nCameraName=First\r\ncameraName=Second\r\n", "First", 80, "a"},
        {"keys are not trimmed", "[Device]\r\nCameraName =Spaced\r\n CameraPort=81\r\n", "", 80, "a"},
        {"unknown keys change nothing", "[Device]\r\nNoSuchKey=1\r\nCameraPortX=9\r\n", "", 80, "a"},
        {"unknown keys before, between and after the known",
         "[Device]\r\n0First=1\r\ncameraname=Mid\r\nCameraNamf=2\r\nCAMERAPORT=82\r\nExtraKez=3\r\n~last=4\r\n", "Mid",
         82, "a"},
        {"another section", "[Other]\r\nCameraName=Elsewhere\r\n", "", 80, "a"},
        {"section names keep their case", "[device]\r\nCameraName=Lower\r\n", "", 80, "a"},
        {"an empty value", "[Device]\r\nCameraName=\r\nCameraPort=\r\nExtraKey=\r\n", "", 80, ""},
        {"no ini at all", "", "", 80, "a"},
    };
    for (const Case& c : cases) {
        TDeviceSettings catalogue;
        TDeviceSettings renamed;
        renamed.CameraName->setName("cameraNAME");
        TDeviceSettings grown;
        grown.add(new vms_common::param::TKVParamText("ExtraKey", "a"));
        for (TDeviceSettings* record : {&catalogue, &renamed, &grown}) {
            record->fromIniText(c.text);
            const std::string form = record == &catalogue ? "catalogue" : record == &renamed ? "renamed" : "grown";
            EXPECT_EQ(record->CameraName->getText(), c.cameraName) << c.name << ", " << form;
            EXPECT_EQ(record->CameraPort->getValue(), c.port) << c.name << ", " << form;
            for (int i = 0; i < record->size(); ++i) {
                EXPECT_FALSE(record->item(i)->isModified())
                    << c.name << ", " << form << ": " << record->item(i)->getName();
            }
        }
        EXPECT_EQ(grown.findByName("ExtraKey")->getText(), c.extra) << c.name;
    }

    // A parameter given another name answers to that name only.
    TDeviceSettings renamedAway;
    renamedAway.CameraName->setName("Entrance");
    renamedAway.fromIniText("[Device]\r\nCameraName=Old\r\nentrance=New\r\nCameraPort=81\r\n");
    EXPECT_EQ(renamedAway.CameraName->getText(), "New");
    EXPECT_EQ(renamedAway.CameraPort->getValue(), 81);
}

// Every parameter a text names is set, also those met late in the catalogue, and the stream records
// follow what was read.
TEST(DeviceIni_parser, EveryNamedParameterIsSetAndStreamsFollow)
{
    TDeviceSettings source;
    for (int i = 0; i < source.size(); ++i) {
        vms_common::param::TKVParam* param = source.item(i);
        if (dynamic_cast<vms_common::param::TKVParamText*>(param) != nullptr) {
            param->setText("t" + std::to_string(i));
        }
    }
    source.Stream3Path->setText("/third");
    source.OnvifTriggerOnConnectionlostOnly->setBool(true);
    TDeviceSettings target;
    target.fromIniText(source.toIniText(false));
    EXPECT_EQ(target.toNameValueText(), source.toNameValueText());
    EXPECT_EQ(target.getStreamInfo(2).path, "/third");
}
