/*
 * Builds the pattern from the user locale's parts, or from Qt's when a part is unusable, and turns
 * a copy of it into Qt's letters.
 */
#include "client/search/persons/person_date_format.h"

#include "common/model/functions/model_functions.h"
#include "common/system/datetime/date_time.h"

#include <QLocale>

std::string localeDateTimeFormat()
{
    // Built on the first call and kept for the process, so a later locale change does not show.
    static const std::string format = [] {
        const std::string date = kova::localeInfo(kova::LOCALE_ITEM_SHORT_DATE);
        const std::string time = kova::localeInfo(kova::LOCALE_ITEM_TIME_FORMAT);
        // "----" marks an item the locale could not give.
        const bool readable = !date.empty() && !time.empty() && date != "----" && time != "----";
        if (readable) {
            return date + " " + time;
        }
        const QLocale locale;
        return (locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat))
            .toStdString();
    }();
    return format;
}

QString personDateTimeDisplayFormat()
{
    // A copy, because the conversion rewrites its argument in place.
    std::string format = localeDateTimeFormat();
    vms_common::kova_core::toQtTimeFormat(format);
    return QString::fromStdString(format);
}
