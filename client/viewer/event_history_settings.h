// What an event-history panel of a layout follows: the devices (server id i pairs with device id i), the
// event names it shows, its own history number and the number of the panel it is linked to. Stored as
// keys "Panel.<index>.EventHistory..." of the layout's section, beside the panel's other keys:
//
//   EventHistorySettings settings;
//   settings.readFromIni(layouts, "Layout3", panelIndex);
//   if (settings.isEventEnabled(deviceId, serverId, "Motion")) ...
//
// The time of the newest event shown lives in memory only and is not taken over by an assignment.
#pragma once

#include "common/base/strings/string_list.h"
#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova {
class TIniFile;
}

class EventHistorySettings {
public:
    EventHistorySettings();
    EventHistorySettings(const EventHistorySettings& other) = default;
    // Everything but newestEventTime, which the target keeps.
    EventHistorySettings& operator=(const EventHistorySettings& other);
    ~EventHistorySettings();

    // The five keys: the ids as decimal texts joined with ", ", the events joined with ",".
    void writeToIni(kova::TIniFile& ini, const std::string& section, int panelIndex) const;
    // Replaces every stored member by the keys' values (absent keys give the initial values).
    void readFromIni(const kova::TIniFile& ini, const std::string& section, int panelIndex);
    // Whether the device is followed and the event name is one of the enabled events (exact, case-sensitive).
    bool isEventEnabled(int deviceId, uint64_t serverId, const std::string& eventName) const;

    std::vector<uint64_t> serverIds;
    std::vector<int> deviceIds;
    kova::StringList enabledEvents;
    kova::TDateTime newestEventTime;  // of the newest event shown; set by the event list
    int historyId = 1;
    int linkId = 0;  // the history id of the linked panel; 0 for none
};
