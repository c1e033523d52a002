// Layout ini text from a server or another client: any bytes, read as an ini, reach a video panel's
// loadFromIni (its "ServerId" reader among the keys) without a crash; a stored device id of -1 never stays.
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static TfoViewerPanelVideo* panel = new TfoViewerPanelVideo();  // built once: the widgets are costly

    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint64_t direct = parsePanelServerId(text);
    static_cast<void>(direct);
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    const std::vector<std::string> sections = ini.getSections();
    const std::string section = sections.empty() ? std::string("L") : sections.front();
    panel->serverIdFromLegacy = [](int old) { return static_cast<uint64_t>(static_cast<uint32_t>(old)) + 1; };
    for (int index : {1, 2}) {
        panel->loadFromIni(ini, section, index);
        if (panel->deviceId == -1) {
            std::abort();
        }
        kova::TIniFile saved(nullptr, false);
        panel->saveToIni(saved, "L", index);
        if (parsePanelServerId(saved.readString("L", "Panel." + std::to_string(index) + ".ServerId", "")) !=
            panel->serverId) {
            std::abort();
        }
    }
    PanelStateCache::instance().clear();
    return 0;
}
