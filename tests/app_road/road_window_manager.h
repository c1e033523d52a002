// A window manager on a road's own display (openbox), for the roads whose windows must stay in front of the
// window that opened them, and what it tells of the windows it manages: their stacking order, names and
// transient owners, read with xprop.
//
//   Road road({...});
//   RoadWindowManager manager(road);            // before the client starts
//   if (!manager.ok()) return road.failure("window manager", manager.why());
//   std::vector<RoadManagedWindow> stack = roadStackingOrder(road);   // bottom first
#pragma once

#include "tests/app_road/app_road.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

class RoadWindowManager {
public:
    // Starts openbox on the road's display and waits until it manages the screen (at most 30 s).
    explicit RoadWindowManager(Road& road);
    ~RoadWindowManager();
    RoadWindowManager(const RoadWindowManager&) = delete;
    RoadWindowManager& operator=(const RoadWindowManager&) = delete;

    bool ok() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    std::unique_ptr<vexor::test::TempDir> folder_;
    std::unique_ptr<vexor::test::ChildProgram> openbox_;
    std::string why_;
};

// A top-level window the window manager manages.
struct RoadManagedWindow {
    unsigned long id = 0;
    std::string name;
    // The window it is transient for; 0 for none.
    unsigned long transientFor = 0;
    // The height of the title bar the window manager gives it (the top of _NET_FRAME_EXTENTS); 0 for a
    // window without decorations, -1 when not told.
    int frameTop = -1;
};

// The managed windows, the lowest first (_NET_CLIENT_LIST_STACKING of the root window); empty without a
// window manager.
std::vector<RoadManagedWindow> roadStackingOrder(Road& road);
// The top of an xprop line "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 1" (22); -1 when it holds none.
int roadFrameTop(const std::string& xpropLine);
// Where a managed window and the frame the window manager drew around it stand on the screen, in the screen's
// pixels (xwininfo's place and size of the window, widened by its _NET_FRAME_EXTENTS); none when not told.
std::optional<LayoutRect> roadWindowFrame(Road& road, unsigned long window);
// The window's place and size of xwininfo's lines ("Absolute upper-left X:  10", "Width: 300"...), before its
// frame; none when a line is missing.
std::optional<LayoutRect> roadWindowInfoRect(const std::string& xwininfoOutput);
// The four sides of an xprop line "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 1" (left, right, top, bottom);
// none when it holds none.
std::optional<std::array<int, 4>> roadFrameExtents(const std::string& xpropLine);
// The window ids of an xprop line such as "NAME(WINDOW): window id # 0x400007, 0x600003".
std::vector<unsigned long> roadWindowIds(const std::string& xpropLine);

}  // namespace vexor::road
