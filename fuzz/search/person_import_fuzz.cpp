// The person CSV exchange on any file: the import text test agrees with its byte rule, the lines to send
// never hold a break or a NUL and end in "\r\n"; and the export line of a person filled from the same bytes
// reads back, by the RFC 4180 rule, as the person's values.
//
// Input: the file's bytes; byte 0 also picks the export delimiter (its low two bits, a delimiter code).
#include "client/search/persons/person_csv.h"
#include "common/base/strings/string_list.h"
#include "common/model/analytics/persons/person.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The fields of one CSV line as RFC 4180 reads them; false for a malformed line.
bool personImportFuzzSplit(const std::string& line, char delimiter, std::vector<std::string>& fields)
{
    fields.assign(1, std::string());
    size_t i = 0;
    bool fieldStart = true;
    while (i < line.size()) {
        const char c = line[i];
        if (fieldStart && c == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    return false;
                }
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        fields.back() += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                fields.back() += line[i++];
            }
            if (i < line.size() && line[i] != delimiter) {
                return false;
            }
            fieldStart = false;
            continue;
        }
        if (c == delimiter) {
            fields.emplace_back();
            fieldStart = true;
            ++i;
            continue;
        }
        if (c == '"' || c == '\r' || c == '\n') {
            return false;
        }
        fields.back() += c;
        fieldStart = false;
        ++i;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool text = true;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text = text && (byte >= 32 || byte == 0 || byte == 9 || byte == 10 || byte == 13);
    }
    fuzzCheck(person_csv::isText(bytes) == text);

    const kova::StringList lines = person_csv::importLinesFromText(bytes);
    const std::string sent = lines.getText();
    fuzzCheck(sent.size() >= 2 && sent.compare(sent.size() - 2, 2, "\r\n") == 0);
    fuzzCheck(sent.find('\0') == std::string::npos);
    size_t kept = 0;
    for (const std::string& line : lines.lines) {
        fuzzCheck(line.find_first_of("\r\n") == std::string::npos);
        kept += line.size();
    }
    fuzzCheck(kept <= size);

    vms_common::kova_core::TPerson person;
    person.fromText(std::string(bytes.substr(0, bytes.find('\0'))));
    const int code = size > 0 ? (data[0] & 3) : 0;
    const std::string delimiter = person_csv::delimiterCharacter(code);
    const kova::StringList fields(vms_common::kova_core::TPerson::allFieldNames());
    const std::string line = person_csv::exportLine(person, fields, delimiter);
    std::vector<std::string> values;
    fuzzCheck(personImportFuzzSplit(line, delimiter[0], values));
    fuzzCheck(values.size() == fields.lines.size());
    for (size_t i = 0; i < values.size(); ++i) {
        fuzzCheck(values[i] == person.fieldByName(fields.lines[i]));
    }
    return 0;
}
