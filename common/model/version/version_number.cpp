#include "common/model/version/version_number.h"

#include "common/base/text/text_conversions.h"

#include <algorithm>
#include <ostream>

namespace vms_common::kova_core {

VersionNumber::VersionNumber() : parts_{0}
{
}

VersionNumber::VersionNumber(int32_t major, int32_t minor, int32_t patch)
    : parts_{static_cast<uint32_t>(major), static_cast<uint32_t>(minor), static_cast<uint32_t>(patch)}
{
}

VersionNumber VersionNumber::fromText(const std::string& text)
{
    VersionNumber version;
    version.parts_.clear();
    size_t pos = 0;
    while (pos <= text.size() && version.parts_.size() < 3) {
        size_t dot = text.find('.', pos);
        if (dot == std::string::npos) {
            dot = text.size();
        }
        if (dot > pos) {
            const int32_t part = kova::strToIntDef(text.substr(pos, dot - pos), 0);
            version.parts_.push_back(static_cast<uint32_t>(part));
        }
        pos = dot + 1;
    }
    return version;
}

std::string VersionNumber::toString() const
{
    if (parts_.size() != 3) {
        return {};
    }
    return kova::format("%d.%d.%d", static_cast<int32_t>(parts_[0]), static_cast<int32_t>(parts_[1]),
                        static_cast<int32_t>(parts_[2]));
}

void VersionNumber::padTo(size_t count)
{
    if (parts_.size() < count) {
        parts_.resize(count, 0);
    }
}

size_t VersionNumber::equalizeLength(VersionNumber& other)
{
    const size_t count = std::max(parts_.size(), other.parts_.size());
    padTo(count);
    other.padTo(count);
    return count;
}

int VersionNumber::compare(const VersionNumber& other) const
{
    // Missing parts count as 0, which is what padding both copies would give, without the copies.
    const size_t count = std::max(parts_.size(), other.parts_.size());
    for (size_t i = 0; i < count; ++i) {
        const int32_t mine = i < parts_.size() ? static_cast<int32_t>(parts_[i]) : 0;
        const int32_t theirs = i < other.parts_.size() ? static_cast<int32_t>(other.parts_[i]) : 0;
        if (mine != theirs) {
            return mine < theirs ? -1 : 1;
        }
    }
    return 0;
}

bool VersionNumber::operator==(const VersionNumber& other) const
{
    return compare(other) == 0;
}

bool VersionNumber::operator!=(const VersionNumber& other) const
{
    return compare(other) != 0;
}

bool VersionNumber::operator<(const VersionNumber& other) const
{
    return compare(other) < 0;
}

bool VersionNumber::operator<=(const VersionNumber& other) const
{
    return compare(other) <= 0;
}

bool VersionNumber::operator>(const VersionNumber& other) const
{
    return compare(other) > 0;
}

bool VersionNumber::operator>=(const VersionNumber& other) const
{
    return compare(other) >= 0;
}

std::ostream& operator<<(std::ostream& out, const VersionNumber& version)
{
    return out << version.toString();
}

}  // namespace vms_common::kova_core
