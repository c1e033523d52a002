#include "common/base/strings/delimited_fields.h"

namespace kova {

bool isPlainField(std::string_view field, char separator)
{
    for (const char c : field) {
        if (c == separator || c == '\r' || c == '\n' || c == '\0') {
            return false;
        }
    }
    return true;
}

std::optional<std::string> joinPlainFields(const std::vector<std::string>& fields, char separator, int* refusedIndex)
{
    if (refusedIndex != nullptr) {
        *refusedIndex = -1;
    }
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!isPlainField(fields[i], separator)) {
            if (refusedIndex != nullptr) {
                *refusedIndex = static_cast<int>(i);
            }
            return std::nullopt;
        }
        if (i > 0) {
            text += separator;
        }
        text += fields[i];
    }
    return text;
}

std::string auditField(std::string_view text)
{
    std::string field(text);
    for (char& c : field) {
        if (c == ';' || c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return field;
}

}  // namespace kova
