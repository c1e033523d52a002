// The "Calendar" page of the setup mode: the week schedule of the selected recording server's profiles,
// shown and edited on the week calendar (WeekCalendarView) over the profile calendar controller
// (CalendarCtrl), which keeps the schedule as last taken from the server or saved so that the page can be
// reverted. The setup-mode controller reaches it as its calendar holder (IBlinkItemExecuteCtrl), the
// settings bar as the calendar page (ICalendarCtrl):
//
//   factories.set<IBlinkItemExecuteCtrl>(makeSetupCalendarPage);
//   ...
//   blink->setActivateProfile([&](int position) { requests.activateProfile(position); });
//   blink->init();                              // the view's events reach the controller
//   blink->setServer(server); blink->setProfileList(server->profiles); blink->refreshCalendar();
//   blink->setCalendarText(textFromServer);     // shown unless the page holds unsaved edits
//   bar.pages.set<ICalendarCtrl>(blink->calendar());
//
// The page area places a host of the view: when the area goes first, the host gives the view back to the
// controller, which owns it. UI thread only; the server's profile list is read under its lock by the model.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

#include <memory>

struct SetupPageContext;
struct SetupPageRow;

class CalendarCtrl;
class WeekCalendarView;

// The setup mode's maker of the page.
std::unique_ptr<IBlinkItemExecuteCtrl> makeSetupCalendarPage(const SetupPageContext& context);

// The controller and the view behind a page made by makeSetupCalendarPage; null for any other.
CalendarCtrl* setupCalendarPageCtrl(IBlinkItemExecuteCtrl* page);
WeekCalendarView* setupCalendarPageView(IBlinkItemExecuteCtrl* page);

// The "Calendar" tab: with "ServerManagement", its page held by the blinking-items controller.
SetupPageRow setupCalendarPageRow();
