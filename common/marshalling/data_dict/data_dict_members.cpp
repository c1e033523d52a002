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

}  // namespace

std::vector<uint32_t>::const_iterator MemberMap::firstNotBefore(const std::string& name) const
{
    return std::lower_bound(order_.begin(), order_.end(), name, [this](uint32_t index, const std::string& key) {
        return nameBefore(entries_[index].first, key);
    });
}

void MemberMap::addEntry(std::string name, MemberPtr member)
{
    if (entries_.capacity() == 0) {
        entries_.reserve(kMemberMapFirstRoom);
        order_.reserve(kMemberMapFirstRoom);
    }
    const auto index = static_cast<uint32_t>(entries_.size());
    // A name after the last one (members listed in name order, as many records list most of theirs) is
    // appended without a search.
    if (order_.empty() || nameBefore(entries_[order_.back()].first, name)) {
        entries_.emplace_back(std::move(name), std::move(member));
        order_.push_back(index);
        return;
    }
    const auto at = firstNotBefore(name);
    if (at != order_.end() && entries_[*at].first == name) {
        return;
    }
    const auto place = at - order_.cbegin();
    entries_.emplace_back(std::move(name), std::move(member));
    order_.insert(order_.begin() + place, index);
}

IMember* MemberMap::find(const std::string& name) const
{
    const auto at = firstNotBefore(name);
    return at != order_.end() && entries_[*at].first == name ? entries_[*at].second.get() : nullptr;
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
