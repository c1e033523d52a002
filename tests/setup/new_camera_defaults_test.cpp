// The settings text of a camera added from discovery (its lines, order and defaults) and the driver
// defaults read from the configuration folder's data file.
#include "client/setup/devices/driver_defaults.h"
#include "client/setup/devices/new_camera_settings.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> newCameraLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
    return lines;
}

TEST(NewCameraSettings, AnUnchangedRecordWritesItsThirtyTwoDefaultLines)
{
    const std::vector<std::string> lines = newCameraLines(NewCameraSettings().toText());
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.front(), "name=CameraName;value=");
    EXPECT_EQ(lines.back(), "name=EventVideoOnly;value=false");
    EXPECT_EQ(lines[8], "name=StoreMaxDiskUse;value=99999");
    EXPECT_EQ(lines[23], "name=Codec;value=H.264");
    EXPECT_EQ(lines[10], "name=MatrixType;value=-");
    EXPECT_EQ(lines[17], "name=BaudRate;value=9600");
}

TEST(NewCameraSettings, APresetListAddsItsLineBetweenVcaAndEventHost)
{
    NewCameraSettings camera;
    camera.DomePresetList = kova::StringList(std::vector<std::string>{"Door", "Yard"});
    const std::vector<std::string> lines = newCameraLines(camera.toText());
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[27], "name=CameraVCAEnabled;value=false");
    EXPECT_EQ(lines[28], "name=DomePresetList;value=Door,Yard");
    EXPECT_EQ(lines[29], "name=EventHost;value=");
}

TEST(NewCameraSettings, AFilledRecordEqualsTheGoldenTypedByHand)
{
    NewCameraSettings camera;
    camera.CameraName = "10.0.0.3";
    camera.CameraType = "Verint";
    camera.DeviceBrand = "Verint";
    camera.DeviceModel = "S5110";
    camera.CameraAddress = "10.0.0.3";
    camera.CameraAdminName = "admin";
    camera.CameraAdminPassword = "t3st-pass";
    camera.CameraPort = 5510;
    camera.CameraStreamPort = 80;
    EXPECT_EQ(camera.toText(), vexor::test::readFile(vexor::test::dataDir() + "/setup/new_camera_verint.golden"));
    EXPECT_TRUE(camera.isPlainText());
    camera.EventUrl = "a\nname=CameraPort;value=1";
    EXPECT_FALSE(camera.isPlainText());
    camera.EventUrl.clear();
    camera.DomePresetList = kova::StringList(std::vector<std::string>{std::string("x\0y", 3)});
    EXPECT_FALSE(camera.isPlainText());
}

struct DriverDefaultsCase {
    const char* name;
    const char* driver;
    const char* user;
    const char* password;
    int cameraPort;
    int streamPort;
    const char* eventUrl;
};

void PrintTo(const DriverDefaultsCase& c, std::ostream* os)
{
    *os << c.name;
}

class DriverDefaults_parser : public ::testing::TestWithParam<DriverDefaultsCase> {};

constexpr char kDriverDefaultsText[] =
    "[Verint]\r\nUser=admin\r\nPassword=t3st-pass\r\nCameraPort=5510\r\nStreamPort=80\r\n\r\n"
    "[Pelco]\r\nUser=admin\r\nPassword=other\r\n\r\n"
    "[Ostrel Moldrin]\r\nEventUrl=SendAlarmStatus\r\n\r\n"
    "[Broken]\r\nUser=x\r\nCameraPort=70000\r\nStreamPort=abc\r\n\r\n";

TEST_P(DriverDefaults_parser, TheDriversSectionOrTheDefaults)
{
    const DriverDefaultsCase& c = GetParam();
    const DriverDefaults d = driverDefaultsFromText(kDriverDefaultsText, c.driver);
    EXPECT_EQ(d.adminName, c.user);
    EXPECT_EQ(d.adminPassword, c.password);
    EXPECT_EQ(d.cameraPort, c.cameraPort);
    EXPECT_EQ(d.streamPort, c.streamPort);
    EXPECT_EQ(d.eventUrl, c.eventUrl);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, DriverDefaults_parser,
    ::testing::Values(DriverDefaultsCase{"Verint", "Verint", "admin", "t3st-pass", 5510, 80, ""},
                      DriverDefaultsCase{"PelcoKeysTheMissingPorts", "Pelco", "admin", "other", 80, 80, ""},
                      // Driver names are compared exactly.
                      DriverDefaultsCase{"LowerCasePelcoIsUnknown", "pelco", "", "", 80, 80, ""},
                      DriverDefaultsCase{"EventUrl", "Ostrel Moldrin", "", "", 80, 80, "SendAlarmStatus"},
                      DriverDefaultsCase{"PortsOutOfRange", "Broken", "x", "", 80, 80, ""},
                      DriverDefaultsCase{"Unknown", "Nobody", "", "", 80, 80, ""},
                      DriverDefaultsCase{"Empty", "", "", "", 80, 80, ""}),
    [](const ::testing::TestParamInfo<DriverDefaultsCase>& info) { return std::string(info.param.name); });

TEST(DriverDefaults_parser, AMissingOrForeignFileGivesTheDefaults)
{
    vexor::test::TempDir dir;
    const DriverDefaults missing = readDriverDefaults(dir.file("devicedefaults.ini"), "Verint");
    EXPECT_EQ(missing.adminName, "");
    EXPECT_EQ(missing.cameraPort, 80);
    vexor::test::writeFile(dir.file("binary.ini"), std::string("\x89PNG\r\n\x1a\n\0\0[Verint]\r\nUser=a\r\n", 26));
    EXPECT_EQ(readDriverDefaults(dir.file("binary.ini"), "Verint").adminName, "");
    vexor::test::writeFile(dir.file("devicedefaults.ini"), kDriverDefaultsText);
    EXPECT_EQ(readDriverDefaults(dir.file("devicedefaults.ini"), "Verint").cameraPort, 5510);
}

}  // namespace
