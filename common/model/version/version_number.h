// A dotted version number ("2.6.1") as a list of integer parts, most significant first, with the text
// form and the comparisons used by the configuration migration and by the server version checks.
//
//   VersionNumber from = VersionNumber::fromText(" 2.6");   // parts {2, 6}
//   if (from < VersionNumber(2, 6, 1)) ...                   // 2.6 is 2.6.0, so true
//   std::string text = from.toString();                      // "" (not exactly three parts)
//
// Comparisons pad the shorter number with 0 parts, so 2.6 equals 2.6.0. Parts are kept unsigned but read,
// written and compared as signed 32-bit numbers, so "2.-1" reads as {2, 4294967295} and sorts below 2.0.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace vms_common::kova_core {

class VersionNumber {
public:
    // One part, 0.
    VersionNumber();
    VersionNumber(int32_t major, int32_t minor, int32_t patch);

    // Splits at "." (empty pieces dropped), takes at most the first three pieces and reads each as
    // kova::strToIntDef does (leading blanks allowed, 0 when it is no number). No parts for "" or "...".
    static VersionNumber fromText(const std::string& text);

    // "%d.%d.%d" with exactly three parts; the empty text otherwise.
    std::string toString() const;

    // Appends 0 parts up to count parts; never removes any.
    void padTo(size_t count);
    // Pads the shorter of the two to the length of the longer; returns that length.
    size_t equalizeLength(VersionNumber& other);

    const std::vector<uint32_t>& parts() const { return parts_; }

    bool operator==(const VersionNumber& other) const;
    bool operator!=(const VersionNumber& other) const;
    bool operator<(const VersionNumber& other) const;
    bool operator<=(const VersionNumber& other) const;
    bool operator>(const VersionNumber& other) const;
    bool operator>=(const VersionNumber& other) const;

private:
    // -1, 0 or 1 as this compares with other after padding both to a common length.
    int compare(const VersionNumber& other) const;

    std::vector<uint32_t> parts_;
};

// Writes toString().
std::ostream& operator<<(std::ostream& out, const VersionNumber& version);

}  // namespace vms_common::kova_core
