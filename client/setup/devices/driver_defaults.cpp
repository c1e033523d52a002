#include "client/setup/devices/driver_defaults.h"

#include "common/base/ini/ini_file.h"

#include <fstream>

namespace {

int32_t driverDefaultsPort(const kova::TIniFile& ini, const std::string& driver, const char* key)
{
    const int value = ini.readInteger(driver, key, 80);
    return value >= 1 && value <= 65535 ? value : 80;
}

}  // namespace

DriverDefaults driverDefaultsFromText(const std::string& iniText, const std::string& driver)
{
    DriverDefaults defaults;
    kova::TIniFile ini(nullptr, false);
    if (!ini.setTextChecked(iniText) || driver.empty() || !ini.sectionExists(driver)) {
        return defaults;
    }
    defaults.adminName = ini.readString(driver, "User", "");
    defaults.adminPassword = ini.readString(driver, "Password", "");
    defaults.cameraPort = driverDefaultsPort(ini, driver, "CameraPort");
    defaults.streamPort = driverDefaultsPort(ini, driver, "StreamPort");
    defaults.eventUrl = ini.readString(driver, "EventUrl", "");
    return defaults;
}

DriverDefaults readDriverDefaults(const std::string& path, const std::string& driver)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return DriverDefaults{};
    }
    // The file is small and written by the administrator; a bigger one is not a defaults file.
    constexpr std::streamsize kLimit = 1 << 20;
    std::string text;
    text.resize(static_cast<size_t>(kLimit) + 1);
    file.read(text.data(), kLimit + 1);
    if (file.gcount() > kLimit) {
        return DriverDefaults{};
    }
    text.resize(static_cast<size_t>(file.gcount()));
    return driverDefaultsFromText(text, driver);
}
