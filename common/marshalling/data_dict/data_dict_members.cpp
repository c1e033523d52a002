#include "common/marshalling/data_dict/data_dict_members.h"

#include "common/base/text/text_conversions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <stdexcept>

namespace vms_common::data_dict::reflect {

namespace {

// Room for the members of a usual resource, taken once.
constexpr size_t kMemberMapFirstRoom = 16;

MemberMap::Entries::const_iterator firstNotBefore(const MemberMap::Entries& entries, const std::string& name)
{
    return std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const MemberMap::Entry& entry, const std::string& key) { return MemberMap::nameBefore(entry.first, key); });
}

}  // namespace

void MemberMap::addEntry(const std::string& name, MemberPtr member)
{
    if (entries_.capacity() == 0) {
        entries_.reserve(kMemberMapFirstRoom);
    }
    // A name after the last one (members listed in name order, as many records list most of theirs) is
    // appended without a search.
    if (entries_.empty() || nameBefore(entries_.back().first, name)) {
        entries_.emplace_back(name, std::move(member));
        return;
    }
    const auto at = firstNotBefore(entries_, name);
    if (at != entries_.end() && at->first == name) {
        return;
    }
    const auto index = at - entries_.cbegin();
    entries_.emplace(entries_.begin() + index, name, std::move(member));
}

IMember* MemberMap::find(const std::string& name) const
{
    const auto at = firstNotBefore(entries_, name);
    return at != entries_.end() && at->first == name ? at->second.get() : nullptr;
}

IMember& MemberMap::at(const std::string& name) const
{
    IMember* member = find(name);
    if (member == nullptr) {
        throw std::out_of_range("map::at");
    }
    return *member;
}

void TypeMember<bool>::fromString(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    *value_ = kova::boolFromWord(std::string_view(text).substr(begin, end - begin)).value_or(false);
}

void TypeMember<int>::fromString(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        *value_ = 0;
    } else {
        *value_ = static_cast<int>(value);
    }
}

}  // namespace vms_common::data_dict::reflect
