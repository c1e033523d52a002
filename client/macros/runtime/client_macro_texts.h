// Texts of client macro actions read by more than one operation, kept apart so that their rules are
// tested on their own.
//
//   std::array<unsigned, 4> region;
//   parseZoomRegion("10;20;300;200", region);   // true: 10, 20, 300, 200
//   parseZoomRegion("a;b;c;d", region);         // true: the defaults 0, 0, 1920, 1080
#pragma once

#include <array>
#include <string>

namespace client_macros {

// "x;y;width;height": exactly four parts, else false; a part that is not an unsigned number takes its
// default (0, 0, 1920, 1080).
bool parseZoomRegion(const std::string& value, std::array<unsigned, 4>& region);

}  // namespace client_macros
