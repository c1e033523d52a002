// Feeds arbitrary ini texts to the event-history settings reader, for the panel index 0. Besides memory
// errors it checks that what was read writes and reads back unchanged.
#include "client/viewer/event_history_settings.h"
#include "fuzz/fuzz_check.h"

#include "common/base/ini/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    EventHistorySettings settings;
    settings.readFromIni(ini, "L", 0);

    kova::TIniFile written(nullptr, false);
    settings.writeToIni(written, "L", 0);
    EventHistorySettings again;
    again.readFromIni(written, "L", 0);
    fuzzCheck(again.historyId == settings.historyId && again.linkId == settings.linkId);
    fuzzCheck(again.serverIds == settings.serverIds && again.deviceIds == settings.deviceIds);
    return 0;
}
