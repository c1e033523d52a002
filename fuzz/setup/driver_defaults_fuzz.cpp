// The driver defaults file of the configuration folder, as the devices page reads it for a discovered
// camera: the first line of the input is the driver name, the rest the file. Nothing may crash; the ports
// stay from 1 to 65535 and no value holds a line break or NUL (they go into a line-oriented settings text).
#include <cstdint>
#include <string>

#include "client/setup/devices/driver_defaults.h"
#include "fuzz/fuzz_check.h"

namespace {

bool driverDefaultsFuzzPlain(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    const std::string driver = lineEnd == std::string::npos ? input : input.substr(0, lineEnd);
    const std::string file = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    const DriverDefaults defaults = driverDefaultsFromText(file, driver);
    fuzzCheck(defaults.cameraPort >= 1 && defaults.cameraPort <= 65535);
    fuzzCheck(defaults.streamPort >= 1 && defaults.streamPort <= 65535);
    fuzzCheck(driverDefaultsFuzzPlain(defaults.adminName) && driverDefaultsFuzzPlain(defaults.adminPassword) &&
              driverDefaultsFuzzPlain(defaults.eventUrl));
    return 0;
}
