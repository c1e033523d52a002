// Layout ini text from a server or another client: any bytes, read as an ini, reach a base panel's and a
// button panel's loadFromIni and loadTag without a crash, and the panels save a well-formed tag afterwards.
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct PanelIniFuzzPanels {
    QWidget container;
    TfoViewerPanel* panel = new TfoViewerPanel(&container);
    TfoViewerPanelButton* button = new TfoViewerPanelButton(&container);
};

void panelIniFuzzCheckTag(const TfoViewerPanel& panel)
{
    kova::TIniFile saved(nullptr, false);
    panel.saveToIni(saved, "L", 1);
    const std::string tag = saved.readString("L", "Panel.1.tag", "");
    if (tag.size() != 24 || tag.compare(22, 2, "==") != 0) {
        std::abort();
    }
}

}  // namespace

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static PanelIniFuzzPanels* panels = new PanelIniFuzzPanels;  // built once: the widgets are what is costly

    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> sections = ini.getSections();
    const std::string section = sections.empty() ? std::string("L") : sections.front();
    for (int index : {1, 2}) {
        panels->panel->loadFromIni(ini, section, index);
        panels->panel->loadTag(ini, section, index);
        panels->button->macroUidForName = [](const std::string& name) { return QString::fromStdString(name); };
        panels->button->loadFromIni(ini, section, index);
        panels->button->loadTag(ini, section, index);
    }
    panelIniFuzzCheckTag(*panels->panel);
    panelIniFuzzCheckTag(*panels->button);
    PanelStateCache::instance().clear();
    return 0;
}
