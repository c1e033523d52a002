// Feeds arbitrary command lines to the start-up's argument scan and to the search for the COM check's
// verdict switch. The input is split at NUL bytes into arguments (the first is the program path). Besides
// memory errors it checks what must hold for any command line.
#include "client/app/com_registration_check.h"
#include "client/app/start_arguments.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size && arguments.size() <= 256; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }
    const int argc = static_cast<int>(argv.size());
    // A folder "exists" when it starts with '/', so both outcomes of the check are reached.
    const StartArguments scanned = scanStartArguments(
        argc, argv.data(), [](const std::string& folder) { return !folder.empty() && folder[0] == '/'; });

    fuzzCheck(scanned.configDir.empty() || scanned.configDir[0] == '/');
    for (const std::string& missing : scanned.missingConfigDirs) {
        fuzzCheck(missing.empty() || missing[0] != '/');
    }
    bool multiple = false;
    bool noCrashDump = false;
    for (int i = 0; i < argc; ++i) {
        multiple = multiple || arguments[i] == "-m";
        noCrashDump = noCrashDump || arguments[i] == "-nocrashdump";
    }
    // A switch is only ever set by an argument that is exactly the switch.
    fuzzCheck(!scanned.multipleInstances || multiple);
    fuzzCheck(scanned.crashReports || noCrashDump);
    // The host is always the text after a "host=" of some argument.
    if (!scanned.host.empty()) {
        bool found = false;
        for (const std::string& a : arguments) {
            const size_t at = a.find("host=");
            found = found || (at != std::string::npos && a.compare(at + 5, std::string::npos, scanned.host) == 0);
        }
        fuzzCheck(found);
    }

    const std::optional<std::string> verdictFile = hijackWarningFile(argc, argv.data());
    fuzzCheck(!verdictFile || !verdictFile->empty());
    return 0;
}
