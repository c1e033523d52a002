#include "tests/peers/demo_site_process.h"

#include <cstdlib>

namespace vexor::test {

std::string demoSiteProgram()
{
    const char* bin = std::getenv("VEXOR_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/VexorDemoSite";
}

DemoSiteProcess::DemoSiteProcess(const std::vector<std::string>& arguments, std::chrono::seconds timeout)
    : process_(demoSiteProgram(), arguments)
{
    // The clips are made before the folder is told, the servers started before the port is.
    const std::string folder = process_.waitForLine("FOLDER ", timeout);
    const std::string ready = folder.empty() ? std::string() : process_.waitForLine("READY ", timeout);
    if (!ready.empty()) {
        folder_ = folder.substr(7);
        commandPort_ = static_cast<uint16_t>(std::atoi(ready.c_str() + 6));
    }
}

}  // namespace vexor::test
