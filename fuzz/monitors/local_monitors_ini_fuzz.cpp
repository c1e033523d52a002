// The local monitors file and the user's monitors text as they may come back from disk or the user server:
// any text read as monitor sections without an exception leaving, and every monitor read writes a section
// that reads back into the same monitor (the stored form is a fixed point).
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    // Each local monitor makes a window: a few sections show every rule.
    if (ini.getSections().size() > 8) {
        return 0;
    }
    // Never written: the controller's own file stays untouched.
    MonitorsCtrl ctrl(std::string{});
    ctrl.readLocalMonitors(ini);
    for (const auto& monitor : ctrl.storedLocalMonitors()) {
        fuzzCheck(monitor->kind() == ILayoutMonitorView::kLocalScreen);
        kova::TIniFile saved(nullptr, false);
        monitor->saveToIni(saved, "s");
        TKovaMonitor again{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
        again.loadFromIni(saved, "s");
        fuzzCheck(again.name() == monitor->name() && again.tag() == monitor->tag() &&
                  again.oldTag() == monitor->oldTag() && again.screenIndex() == monitor->screenIndex() &&
                  again.isActive() == monitor->isActive() && again.isPrimary() == monitor->isPrimary() &&
                  again.migratedServers() == monitor->migratedServers());
    }
    return 0;
}
