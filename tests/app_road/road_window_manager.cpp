#include "tests/app_road/road_window_manager.h"

#include <chrono>
#include <cstdlib>
#include <signal.h>
#include <sstream>

namespace vexor::road {

namespace {

constexpr char kWindowManagerProgram[] = "/usr/bin/openbox";

std::string windowManagerXprop(Road& road, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{"xprop"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const RoadRun run = roadRun(argv, road.tools(), std::chrono::seconds(10));
    return run.ok ? run.output : std::string();
}

}  // namespace

RoadWindowManager::RoadWindowManager(Road& road) : folder_(std::make_unique<vexor::test::TempDir>())
{
    std::vector<std::string> environment = road.tools();
    environment.push_back("HOME=" + folder_->path());
    // openbox runs its start-up command once it manages the screen: the file it writes is the sign.
    const std::string ready = folder_->file("window-manager-ready");
    openbox_ = std::make_unique<vexor::test::ChildProgram>(
        kWindowManagerProgram,
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "sh -c 'echo managing > " + ready + "'"},
        environment, folder_->path());
    if (!openbox_->started()) {
        why_ = std::string(kWindowManagerProgram) + " did not start";
        return;
    }
    if (!vexor::test::waitForTextInFolder(folder_->path(), "window-manager-ready", "managing",
                                          std::chrono::seconds(30))) {
        why_ = "openbox did not manage the screen within 30 s: " + openbox_->output();
    }
}

RoadWindowManager::~RoadWindowManager()
{
    if (openbox_ && openbox_->started()) {
        openbox_->sendSignal(SIGTERM);
        openbox_->wait(std::chrono::seconds(10));
    }
}

std::vector<unsigned long> roadWindowIds(const std::string& xpropLine)
{
    std::vector<unsigned long> ids;
    const size_t hash = xpropLine.find('#');
    if (hash == std::string::npos) {
        return ids;
    }
    std::istringstream words(xpropLine.substr(hash + 1));
    std::string word;
    while (words >> word) {
        if (!word.empty() && word.back() == ',') {
            word.pop_back();
        }
        char* end = nullptr;
        const unsigned long id = std::strtoul(word.c_str(), &end, 16);
        if (end != word.c_str() && *end == '\0' && id != 0) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::optional<std::array<int, 4>> roadFrameExtents(const std::string& xpropLine)
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const size_t equals = xpropLine.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream words(xpropLine.substr(equals + 1));
    std::array<int, 4> sides{};
    std::string word;
    size_t index = 0;
    for (; index < sides.size() && words >> word; ++index) {
        char* end = nullptr;
        const long side = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str()) {
            return std::nullopt;
        }
        sides[index] = static_cast<int>(side);
    }
    return index == sides.size() ? std::optional<std::array<int, 4>>(sides) : std::nullopt;
}

int roadFrameTop(const std::string& xpropLine)
{
    const std::optional<std::array<int, 4>> sides = roadFrameExtents(xpropLine);
    return sides ? (*sides)[2] : -1;
}

std::optional<LayoutRect> roadWindowInfoRect(const std::string& xwininfoOutput)
{
    const auto number = [&xwininfoOutput](const std::string& label) -> std::optional<int> {
        const size_t at = xwininfoOutput.find(label);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        const char* begin = xwininfoOutput.c_str() + at + label.size();
        char* end = nullptr;
        const long value = std::strtol(begin, &end, 10);
        return end != begin ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
    };
    const std::optional<int> x = number("Absolute upper-left X:");
    const std::optional<int> y = number("Absolute upper-left Y:");
    const std::optional<int> width = number("Width:");
    const std::optional<int> height = number("Height:");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return LayoutRect{*x, *y, *x + *width, *y + *height};
}

std::optional<LayoutRect> roadWindowFrame(Road& road, unsigned long window)
{
    std::ostringstream hex;
    hex << "0x" << std::hex << window;
    const RoadRun info = roadRun({"xwininfo", "-id", hex.str()}, road.tools(), std::chrono::seconds(10));
    std::optional<LayoutRect> rect = info.ok ? roadWindowInfoRect(info.output) : std::nullopt;
    if (!rect) {
        return std::nullopt;
    }
    const std::optional<std::array<int, 4>> sides =
        roadFrameExtents(windowManagerXprop(road, {"-id", hex.str(), "_NET_FRAME_EXTENTS"}));
    if (sides) {
        rect->left -= (*sides)[0];
        rect->right += (*sides)[1];
        rect->top -= (*sides)[2];
        rect->bottom += (*sides)[3];
    }
    return rect;
}

std::vector<RoadManagedWindow> roadStackingOrder(Road& road)
{
    std::vector<RoadManagedWindow> windows;
    for (const unsigned long id : roadWindowIds(windowManagerXprop(road, {"-root", "_NET_CLIENT_LIST_STACKING"}))) {
        RoadManagedWindow window;
        window.id = id;
        std::ostringstream hex;
        hex << "0x" << std::hex << id;
        const std::string text =
            windowManagerXprop(road, {"-id", hex.str(), "_NET_WM_NAME", "WM_TRANSIENT_FOR", "_NET_FRAME_EXTENTS"});
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("_NET_WM_NAME", 0) == 0) {
                const size_t open = line.find('"');
                const size_t close = line.rfind('"');
                if (open != std::string::npos && close > open) {
                    window.name = line.substr(open + 1, close - open - 1);
                }
            } else if (line.rfind("WM_TRANSIENT_FOR", 0) == 0) {
                const std::vector<unsigned long> owner = roadWindowIds(line);
                window.transientFor = owner.empty() ? 0 : owner.front();
            } else if (line.rfind("_NET_FRAME_EXTENTS", 0) == 0) {
                window.frameTop = roadFrameTop(line);
            }
        }
        windows.push_back(window);
    }
    return windows;
}

}  // namespace vexor::road
