// The on-screen-message renderer of the render step: draws a panel's message boxes into the picture, each
// with its text prefix, the frame's message for its position and the panel's tokens replaced.
//
//   <osm><osm><index>0</index><text>Door open</text></osm></osm>   gives box 0 "<prefix> Door open"
//
// A frame's message text is parsed once per distinct text: the texts of the last cameras shown are kept
// with what they say per position, so that a frame costs the drawing alone. Boxes reaching outside the
// picture are clipped. Safe to share between display tasks.
#pragma once

#include "common/media_engine/osm_renderer_interface.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vms_common::kova_core_client {

class OsmRenderer : public IOsmRenderer {
public:
    // How many distinct message texts are kept with their parse.
    static constexpr size_t keptTexts = 64;

    void draw(graphics::RyxBitmap& picture, const OSMModel& config, const std::string& frameText,
              const OsmTokenFunction& tokens) override;

    // How often a message text was parsed (for tests).
    size_t parseCount() const;

private:
    // What a message text says: the text of the first entry per index, in the order they came.
    using Messages = std::vector<std::pair<unsigned, std::string>>;

    // The messages of a text, parsed when it is not kept. Under mutex_.
    const Messages& messagesOf(const std::string& frameText);

    mutable std::mutex mutex_;
    // Most recently used first; the map points into the list.
    std::list<std::pair<std::string, Messages>> kept_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Messages>>::iterator> index_;
    size_t parses_ = 0;
};

}  // namespace vms_common::kova_core_client
