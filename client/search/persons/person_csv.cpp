#include "client/search/persons/person_csv.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_locked_io.h"
#include "common/base/files/file_paths.h"
#include "common/base/strings/string_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/persons/person.h"
#include "common/model/analytics/persons/person_list.h"

#include <filesystem>
#include <system_error>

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

std::string csvValue(const std::string& value, const std::string& delimiter)
{
    const bool quote = value.find_first_of("\"\r\n") != std::string::npos ||
                       (!delimiter.empty() && value.find(delimiter) != std::string::npos);
    if (!quote) {
        return value;
    }
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    for (const char c : value) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string exportLine(const vms_common::kova_core::TPerson& person, const kova::StringList& fieldNames,
                       const std::string& delimiter)
{
    std::string line;
    for (size_t i = 0; i < fieldNames.lines.size(); ++i) {
        if (i > 0) {
            line += delimiter;
        }
        line += csvValue(person.fieldByName(fieldNames.lines[i]), delimiter);
    }
    return line;
}

kova::StringList exportLines(const vms_common::kova_core::TPersonList& persons, const kova::StringList& fieldNames,
                             int delimiterCode)
{
    const std::string delimiter = delimiterCharacter(delimiterCode);
    kova::StringList lines;
    lines.lineBreak = "\r\n";
    kova::TReadLocker reader(*persons.lock);
    lines.lines.reserve(static_cast<size_t>(persons.Count()));
    for (const vms_common::kova_core::TPerson* person : persons) {
        if (person != nullptr) {
            lines.lines.push_back(exportLine(*person, fieldNames, delimiter));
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
    std::string text;
    // getText of an empty list is a lone line break; an export of nobody is an empty file.
    if (!lines.lines.empty()) {
        kova::StringList copy = lines;
        copy.lineBreak = "\r\n";
        text = copy.getText();
    }
    return kova::saveLockedFile(path, text.data(), text.size()) == kova::LockedIoStep::Done;
}

}  // namespace person_csv
