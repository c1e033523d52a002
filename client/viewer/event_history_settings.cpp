/*
 * Saves and loads one event history panel's choices under numbered keys of a shared ini section,
 * and answers whether an event of a given device is to be shown. Writing and reading build their
 * keys with the same helper, so the two must keep the same names. The two id lists are matched by
 * position, and the lookup relies on that pairing.
 */
#include "client/viewer/event_history_settings.h"

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"

#include <algorithm>

namespace {

// For example, index 2 and "EventHistoryId" give "Panel.2.EventHistoryId"; the index keeps panels
// of one section apart.
std::string eventHistoryKey(int panelIndex, const char* name)
{
    return kova::format("Panel.%d.%s", panelIndex, name);
}

// The separator goes before each id but the first, so 3 and 7 give "3, 7" and an empty list gives
// an empty text.
template <typename Number>
std::string eventHistoryJoinIds(const std::vector<Number>& ids)
{
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += std::to_string(ids[i]);
    }
    return text;
}

}  // namespace

EventHistorySettings::EventHistorySettings() = default;

EventHistorySettings::~EventHistorySettings() = default;

// A new member must be added here by hand, while the defaulted copy constructor takes it over by
// itself.
EventHistorySettings& EventHistorySettings::operator=(const EventHistorySettings& other)
{
    if (this != &other) {
        historyId = other.historyId;
        linkId = other.linkId;
        serverIds = other.serverIds;
        deviceIds = other.deviceIds;
        enabledEvents = other.enabledEvents;
    }
    return *this;
}

void EventHistorySettings::writeToIni(kova::TIniFile& ini, const std::string& section, int panelIndex) const
{
    ini.writeInteger(section, eventHistoryKey(panelIndex, "EventHistoryId"), historyId);
    ini.writeInteger(section, eventHistoryKey(panelIndex, "EventHistoryLinkId"), linkId);
    ini.writeString(section, eventHistoryKey(panelIndex, "EventHistoryServerIds"), eventHistoryJoinIds(serverIds));
    ini.writeString(section, eventHistoryKey(panelIndex, "EventHistoryDeviceIds"), eventHistoryJoinIds(deviceIds));
    ini.writeString(section, eventHistoryKey(panelIndex, "EventHistoryEnabledEvents"), enabledEvents.join(","));
}

void EventHistorySettings::readFromIni(const kova::TIniFile& ini, const std::string& section, int panelIndex)
{
    // The fallbacks 1 and 0 repeat the member initializers in the class; change them together.
    historyId = ini.readInteger(section, eventHistoryKey(panelIndex, "EventHistoryId"), 1);
    linkId = ini.readInteger(section, eventHistoryKey(panelIndex, "EventHistoryLinkId"), 0);

    kova::StringList pieces;
    serverIds.clear();
    pieces.setDelimitedText(ini.readString(section, eventHistoryKey(panelIndex, "EventHistoryServerIds"), ""), ",");
    for (const std::string& piece : pieces.lines) {
        serverIds.push_back(kova::strToUInt64(piece));
    }

    // Device ids are signed: the panel writes negative ids with a '-', so they are read back signed.
    deviceIds.clear();
    pieces.setDelimitedText(ini.readString(section, eventHistoryKey(panelIndex, "EventHistoryDeviceIds"), ""), ",");
    for (const std::string& piece : pieces.lines) {
        deviceIds.push_back(kova::strToIntDef(piece, 0));
    }

    enabledEvents.setDelimitedText(
        ini.readString(section, eventHistoryKey(panelIndex, "EventHistoryEnabledEvents"), ""), ",");
}

bool EventHistorySettings::isEventEnabled(int deviceId, uint64_t serverId, const std::string& eventName) const
{
    // The lists are public and stored under separate keys, so their lengths can differ; ids beyond
    // the shorter list have no partner and are ignored.
    const size_t both = std::min(serverIds.size(), deviceIds.size());
    for (size_t i = 0; i < both; ++i) {
        if (serverIds[i] == serverId && deviceIds[i] == deviceId) {
            // The enabled events apply to all followed devices alike, so the first matching pair
            // settles the answer.
            return enabledEvents.indexOf(eventName) != -1;
        }
    }
    return false;
}
