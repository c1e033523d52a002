// The person database's CSV exchange. Import: a file that passes the text test is sent whole, line by line
// with "\r\n" after every line, to the recording server, which parses it. Export: one line per person, the
// chosen fields in order joined by the delimiter; a value holding the delimiter, '"', CR or LF is quoted as
// RFC 4180 says, every other value goes out byte for byte; the file is replaced atomically.
//
//   if (!person_csv::isTextFile(path)) { warn("Import file is not valid!"); }
//   kova::StringList lines = person_csv::importLines(path);      // empty: nothing to send
//   kova::StringList rows = person_csv::exportLines(persons, fields, delimiterCode);
//   person_csv::saveCsvFile(person_csv::exportFileName(chosen), rows);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kova {
class StringList;
}

namespace vms_common::kova_core {
class TPerson;
class TPersonList;
}  // namespace vms_common::kova_core

namespace person_csv {

// An import is sent as one packet field: larger files are refused.
inline constexpr int64_t kMaxImportBytes = 64LL * 1024 * 1024;

// No byte below 32 other than NUL, tab, LF and CR; bytes from 128 up pass. The empty text passes.
bool isText(std::string_view bytes);
// The import file test: a missing or unreadable file reads as empty and passes; a file that is no regular
// file or is larger than kMaxImportBytes fails.
bool isTextFile(const std::string& path);
// The lines of the text (split at CR LF, LF or CR; nothing after a NUL) with "\r\n" as line break.
kova::StringList importLinesFromText(std::string_view text);
// The lines of the import file as importLinesFromText gives them; empty for a missing, unreadable, empty
// or too large file.
kova::StringList importLines(const std::string& path);

// The delimiter of code 1 ";", 2 ",", 3 " ", any other code a tab.
std::string delimiterCharacter(int code);
// The value as it goes into the line: unchanged, or in double quotes with inner quotes doubled when it
// holds the delimiter, '"', CR or LF.
std::string csvValue(const std::string& value, const std::string& delimiter);
// The person's values of the field names (a name that is no person field gives an empty value), joined.
std::string exportLine(const vms_common::kova_core::TPerson& person, const kova::StringList& fieldNames,
                       const std::string& delimiter);
// One line per person in list order, line break "\r\n". Takes the list's read lock, so the caller must not
// hold it.
kova::StringList exportLines(const vms_common::kova_core::TPersonList& persons, const kova::StringList& fieldNames,
                             int delimiterCode);
// The name with ".csv" appended when it has no extension (a dot in a folder part does not count).
std::string exportFileName(const std::string& name);
// Replaces the file with the lines (every one ending in "\r\n") atomically; false, the old file kept, when
// it could not be written.
bool saveCsvFile(const std::string& path, const kova::StringList& lines);

}  // namespace person_csv
