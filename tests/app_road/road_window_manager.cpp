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

int roadFrameTop(const std::string& xpropLine)
{
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const size_t equals = xpropLine.find('=');
    if (equals == std::string::npos) {
        return -1;
    }
    std::istringstream words(xpropLine.substr(equals + 1));
    std::string word;
    for (int index = 0; words >> word; ++index) {
        if (index == 2) {
            char* end = nullptr;
            const long top = std::strtol(word.c_str(), &end, 10);
            return end != word.c_str() ? static_cast<int>(top) : -1;
        }
    }
    return -1;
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
