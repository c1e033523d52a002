// Between the server's POS and FTP records and the setup models: the models filled from the records (the
// device names from the server's device list), the defaults without a record, and the two texts sent to
// the server, deciphered by the independent ryxenc_check.py and compared with goldens typed by hand
// (tests/data/pos/). Without a site key set nothing leaves.
#include "client/setup/pos/pump_settings_converter.h"

#include "client/setup/pos/pump_models.h"
#include "client/views/setup/setup_record_models.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/pos/pos_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/setup_pos/pos_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::pos::TPOSSettings;
using vms_common::pos::TPumpDeviceSettings;
using vms_common::pos::TPumpSettings;

TPumpSettings* pump(int number, std::initializer_list<int> deviceIds)
{
    auto* p = new TPumpSettings;
    p->number = number;
    for (int id : deviceIds) {
        auto* link = new TPumpDeviceSettings;
        link->deviceId = id;
        link->preset1 = id + 1;
        link->timeToHomePreset = id + 2;
        p->devices.Add(link);
    }
    return p;
}

class PumpSettingsConverterTest : public ::testing::Test {
protected:
    std::string deciphered(const std::string& python, const std::string& text)
    {
        vexor::test::writeFile(folder.file("sent.bin"), text);
        EXPECT_EQ(kova::executeProcessAndWait(python, {vexor::test::dataDir() + "/foundation/ryxenc_check.py",
                                                       "decrypt", keys->path(), "site", folder.file("sent.bin"),
                                                       folder.file("plain.txt")}),
                  0);
        return vexor::test::readFile(folder.file("plain.txt"));
    }

    static std::string golden(const char* name)
    {
        return vexor::test::readFile(vexor::test::dataDir() + "/pos/" + name);
    }

    vexor::test::TempDir folder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys = std::make_unique<vexor::test::ScopedTestKeyFile>(folder);
    vexor::test::ScopedLogCapture log;
};

TEST_F(PumpSettingsConverterTest, PumpsGetIdsInTheirOrderAndDomesTheirNamesFromTheServersList)
{
    TPOSSettings settings;
    settings.pumps.Add(pump(5, {10, 11}));
    settings.pumps.Add(pump(2, {12}));
    TDeviceSettingsList devices(true, true);
    devices.add(vexor::test::posCamera(42, 10, "Süd Zapfsäule"));
    devices.add(vexor::test::posCamera(7, 11, "other server"));
    PumpSettingsConverter converter;
    converter.serverId = 42;
    converter.deviceList = &devices;
    PumpsModel model;
    model.pumps.push_back({9, 30, {}});
    settings.lockRead();
    converter.loadPumps(&settings, model);
    settings.unlockRead();
    ASSERT_EQ(model.pumps.size(), 2u);
    EXPECT_EQ(model.pumps[0].id, 0);
    EXPECT_EQ(model.pumps[0].number, 5);
    EXPECT_EQ(model.pumps[1].id, 1);
    EXPECT_EQ(model.pumps[1].number, 2);
    const auto& domes = model.pumps[0].devices.devices;
    ASSERT_EQ(domes.size(), 2u);
    EXPECT_EQ(domes[0].deviceId, 10);
    EXPECT_EQ(domes[0].preset1, 11);
    EXPECT_EQ(domes[0].preset2, 2);
    EXPECT_EQ(domes[0].timeToHomePreset, 12);
    // UTF-8 as the server's list holds it.
    EXPECT_EQ(domes[0].deviceName, "Süd Zapfsäule");
    // Device 11 belongs to another server.
    EXPECT_EQ(domes[1].deviceName, "");
    EXPECT_EQ(model.pumps[1].devices.devices.size(), 1u);

    // Without a device list the pumps come without domes; without settings the model is empty.
    converter.deviceList = nullptr;
    converter.loadPumps(&settings, model);
    ASSERT_EQ(model.pumps.size(), 2u);
    EXPECT_TRUE(model.pumps[0].devices.devices.empty());
    converter.loadPumps(nullptr, model);
    EXPECT_TRUE(model.pumps.empty());
}

TEST_F(PumpSettingsConverterTest, WithoutRecordsThePortsAreTheDefaultsOfEachService)
{
    SetupPosModel model;
    model.posHost = "old";
    model.posPassword = "old";
    model.ftpActive = true;
    model.ftpPath = "/old";
    PumpSettingsConverter::loadPosConnection(nullptr, model);
    PumpSettingsConverter::loadFtpConnection(nullptr, model);
    EXPECT_FALSE(model.posActive);
    EXPECT_EQ(model.posHost, "");
    EXPECT_EQ(model.posPassword, "");
    EXPECT_EQ(model.posPort, "7500");
    EXPECT_FALSE(model.ftpActive);
    EXPECT_EQ(model.ftpPath, "");
    // The FTP service's own default, so that a save after a reset does not send the POS port for FTP.
    EXPECT_EQ(model.ftpPort, "21");
}

TEST_F(PumpSettingsConverterTest, RecordsFillTheModelWithThePortsAsText)
{
    TPOSSettings pos;
    pos.active = true;
    pos.host = "pos.lan";
    pos.port = 7600;
    pos.username = "till";
    pos.password = "p";
    vms_common::kova_core::TFtpSettings ftp;
    ftp.active = true;
    ftp.host = "ftp.lan";
    ftp.port = 2121;
    ftp.userName = "u";
    ftp.password = "f";
    ftp.path = "/plates";
    SetupPosModel model;
    PumpSettingsConverter::loadPosConnection(&pos, model);
    PumpSettingsConverter::loadFtpConnection(&ftp, model);
    EXPECT_TRUE(model.posActive);
    EXPECT_EQ(model.posHost, "pos.lan");
    EXPECT_EQ(model.posPort, "7600");
    EXPECT_EQ(model.posUsername, "till");
    EXPECT_EQ(model.posPassword, "p");
    EXPECT_TRUE(model.ftpActive);
    EXPECT_EQ(model.ftpHost, "ftp.lan");
    EXPECT_EQ(model.ftpPort, "2121");
    EXPECT_EQ(model.ftpUsername, "u");
    EXPECT_EQ(model.ftpPassword, "f");
    EXPECT_EQ(model.ftpPath, "/plates");
}

TEST_F(PumpSettingsConverterTest, TheTextsSentDecipherToTheirGoldens)
{
    VEXOR_REQUIRE_PROGRAM(python, "python3");
    SetupPosModel model;
    model.posActive = true;
    model.posHost = "pos.station.lan";
    model.posPort = "7600";
    model.posUsername = "till";
    model.posPassword = "p@ss";
    model.ftpActive = true;
    model.ftpHost = "ftp.station.lan";
    model.ftpPort = "2121";
    model.ftpUsername = "uploader";
    model.ftpPassword = "f-pass";
    model.ftpPath = "/plates";
    PumpsModel pumps;
    pumps.pumps.push_back({0, 4, {}});
    for (int i = 0; i < 2; ++i) {
        PumpDeviceModel d;
        d.deviceId = 12 + i;
        d.grabImageTime = 3 + i;
        d.preset1 = 5 + i;
        d.preset2 = 7 + i;
        d.timeToHomePreset = 9 + i;
        d.timeToPreset2 = 11 + i;
        d.deviceName = "not stored";
        pumps.pumps[0].devices.devices.push_back(d);
    }
    const std::string posText = PumpSettingsConverter::makePosSettingsText(model, pumps);
    ASSERT_EQ(posText.substr(0, 8), std::string("RYXENC_") + '\x02');
    EXPECT_EQ(posText.find("p@ss"), std::string::npos);
    EXPECT_EQ(deciphered(python, posText), golden("pos_text_pump4.golden"));
    const std::string ftpText = PumpSettingsConverter::makeFtpSettingsText(model);
    ASSERT_EQ(ftpText.rfind("RYXENC_", 0), 0u);
    EXPECT_EQ(deciphered(python, ftpText), golden("ftp_text.golden"));

    // What the record reads back from its own text is what was edited.
    TPOSSettings back;
    ASSERT_TRUE(vms_common::pos::readPosSettingsText(back, posText));
    EXPECT_EQ(back.getTimeToPreset2(4, 13), 12);
    EXPECT_EQ(back.password, "p@ss");
}

TEST_F(PumpSettingsConverterTest, APortTextThatIsNoNumberIsSentAsZero)
{
    SetupPosModel model;
    model.posPort = "pos";
    model.ftpPort = "";
    TPOSSettings back;
    ASSERT_TRUE(vms_common::pos::readPosSettingsText(back, PumpSettingsConverter::makePosSettingsText(model, {})));
    EXPECT_EQ(back.port, 0);
    vms_common::kova_core::TFtpSettings ftp;
    ASSERT_TRUE(ftp.loadFromText(PumpSettingsConverter::makeFtpSettingsText(model)));
    EXPECT_EQ(ftp.port, 0);
}

TEST_F(PumpSettingsConverterTest, WithoutASiteKeySetNothingIsMadeAndThatIsLogged)
{
    keys.reset();
    keys = std::make_unique<vexor::test::ScopedTestKeyFile>(folder, true, false);
    SetupPosModel model;
    model.posPassword = "secret";
    model.ftpPassword = "secret";
    EXPECT_EQ(PumpSettingsConverter::makePosSettingsText(model, {}), "");
    EXPECT_EQ(PumpSettingsConverter::makeFtpSettingsText(model), "");
    EXPECT_TRUE(log->contains("no site key"));
}

// A value the ini text cannot carry must not leave the text without it while the save is reported done:
// no text is made, and the key is named in the log.
TEST_F(PumpSettingsConverterTest, AValueTheTextCannotCarryMakesNoTextAndIsNamed)
{
    struct Refused {
        const char* what;
        std::string SetupPosModel::*field;
        bool pos;
    };
    const Refused cases[] = {
        {"POSConnection/Host", &SetupPosModel::posHost, true},
        {"POSConnection/Password", &SetupPosModel::posPassword, true},
        {"FTP/FTPPath", &SetupPosModel::ftpPath, false},
        {"FTP/FTPUserName", &SetupPosModel::ftpUsername, false},
    };
    for (const Refused& c : cases) {
        for (const std::string& bad : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)}) {
            SCOPED_TRACE(c.what);
            log->clear();
            SetupPosModel model;
            model.*c.field = bad;
            const std::string text = c.pos ? PumpSettingsConverter::makePosSettingsText(model, {})
                                           : PumpSettingsConverter::makeFtpSettingsText(model);
            EXPECT_EQ(text, "");
            EXPECT_TRUE(log->contains("error", c.what));
            // The other text still goes.
            const std::string other = c.pos ? PumpSettingsConverter::makeFtpSettingsText(model)
                                            : PumpSettingsConverter::makePosSettingsText(model, {});
            EXPECT_NE(other, "");
        }
    }
}

// The server link's thread replaces the POS and FTP records under their write locks while the UI thread
// copies them into the setup models under their read locks, reading device names from the device list
// under its shared lock (POS record first, then the list). Run under the thread sanitizer too.
TEST_F(PumpSettingsConverterTest, TheLinkLoadsWhileTheUiCopiesUnderTheReadLocks)
{
    TPOSSettings settings;
    vms_common::kova_core::TFtpSettings ftp;
    TDeviceSettingsList devices(true, true);
    devices.add(vexor::test::posCamera(42, 10, "Gate"));
    SetupPosModel source;
    source.posHost = "pos.lan";
    source.ftpHost = "ftp.lan";
    source.ftpPort = "2121";
    PumpsModel sourcePumps;
    sourcePumps.pumps.push_back({0, 3, {}});
    sourcePumps.pumps[0].devices.devices.resize(2);
    sourcePumps.pumps[0].devices.devices[0].deviceId = 10;
    const std::string posText = PumpSettingsConverter::makePosSettingsText(source, sourcePumps);
    const std::string ftpText = PumpSettingsConverter::makeFtpSettingsText(source);
    std::atomic<bool> done{false};
    std::thread link([&] {
        for (int i = 0; i < 50; ++i) {
            settings.lockWrite();
            vms_common::pos::readPosSettingsText(settings, posText);
            settings.unlockWrite();
            ftp.loadFromText(ftpText);
            // The device list changes too, under its exclusive lock.
            devices.lock();
            devices.get(0)->CameraName->setText(i % 2 ? "Gate" : "Gate 2");
            devices.unlock();
        }
        done = true;
    });
    PumpSettingsConverter converter;
    converter.serverId = 42;
    converter.deviceList = &devices;
    SetupPosModel model;
    PumpsModel pumps;
    int copies = 0;
    while (!done || copies == 0) {
        settings.lockRead();
        PumpSettingsConverter::loadPosConnection(&settings, model);
        converter.loadPumps(&settings, pumps);
        settings.unlockRead();
        ftp.lockRead();
        PumpSettingsConverter::loadFtpConnection(&ftp, model);
        ftp.unlockRead();
        ++copies;
    }
    link.join();
    ASSERT_EQ(pumps.pumps.size(), 1u);
    ASSERT_EQ(pumps.pumps[0].devices.devices.size(), 2u);
    EXPECT_EQ(pumps.pumps[0].devices.devices[0].deviceName.rfind("Gate", 0), 0u);
    EXPECT_EQ(model.posHost, "pos.lan");
    EXPECT_EQ(model.ftpPort, "2121");
}

}  // namespace
