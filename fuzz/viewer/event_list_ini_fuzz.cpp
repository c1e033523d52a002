// Layout ini text from a server or another client: any bytes, read as an ini, reach the event list panel's
// loadFromIni and loadTag without a crash. What was read stays within its bounds (the date-time column at
// least 170 pixels, the timeout within 10 to 3600 seconds) and writes and reads back unchanged.
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <string>

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    // Built once: the widgets are what is costly.
    static TfoViewerPanelEventList* panel = new TfoViewerPanelEventList();
    static TfoViewerPanelEventList* again = new TfoViewerPanelEventList();

    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> sections = ini.getSections();
    const std::string section = sections.empty() ? std::string("L") : sections.front();
    panel->loadFromIni(ini, section, 1);
    panel->loadTag(ini, section, 1);
    fuzzCheck(panel->columnWidth(0) >= 170);
    fuzzCheck(panel->autoSelectTimeout() >= 10 && panel->autoSelectTimeout() <= 3600);

    kova::TIniFile written(nullptr, false);
    panel->saveToIni(written, "L", 1);
    again->loadFromIni(written, "L", 1);
    kova::TIniFile rewritten(nullptr, false);
    again->saveToIni(rewritten, "L", 1);
    for (const char* key :
         {"EventListDateTimeColWidth", "EventListValueColWidth", "AutoSelectEventTimeout", "UseAutoSelectEventTimeout",
          "FilterEnabled", "FilterServerString", "FilterValueString", "EnabledEvents"}) {
        const std::string name = std::string("Panel.1.") + key;
        fuzzCheck(written.readString("L", name, "?") == rewritten.readString("L", name, "!"));
    }
    PanelStateCache::instance().clear();
    return 0;
}
