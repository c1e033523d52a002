/*
 * Turns the monitors of remote kinds into one enciphered ini text and back. Writing gathers a
 * section per remote monitor in an ini and enciphers its text; reading deciphers a text into an
 * ini, whose remote sections are then listed for loading. One kind test filters both directions,
 * so the two sides agree on what counts as remote.
 */
#include "client/monitors/monitors_user_text.h"

#include "client/monitors/kova_monitor.h"
#include "common/base/strings/string_list.h"
#include "common/model/functions/peer_text_cipher.h"

namespace {

bool userTextIsRemoteKind(int kind)
{
    return kind == ILayoutMonitorView::kDecoder || kind == ILayoutMonitorView::kRemoteClient ||
           kind == ILayoutMonitorView::kUnsupportedDecoder;
}

}  // namespace

std::string userMonitorSectionName(const TKovaMonitor& monitor)
{
    return monitor.name() + " @ " + monitor.address();
}

std::optional<std::string> writeUserMonitorsText(const std::vector<TKovaMonitor*>& monitors)
{
    kova::TIniFile ini(nullptr, false);
    for (const TKovaMonitor* monitor : monitors) {
        if (monitor != nullptr && userTextIsRemoteKind(monitor->kind())) {
            monitor->saveToIni(ini, userMonitorSectionName(*monitor));
        }
    }
    std::string stored = vms_common::kova_core::encipherForPeer(ini.getText(), "writeUserMonitorsText");
    // An empty text is the sign of failed enciphering; it becomes nothing, so a caller cannot
    // store it by mistake.
    if (stored.empty()) {
        return std::nullopt;
    }
    return stored;
}

std::optional<kova::TIniFile> readUserMonitorsText(const std::string& stored)
{
    const std::optional<std::string> plain = vms_common::kova_core::decipherFromPeer(stored, "readUserMonitorsText");
    if (!plain) {
        return std::nullopt;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    return ini;
}

std::vector<std::string> userMonitorSections(const kova::TIniFile& ini)
{
    kova::StringList sections;
    ini.readSections(sections);
    std::vector<std::string> remote;
    for (const std::string& section : sections.lines) {
        // A section without a "type" falls back to the local screen kind, and that is how
        // "Version" drops out.
        if (userTextIsRemoteKind(ini.readInteger(section, "type", ILayoutMonitorView::kLocalScreen))) {
            remote.push_back(section);
        }
    }
    return remote;
}
