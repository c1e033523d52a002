#include "client/search/persons/person_csv.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_locked_io.h"
#include "common/base/files/file_paths.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace person_csv {

bool isText(std::string_view bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 && byte != 0 && byte != 9 && byte != 10 && byte != 13) {
            return false;
        }
    }
    return true;
}

namespace {

// The file's bytes when it is a regular file within the import limit, else false. A path that does not exist
// reads as empty.
bool personCsvRead(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    if (error || status.type() != std::filesystem::file_type::regular) {
        return false;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(kMaxImportBytes)) {
        return false;
    }
    bytes = kova::readFileToString(path);
    return bytes.size() <= static_cast<size_t>(kMaxImportBytes);
}

}  // namespace

bool isTextFile(const std::string& path)
{
    std::string bytes;
    return personCsvRead(path, bytes) && isText(bytes);
}

kova::StringList importLinesFromText(std::string_view text)
{
    kova::StringList lines;
    lines.setText(text);
    lines.lineBreak = "\r\n";
    return lines;
}

kova::StringList importLines(const std::string& path)
{
    std::string bytes;
    if (!personCsvRead(path, bytes) || bytes.empty()) {
        kova::StringList none;
        none.lineBreak = "\r\n";
        return none;
    }
    return importLinesFromText(bytes);
}

std::string delimiterCharacter(int code)
{
    switch (code) {
    case 1:
        return ";";
    case 2:
        return ",";
    case 3:
        return " ";
    default:
        return "\t";
    }
}

namespace {

// True when the value holds a quote, a line break or the delimiter, so that it must be quoted. One pass
// over the value: an export asks this of every field of every person, and a search per character class
// (find_first_of runs memchr once per character of the value) cost more than building the lines.
bool personCsvNeedsQuotes(std::string_view value, const std::string& delimiter)
{
    if (delimiter.size() == 1) {
        const char separator = delimiter[0];
        for (const char c : value) {
            if (c == '"' || c == '\r' || c == '\n' || c == separator) {
                return true;
            }
        }
        return false;
    }
    for (const char c : value) {
        if (c == '"' || c == '\r' || c == '\n') {
            return true;
        }
    }
    return !delimiter.empty() && value.find(delimiter) != std::string_view::npos;
}

void personCsvAppend(std::string& line, const std::string& value, const std::string& delimiter)
{
    const bool quote = personCsvNeedsQuotes(value, delimiter);
    if (!quote) {
        line += value;
        return;
    }
    line += '"';
    for (const char c : value) {
        if (c == '"') {
            line += '"';
        }
        line += c;
    }
    line += '"';
}

// The person's values of the field indexes (-1: no person field, an empty value), joined.
void personCsvLine(std::string& line, const vms_common::kova_core::TPerson& person, const std::vector<int32_t>& indexes,
                   const std::string& delimiter)
{
    line.clear();
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (i > 0) {
            line += delimiter;
        }
        if (indexes[i] >= 0) {
            personCsvAppend(line, person.field(indexes[i]), delimiter);
        }
    }
}

std::vector<int32_t> personCsvIndexes(const kova::StringList& fieldNames)
{
    std::vector<int32_t> indexes;
    indexes.reserve(fieldNames.lines.size());
    for (const std::string& name : fieldNames.lines) {
        indexes.push_back(vms_common::kova_core::TPerson::fieldIndex(name));
    }
    return indexes;
}

}  // namespace

std::string csvValue(const std::string& value, const std::string& delimiter)
{
    std::string written;
    personCsvAppend(written, value, delimiter);
    return written;
}

std::string exportLine(const vms_common::kova_core::TPerson& person, const kova::StringList& fieldNames,
                       const std::string& delimiter)
{
    std::string line;
    personCsvLine(line, person, personCsvIndexes(fieldNames), delimiter);
    return line;
}

kova::StringList exportLines(const vms_common::kova_core::TPersonList& persons, const kova::StringList& fieldNames,
                             int delimiterCode)
{
    const std::string delimiter = delimiterCharacter(delimiterCode);
    const std::vector<int32_t> indexes = personCsvIndexes(fieldNames);
    kova::StringList lines;
    lines.lineBreak = "\r\n";
    kova::TReadLocker reader(*persons.lock);
    lines.lines.reserve(static_cast<size_t>(persons.Count()));
    std::string line;
    for (const vms_common::kova_core::TPerson* person : persons) {
        if (person != nullptr) {
            personCsvLine(line, *person, indexes, delimiter);
            lines.lines.push_back(line);
        }
    }
    return lines;
}

std::string exportFileName(const std::string& name)
{
    return kova::ExtractFileExt(name).empty() ? name + ".csv" : name;
}

bool saveCsvFile(const std::string& path, const kova::StringList& lines)
{
    // Every line ends in CR LF; an export of nobody is an empty file (getText would give a lone break).
    size_t size = 0;
    for (const std::string& line : lines.lines) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines.lines) {
        text += line;
        text += "\r\n";
    }
    return kova::saveLockedFile(path, text.data(), text.size()) == kova::LockedIoStep::Done;
}

}  // namespace person_csv
