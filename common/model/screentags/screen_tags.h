// Screen tags of the local monitor settings: the current form is the screen number as decimal text;
// settings of older versions hold a 16-byte screen identifier instead, as base64 (version 1) or as a
// UUID text (version 2). These functions turn a stored tag into the current form.
//
//   std::string tag = checkTag(convertScreenTagV2(stored), -1);   // "-1": not a known screen
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::kova_core {

// Number of screens the identifier table knows (screen numbers 0 to 50).
constexpr int kScreenTagCount = 51;

// The version-2 key (lower-case UUID text) of a screen number 0..50; empty for any other number.
std::string screenTagUuid(int screenNumber);

// The decimal text of the tag when it is made only of digits and fits a 32-bit signed integer; the
// decimal text of the fallback otherwise.
std::string checkTag(const std::string& tag, int32_t fallback);
// A version-1 tag: the screen number of a known key; else the base64-decoded text when checkTag accepts
// it (returned unchanged, leading zeros kept); else empty.
std::string convertScreenTagV1(const std::string& tag);
// A version-2 tag: the screen number of a known key (case-sensitive); else empty.
std::string convertScreenTagV2(const std::string& tag);

}  // namespace vms_common::kova_core
