// The user's monitors text as it may come back from the user server: any text read without an exception
// leaving; the sections taken are those of monitors that are not local, and a decoder's section read into a
// monitor writes a section that reads back into the same monitor. Sections of other clients' monitors are
// only listed: reading one would open its link to whatever address the text names.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_user_text.h"
#include "common/base/ini/ini_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    const std::optional<kova::TIniFile> ini =
        readUserMonitorsText(std::string(reinterpret_cast<const char*>(data), size));
    if (!ini) {
        return 0;
    }
    for (const std::string& section : userMonitorSections(*ini)) {
        const int kind = ini->readInteger(section, "type", ILayoutMonitorView::kLocalScreen);
        fuzzCheck(kind == ILayoutMonitorView::kDecoder || kind == ILayoutMonitorView::kRemoteClient ||
                  kind == ILayoutMonitorView::kUnsupportedDecoder);
        if (kind == ILayoutMonitorView::kRemoteClient) {
            continue;
        }
        TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
        monitor.loadFromIni(*ini, section);
        kova::TIniFile saved(nullptr, false);
        monitor.saveToIni(saved, userMonitorSectionName(monitor));
        TKovaMonitor again{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
        again.loadFromIni(saved, userMonitorSectionName(monitor));
        fuzzCheck(again.kind() == monitor.kind() && again.name() == monitor.name() &&
                  again.address() == monitor.address() && again.identifier() == monitor.identifier() &&
                  again.screenIdentity().migratedServers == monitor.screenIdentity().migratedServers);
    }
    return 0;
}
