// What the calendar plug-in's screen needs of the setup mode: opening the server or viewer macro that an
// event starts or ends, named after the event's summary ("voverir.start.%s", "voverir.end.%s"), made when
// there is none. The setup mode's macro controller stands behind it; the plug-ins page hands it down.
//
//   macroCtrl.editServerMacro(kPluginCalendarServerMacroStart, "Opening hours");
//
// UI thread only.
#pragma once

#include <string>

// The four macros of a calendar event.
enum PluginCalendarMacroType {
    kPluginCalendarServerMacroStart = 1,
    kPluginCalendarServerMacroEnd = 2,
    kPluginCalendarViewerMacroStart = 3,
    kPluginCalendarViewerMacroEnd = 4,
};

class IPluginCalendarMacroCtrl {
public:
    virtual ~IPluginCalendarMacroCtrl() = default;
    // kind: 1 or 2 (PluginCalendarMacroType).
    virtual void editServerMacro(int kind, const std::string& summary) = 0;
    // kind: 3 or 4.
    virtual void editViewerMacro(int kind, const std::string& summary) = 0;
};
