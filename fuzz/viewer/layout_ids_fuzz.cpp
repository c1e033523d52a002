// The ids the server gives the layouts (an ini text: a section per layout name with its "id"): any bytes
// reach setLayoutIds without a crash, no layout comes or goes, every layout's panels carry its id, and the
// layouts text written afterwards holds the same layouts.
#include "client/viewer/controllers/layout_controller.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends; WebKit
// keeps the process-wide state it sets up with the first web view (an HTML panel's).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libQt5WebKit.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static std::array<TCtrlPlayback, 2>* playbacks = new std::array<TCtrlPlayback, 2>;
    static TCtrlLayout* controller = [] {
        auto* made = new TCtrlLayout(*playbacks);
        made->layoutsStore().setText(
            "[Desk]\r\nid=D-1\r\nVersion=2\r\nPanelCount=1\r\nPanel.1.Type=1\r\nPanel.1.Width=90\r\n"
            "Panel.1.Height=90\r\n\r\n[Side]\r\nid=S-1\r\nVersion=2\r\n\r\n");
        return made;
    }();
    controller->setLayoutIds(std::string(reinterpret_cast<const char*>(data), size));
    fuzzCheck(controller->hooks().layouts.Count() == 2);
    for (TLayout* layout : controller->hooks().layouts) {
        for (const TfoViewerPanel* panel : layout->panels) {
            fuzzCheck(panel->layoutId == layout->id);
        }
    }
    std::string text;
    controller->layoutsText(text);
    kova::TIniFile written(nullptr, false);
    written.setText(text);
    std::vector<std::string> sections = written.getSections();
    std::sort(sections.begin(), sections.end());
    fuzzCheck(sections == (std::vector<std::string>{"Desk", "Side"}));
    fuzzCheck(text.find("[Desk]") < text.find("[Side]"));
    return 0;
}
