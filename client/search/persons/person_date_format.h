// The display format of the person screens' date-time edits: the user locale's short date, a blank and
// its time format, with a Windows day half ("tt") in Qt's letters ("AP").
#pragma once

#include <QString>

#include <string>

// The locale's short date, a blank, its time format, in the locale's own letters; Qt's short formats of
// the default locale when the user locale gives neither.
std::string localeDateTimeFormat();
// localeDateTimeFormat with "tt" turned into "AP", for QDateTimeEdit::setDisplayFormat.
QString personDateTimeDisplayFormat();
