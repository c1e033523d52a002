// The factory defaults of camera drivers that a camera found by the server's discovery is added with:
// administrator name and password, camera and stream ports, event URL. They are a data file of the
// configuration folder ("devicedefaults.ini"), one section per driver name (compared exactly):
//
//   [Verint]
//   User=admin
//   Password=...
//   CameraPort=5510
//   StreamPort=80
//   EventUrl=
//
// A missing file, section or key gives empty texts and the ports 80 and 80; a port that is not a number
// from 1 to 65535 gives 80. The values are never logged.
#pragma once

#include <cstdint>
#include <string>

struct DriverDefaults {
    std::string adminName;
    std::string adminPassword;
    int32_t cameraPort = 80;
    int32_t streamPort = 80;
    std::string eventUrl;
};

// The file's name in the configuration folder.
constexpr const char* kDriverDefaultsFile = "devicedefaults.ini";

// The driver's entry of an ini text (plain, as the file holds it).
DriverDefaults driverDefaultsFromText(const std::string& iniText, const std::string& driver);
// The driver's entry of the file; a missing or unreadable file gives the defaults.
DriverDefaults readDriverDefaults(const std::string& path, const std::string& driver);
