// The user's monitors text from the user server, applied: any text builds the user's monitors without an
// exception leaving, every monitor built has an id and a tag, and the model numbers them in order.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // Each monitor may make a link or a window: a few sections show every rule.
        kova::TIniFile probe(nullptr, false);
        probe.setText(text);
        if (probe.getSections().size() > 8) {
            return 0;
        }
    }
    // Never written: no local file.
    MonitorsCtrl ctrl(std::string{});
    ctrl.setMonitorsSource(text);
    const MonitorsModel& model = ctrl.model();
    for (int i = 0; i < model.getMonitorCount(); ++i) {
        TKovaMonitor* monitor = model.getMonitor(i);
        // Without screens there is no local monitor for a local section to overwrite.
        fuzzCheck(monitor->kind() != ILayoutMonitorView::kLocalScreen);
        fuzzCheck(!monitor->tag().empty() && !monitor->id().empty());
        fuzzCheck(monitor->number() == i + 1);
    }
    ctrl.clearMonitors();
    fuzzCheck(ctrl.model().getMonitorCount() == 0);
    return 0;
}
