// A layouts ini text as the user server or another client hands it over: any bytes reach loadFromIni and
// loadPanelsFromIni without a crash, the panel count stays within its bound, the panels scale into a monitor
// and back, and the layout read saves and reads back to the same layout keys.
#include "client/viewer/layouts/layout.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"

#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Built once: the widgets are what is costly. The monitor the layout is scaled into.
    static TLayout* layout = new TLayout;
    static QWidget* monitor = [] {
        auto* widget = new QWidget;
        widget->resize(1280, 720);
        layout->background->setParent(widget);
        return widget;
    }();

    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText(std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<std::string> sections = ini->getSections();
    layout->sectionName = sections.empty() ? std::string("L") : sections.front();
    layout->loadFromIni(ini);
    layout->loadPanelsFromIni(true);
    fuzzCheck(layout->panels.Count() <= 1024);
    fuzzCheck(layout->panels.Count() <= std::max(ini->readInteger(layout->sectionName, "PanelCount", 0), 0));
    layout->jpegLayoutText("fuzz");
    // Shown on a monitor: scaled to it and back to the design geometry, as the editor does.
    layout->sizing().scaleToContainer(true);
    fuzzCheck(layout->background->parentWidget() == monitor);
    layout->sizing().restoreDesignGeometry();
    fuzzCheck(!layout->scaled);

    auto saved = std::make_shared<kova::TIniFile>(nullptr, false);
    layout->saveToIni(saved);
    if (!saved->sectionExists(layout->sectionName)) {
        // A section name the ini refuses to write (read from a text it parsed leniently) saves nothing.
        layout->clearPanels();
        return 0;
    }
    TLayout::Tag tag = layout->tag;
    const int width = layout->width;
    const int height = layout->height;
    const int gridSize = layout->gridSize;
    const int panelCount = layout->panels.Count();
    layout->loadFromIni(saved);
    fuzzCheck(layout->tag == tag || tag == TLayout::Tag{});
    fuzzCheck(layout->width == width && layout->height == height && layout->gridSize == gridSize);
    fuzzCheck(layout->version == 2);
    fuzzCheck(saved->readInteger(layout->sectionName, "PanelCount", -1) == panelCount);
    layout->clearPanels();
    return 0;
}
