// Draws the boxes of an on-screen-message configuration into a video frame. Each box shows its own text
// prefix and, after a space, the text the recording server's message assigns to its position:
//
//   <osm><osm><index>0</index><text>Door open</text></osm>...</osm>
//
//   drawOsmBoxes(frame, style.boxes, latestMessageText, [](const std::string& text) { ... });
//
// Box corners are in 1/10000 of the frame's width and height. Runs on the thread that renders the frame.
#pragma once

#include "common/model/osm/osm_model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vms_common::graphics {
class RyxBitmap;
}

// Boxes keep colours as 0xRRGGBB; the painter takes them as 0xBBGGRR (red in the low byte).
int32_t osmPainterColour(int32_t rgb);
// A box keeps its background as an opacity in percent; the painter blends by transparency (100 % opaque is
// 0 % transparent). Values outside 0..100 count as the nearest end.
int32_t osmFillTransparency(int32_t opacity);

// Draws every box whose text is not empty, calling textCallback (when set) with each text just before
// its box is drawn. A message text that is not XML or has another root adds nothing to the prefixes.
void drawOsmBoxes(vms_common::graphics::RyxBitmap& bitmap, const std::vector<OSMBox>& boxes,
                  const std::string& messageText, const std::function<void(const std::string&)>& textCallback);

// Draws one box with the given text; nothing unless the box has exactly four corners. The escaped line
// break "\r\n" (backslash, r, backslash, n) splits the text into lines.
void drawOsmBox(vms_common::graphics::RyxBitmap& bitmap, const OSMBox& box, const std::string& text);
