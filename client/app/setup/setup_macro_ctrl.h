// What the calendar plug-in's controllers need of the setup mode: opening the macro that a calendar event
// starts or ends. The setup-mode controller implements it; the plug-ins page is built over it.
//
//   macroCtrl.editServerMacro(1, "Opening hours");   // the server macro the event starts
//
// UI thread only.
#pragma once

#include <string>

class IMacroCtrl {
public:
    virtual ~IMacroCtrl() = default;
    // Kinds 1 and 3 start the event's macro, 2 and 4 end it.
    virtual void editServerMacro(int kind, const std::string& name) = 0;
    virtual void editViewerMacro(int kind, const std::string& name) = 0;
};
