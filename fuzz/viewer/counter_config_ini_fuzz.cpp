// A counter panel's "DataSourceConfig" from a layout ini written by another client or edited by hand: any
// bytes reach loadFromIni without a crash, and whatever configuration was taken saves and loads back into
// the same text (the stored form is a fixed point).
#include "client/viewer/panels/viewer_panel_counter.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include "common/base/ini/ini_file.h"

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
    static TfoViewerPanelCounter* panel = new TfoViewerPanelCounter;

    kova::TIniFile ini(nullptr, false);
    ini.writeString("L", "Panel.1.DataSource", "database");
    // The ini refuses values with line breaks; the configuration is stored on one line.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    ini.writeString("L", "Panel.1.DataSourceConfig", text);
    panel->loadFromIni(ini, "L", 1);

    // Compared as texts: a "nan" time read from outside is kept, and never equals itself as a number.
    kova::TIniFile saved(nullptr, false);
    panel->saveToIni(saved, "L", 1);
    const std::string first = panel->dataSourceConfigText();
    panel->loadFromIni(saved, "L", 1);
    fuzzCheck(panel->dataSourceConfigText() == first);
    return 0;
}
