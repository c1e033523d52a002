#include "common/platform/platform_locale.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace vexor::platform {

int firstDayOfWeek()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || calendar == nullptr) {
        return 1;
    }
    const UCalendarDaysOfWeek day = calendar->getFirstDayOfWeek(status);
    if (U_FAILURE(status) || day < UCAL_SUNDAY || day > UCAL_SATURDAY) {
        return 1;
    }
    return static_cast<int>(day);
}

bool uses24HourClock()
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (simple == nullptr) {
        return false;
    }
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && (c == u'H' || c == u'k')) {
            return true;
        }
    }
    return false;
}

}  // namespace vexor::platform
