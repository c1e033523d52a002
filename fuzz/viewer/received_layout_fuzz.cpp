// A layout's ini text as another client sends it to be shown here: any bytes reach showReceivedLayout on a
// screen without a crash; at most one received layout is kept however often the same name comes (in any
// case of letters), the screen shows it, and nothing from the text becomes a file. The screen has no window
// area, so the panels stay unmade: making panels from any ini text is the layout ini target's.
#include "client/viewer/controllers/layout_controller.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include "common/base/ini/ini_file.h"

#include <algorithm>
#include <array>
#include <cctype>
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

namespace {

// A screen of this client with a layout area; it sends nothing.
class ReceivedFuzzScreen : public ILayoutMonitorView {
public:
    int32_t kind() const override { return kLocalScreen; }
    bool isActive() const override { return true; }
    bool isSelected() const override { return true; }
    bool isPrimary() const override { return true; }
    bool isHidden() const override { return true; }
    void select() override {}
    std::string tag() const override { return "S"; }
    std::string name() const override { return "Screen"; }
    std::string identifier() const override { return "s"; }
    std::string address() const override { return "127.0.0.1"; }
    int number() const override { return 1; }
    bool send(vms_common::network::TNVPacket&) override { return false; }
    TLayout* layout() const override { return shown; }
    void setLayout(TLayout* layout) override { shown = layout; }
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    QWidget* layoutContainer() const override { return nullptr; }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return nullptr; }
    TFullScreenLayout* fullScreenLayout() const override { return nullptr; }
    void layoutChanged() override {}
    void reportChanged() override {}

    TLayout* shown = nullptr;
};

std::string receivedFuzzUpper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static std::array<TCtrlPlayback, 2>* playbacks = new std::array<TCtrlPlayback, 2>;
    static TCtrlLayout* controller = new TCtrlLayout(*playbacks);
    static ReceivedFuzzScreen* screen = new ReceivedFuzzScreen;
    controller->setLayoutMonitors({screen});
    // Files go nowhere that the text could name: the restore folder is a fixed one.
    controller->hooks().settingsFolder = "/nonexistent-fuzz-folder/";

    const std::string text(reinterpret_cast<const char*>(data), size);
    controller->showReceivedLayout(text);
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    const std::vector<std::string> sections = ini.getSections();
    fuzzCheck(controller->hooks().receivedLayouts.Count() <= 1);
    fuzzCheck(sections.empty() || text.size() > kMaxReceivedLayoutBytes || screen->shown != nullptr);
    if (!sections.empty() && text.size() <= kMaxReceivedLayoutBytes) {
        // The same layout again, its name in capitals: it replaces the one kept.
        const std::string again = "[" + receivedFuzzUpper(sections.front()) + "]\r\nid=again\r\n";
        controller->showReceivedLayout(again);
        fuzzCheck(controller->hooks().receivedLayouts.Count() <= 1);
    }
    controller->clearLayouts();
    fuzzCheck(screen->shown == nullptr && controller->hooks().receivedLayouts.Count() == 0);
    return 0;
}
