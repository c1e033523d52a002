// What the user's default locale (ICU's default, taken from the environment's LANG and LC_* at start)
// says about weeks and clocks, for the screens that draw calendars:
//
//   bool mondayFirst = vexor::platform::firstDayOfWeek() == 2;
//   bool hours24 = vexor::platform::uses24HourClock();
//
// Any thread; the answers follow icu::Locale::setDefault.
#pragma once

namespace vexor::platform {

// The first day of the week of the default locale's calendar: 1 Sunday .. 7 Saturday; 1 when ICU cannot
// tell.
int firstDayOfWeek();

// Whether the default locale's short time pattern counts hours 0 to 23 or 1 to 24 ('H' or 'k' outside
// quoted text); false (12-hour labels) when ICU cannot tell.
bool uses24HourClock();

}  // namespace vexor::platform
