// Signals from any server and follow-up files of any text, into the system events controller. Nothing may
// crash; at most 100 events are kept, none handled, none twice, only of the six system kinds; a follow-up
// line never comes from a section named with "=".
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/admin/system/ctrl_system_warnings.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/signals/macro_signal.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

namespace {

const char* const kSystemSignalsFuzzNames[] = {"Storage",       "Database",       "SystemEvent",
                                               "SystemRestore", "SystemFailover", "VexorNotClosedGracefully",
                                               "UserLoggedIn"};

// The next field: up to the next NUL byte (or the end).
std::string systemSignalsFuzzField(const uint8_t*& data, const uint8_t* end)
{
    const uint8_t* start = data;
    while (data < end && *data != 0) {
        ++data;
    }
    std::string field(reinterpret_cast<const char*>(start), static_cast<size_t>(data - start));
    if (data < end) {
        ++data;
    }
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    static CtrlSystemWarnings* ctrl = [] {
        auto* made = new CtrlSystemWarnings();
        made->followupPath = "/nonexistent/EventFollowup.ini";
        made->askAcknowledge = [](const QString&) { return false; };
        made->inform = [](const QString&) {};
        made->armRefresh = [](int) {};
        made->init();
        return made;
    }();
    if (size == 0) {
        return 0;
    }
    const uint8_t* cursor = data + 1;
    const uint8_t* end = data + size;
    if (data[0] & 1) {
        // A follow-up file.
        kova::TIniFile ini(nullptr, false);
        ini.setText(std::string(reinterpret_cast<const char*>(cursor), static_cast<size_t>(end - cursor)));
        ctrl->readFollowups(ini);
        const std::vector<std::string> sections = ini.getSections();
        const std::set<std::string> names(sections.begin(), sections.end());
        for (const std::string& line : ctrl->followups().lines) {
            const std::string section = line.substr(0, line.find('='));
            fuzzCheck(names.count(section) == 1);
            (void)ctrl->followupFor(section, "");
        }
        return 0;
    }
    // Signals: kind byte, value, server id text, flags byte.
    while (cursor < end) {
        const uint8_t kind = *cursor++;
        std::string name = kind < 7 * 8 ? kSystemSignalsFuzzNames[kind % 7] : systemSignalsFuzzField(cursor, end);
        vms_common::kova_core::TSignal signal(name);
        signal.setValue(systemSignalsFuzzField(cursor, end));
        signal.setServerIdText(systemSignalsFuzzField(cursor, end));
        if (cursor < end) {
            signal.handled = (*cursor & 1) != 0;
            signal.timestamp = static_cast<double>(*cursor);
            ++cursor;
        }
        ctrl->addSignal(signal);
    }
    const auto& events = ctrl->events();
    fuzzCheck(events.size() <= CtrlSystemWarnings::kMaxEvents);
    std::set<std::tuple<std::string, std::string, uint64_t>> seen;
    const std::set<std::string> kept(std::begin(kSystemSignalsFuzzNames), std::end(kSystemSignalsFuzzNames) - 1);
    uint64_t lastSerial = 0;
    for (const auto& event : events) {
        fuzzCheck(event.signal != nullptr);
        fuzzCheck(!event.signal->handled);
        fuzzCheck(kept.count(event.signal->text) == 1);
        fuzzCheck(seen.emplace(event.signal->text, event.signal->getValue(), event.signal->getServerId()).second);
        fuzzCheck(event.serial > lastSerial);
        lastSerial = event.serial;
    }
    return 0;
}
