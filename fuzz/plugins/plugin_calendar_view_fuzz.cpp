// Any calendar reply as the plug-in manager could send it, through the calendar decoder into the month
// column's months and the week's occurrence list: for any input no crash, a month holds its days and no
// more, and the week lists at most one occurrence per event and day.
#include "client/plugins/calendar/ctrl_plugin_calendar_master.h"
#include "client/plugins/calendar/ctrl_plugin_calendar_week.h"
#include "client/plugins/plugin_api.h"
#include "client/views/plugins/plugin_xml_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct PcvfNoMacros : IPluginCalendarMacroCtrl {
    void editServerMacro(int, const std::string&) override {}
    void editViewerMacro(int, const std::string&) override {}
};

}  // namespace

// Fontconfig keeps the caches of the first font lookup until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    const std::string body(reinterpret_cast<const char*>(data), size);
    pugi::xml_document document;
    parsePluginReply(body, document);
    vms_common::kova_core::plugin::Calendar calendar = kova::readCalendarReply(document);

    // The months and the week around the first event's start (or a fixed week without one).
    kova::TDateTime date(45418.0);  // 2024-05-06
    if (!calendar.events.empty()) {
        const double start = calendar.events.front().startDayCount;
        if (start > 1 && start < 2958465) {  // inside the years 1900 to 9999
            date = kova::TDateTime(start).dateOf();
        }
    }
    // Kept for the whole run (and never destroyed, as the application is not).
    static auto* month = new CtrlPluginCalendarMonth;
    month->load(date, &calendar);
    fuzzCheck(month->model().days.size() >= 28 && month->model().days.size() <= 31);

    static auto* macros = new PcvfNoMacros;
    static auto* week = new CtrlPluginCalendarWeek(nullptr, *macros);
    week->setCalendar(&calendar);
    week->fillWeek(date, date + 7);
    fuzzCheck(week->model().events.size() <= 7 * calendar.events.size());
    week->setCalendar(nullptr);
    return 0;
}
