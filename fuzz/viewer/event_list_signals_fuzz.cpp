// Signals as recording servers push them, with any parameter texts, through the live event list: the
// operator's filter texts (first four lines), then one event per line, its fields split at '|': name,
// "serverid", "deviceid", "value", "devicetype", "orgtimestamp", a time (a small number, so repeats and
// closings meet) and a closed flag. Each event goes through addEvent and the filter, and its value through
// the image id split; the 200 ms steps hand the accepted ones to a real event list panel. Whatever comes in,
// both queues stay within 1000, the shown events stay newest first, and the image id is a part of the value.
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "common/macros/signals/signal_viewer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_widgets_application.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// fontconfig keeps its configuration, loaded once when Qt first measures text, until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr size_t kEventListFuzzMaxEvents = 24;

std::vector<std::string> eventListFuzzSplit(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::string eventListFuzzField(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

struct EventListFuzzSetup {
    EventListFuzzSetup()
    {
        list = dynamic_cast<TfoViewerPanelEventList*>(layout.createPanel(static_cast<TLayout::DisplayType>(3)));
        fuzzCheck(list != nullptr && layout.addPanel(list));
        events.setLayout(&layout);
        fuzzCheck(events.eventListPanel() == list);
    }
    TLayout layout;
    TfoViewerPanelEventList* list = nullptr;
    TCtrlEventList events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWidgetsApplication();
    // Built once: the widgets are what is costly.
    static EventListFuzzSetup* setup = new EventListFuzzSetup();
    TCtrlEventList& events = setup->events;
    TfoViewerPanelEventList& list = *setup->list;

    const std::vector<std::string> lines =
        eventListFuzzSplit(std::string(reinterpret_cast<const char*>(data), size), '\n');
    list.setFilterText(EventListColumn::Server, eventListFuzzField(lines, 0));
    list.setFilterText(EventListColumn::Device, eventListFuzzField(lines, 1));
    list.setFilterText(EventListColumn::EventType, eventListFuzzField(lines, 2));
    list.setFilterText(EventListColumn::Value, eventListFuzzField(lines, 3));
    list.setFilterChecked(!eventListFuzzField(lines, 0).empty() || !eventListFuzzField(lines, 2).empty());
    if (list.onFilterChanged) {
        list.onFilterChanged();
    }

    for (size_t line = 4; line < lines.size() && line < 4 + kEventListFuzzMaxEvents; ++line) {
        const std::vector<std::string> fields = eventListFuzzSplit(lines[line], '|');
        vms_common::kova_core_client::SignalViewer signal(eventListFuzzField(fields, 0));
        signal.setString("serverid", eventListFuzzField(fields, 1));
        signal.setString("deviceid", eventListFuzzField(fields, 2));
        if (fields.size() > 3) {
            signal.setValue(fields[3]);
        }
        if (fields.size() > 4) {
            signal.setDeviceType(fields[4]);
        }
        if (fields.size() > 5) {
            signal.setString("orgtimestamp", fields[5]);
        }
        const std::string time = eventListFuzzField(fields, 6);
        signal.timestamp = time.empty() ? 0.0 : static_cast<unsigned char>(time[0]) % 16;
        signal.handled = !eventListFuzzField(fields, 7).empty();
        signal.serverName = eventListFuzzField(fields, 8);
        signal.deviceName = eventListFuzzField(fields, 9);

        events.addEvent(signal);
        events.filterAccepts(signal);
        const std::string value = signal.getValue();
        const std::string imageId = eventImageId(value);
        fuzzCheck(imageId.empty() || value.find("imageId=" + imageId) != std::string::npos);
        if (line % 5 == 0) {
            events.onTimer();
        }
    }
    events.onTimer();
    events.onTimer();

    fuzzCheck(events.pendingEvents().size() <= TCtrlEventList::kMaxEvents);
    fuzzCheck(events.shownEvents().size() <= TCtrlEventList::kMaxEvents);
    const auto& shown = events.shownEvents();
    for (size_t i = 1; i < shown.size(); ++i) {
        fuzzCheck(!(shown[i]->timestamp > shown[i - 1]->timestamp));
    }
    // Start the next input from an empty list (the pool keeps its objects).
    events.clearPendingEvents();
    events.clearEventList();
    list.clearRows();
    return 0;
}
