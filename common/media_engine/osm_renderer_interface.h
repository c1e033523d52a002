// What the render step needs of the on-screen-message renderer: it draws the boxes of a panel's
// configuration into the picture, with the box texts of the frame and the panel's text tokens. The
// renderer itself lives with the keyboard and dome drivers; the chain builder hands one to the task.
#pragma once

#include <functional>
#include <string>

class OSMModel;

namespace vms_common::graphics {
class RyxBitmap;
}

namespace vms_common::kova_core_client {

// Replaces the panel's tokens in one box text.
using OsmTokenFunction = std::function<std::string(const std::string& boxText)>;

class IOsmRenderer {
public:
    virtual ~IOsmRenderer() = default;

    // frameText: the frame's on-screen-message markup, empty when the frame has none. Called with the
    // context locked, on the engine thread.
    virtual void draw(graphics::RyxBitmap& picture, const OSMModel& config, const std::string& frameText,
                      const OsmTokenFunction& tokens) = 0;
};

}  // namespace vms_common::kova_core_client
