#include "common/marshalling/data_dict/data_dict_members.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vms_common::data_dict::reflect {

void TypeMember<bool>::fromString(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    std::string folded;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    *value_ = folded == "true" || folded == "1" || folded == "-1";
}

void TypeMember<int>::fromString(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        *value_ = 0;
    else
        *value_ = static_cast<int>(value);
}

}  // namespace vms_common::data_dict::reflect
