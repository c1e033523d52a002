// The local monitors file and the user's monitors text as they may come back from disk or the user server:
// any text parses into monitor sections without an exception leaving, only local screens are taken, and
// every section read writes keys that read back into the same section (the stored form is a fixed point).
// The reader's parse alone: building the monitors (each screen its window) is not the reader's part.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/local_monitors_file.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kova::TIniFile ini(nullptr, false);
    ini.setText(std::string(reinterpret_cast<const char*>(data), size));
    for (const MonitorSection& section : LocalMonitorsFile::parseLocalMonitors(ini)) {
        fuzzCheck(section.kind == ILayoutMonitorView::kLocalScreen);
        fuzzCheck(section.active || !section.primary);
        kova::TIniFile saved(nullptr, false);
        TKovaMonitor::writeSection(saved, "s", section);
        fuzzCheck(TKovaMonitor::readSection(saved, "s") == section);
    }
    return 0;
}
