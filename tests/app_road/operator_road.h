// The set-up every road of the operator's day starts with, and the reading of what it reports: in a network
// namespace of the road's own, Xvfb and the site, the client started and logged in as "demo", the four live
// pictures of "Demo 2x2" awaited; then the road's own steps, the client stopped, and the report handed back.
//
//   const vexor::test::NamespaceRun run = operatorRun(scale, [&](const RoadScreen& screen) {
//       return operatorRoad(operatorRoadName("road2_layouts", scale), screen, [&](Road& road, OperatorReport& out) {
//           if (!road.click(x, y)) return out.stop("click", "xdotool failed");
//           out.json["seconds"] = operatorSeconds(clicked);
//           return true;
//       });
//   });
//   VEXOR_REQUIRE_NAMESPACE(run);
//   const nlohmann::json report = operatorReportOf(run);
#pragma once

#include "tests/app_road/app_road.h"
#include "tests/app_road/app_road_accessible.h"
#include "tests/peers/netns_runner.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

using OperatorClock = std::chrono::steady_clock;

double operatorSeconds(OperatorClock::time_point since);

// Whether each ERROR line the client logged during the road's steps ("errors") came with a message on the
// screen ("errorsSaid", read when the steps ended): none logged, or a message shown.
bool operatorErrorsSaid(const nlohmann::json& report);
// Notes into the report the ERROR lines of the client's log so far ("errors", each once) and, on the
// accessibility bus, the messages shown now ("errorsSaid"): what operatorErrorsSaid reads.
void operatorNoteErrors(Road& road, bool accessible, nlohmann::json& report);

// What a road's steps write into its report; a failed step names itself and why.
struct OperatorReport {
    nlohmann::json json = nlohmann::json::object();
    bool stop(const std::string& step, const std::string& why)
    {
        json["stoppedAt"] = step;
        json["why"] = why;
        return false;
    }
};

// The moment the panel's burnt-in clock reads (its picture stretched over the panel or kept at 16:9).
std::optional<int64_t> operatorClock(const QImage& screen, const RoadPanel& panel);
// The clock reads a moment of the last 3 s.
bool operatorLive(const QImage& screen, const RoadPanel& panel);
// Every panel given is live.
bool operatorAllLive(const QImage& screen, const std::vector<RoadPanel>& panels);

// The road: Xvfb and the site, a window manager (openbox) on the display with windowManager, the client
// started (on the accessibility bus with accessible, with the further environment entries given, with
// siteKeyboard the site's keyboard on COM1) and logged in as "demo", the four pictures of "Demo 2x2" awaited;
// then the steps.
// The report's "stoppedAt" is empty when the steps reached their end; "stepsSeconds" is the steps' time,
// "clientEnded" whether the client ended by itself when stopped, "errors" the ERROR lines of the client's log
// and, on the accessibility bus, "errorsSaid" the messages shown when the steps ended; after a failed step "log" and
// "clientOutput" tell the client's side.
nlohmann::json operatorRoad(const std::string& name, const RoadScreen& screen,
                            const std::function<bool(Road&, OperatorReport&)>& steps, bool accessible = false,
                            const std::vector<std::string>& clientEnvironment = {}, bool windowManager = false,
                            bool siteKeyboard = false);

// ---- Pictures that move (the dome's)

// A part of the screen as grey levels, every `step`th pixel of every `step`th row.
struct OperatorGrey {
    int width = 0;
    int height = 0;
    std::vector<int> levels;
    int at(int x, int y) const { return levels[static_cast<size_t>(y) * width + x]; }
};

OperatorGrey operatorGrey(const QImage& screen, const LayoutRect& part, int step);
// The mean grey level of the part (every 4th pixel of every 4th row); 255 for a null grab or an empty part.
double operatorMeanGrey(const QImage& screen, const LayoutRect& part);
// The mean difference of the part's grey levels in two grabs, unmoved.
double operatorStillDifference(const QImage& before, const QImage& after, const LayoutRect& part);

// How far the content of the part moved between two grabs, in screen pixels (right and down positive): of
// the shifts up to a quarter of the part's width and height, the one whose overlap differs least, with that
// mean difference.
struct OperatorShift {
    int dx = 0;
    int dy = 0;
    double difference = 255;
};

OperatorShift operatorShift(const QImage& before, const QImage& after, const LayoutRect& part);

// "Demo map" as the site describes it (designed for 1920x1080): the floor plan, camera 3 live right of it
// and the live PTZ controls under camera 3.
std::vector<RoadPanel> operatorMapPanels(const RoadScreen& screen);
// A shown node of the live controls, found by its caption or its tool tip, enabled.
std::function<bool(const RoadNode&)> operatorEnabledControl(const std::string& caption);
// A test of grabs (Road::waitForScreen): the part shows as on the grab before, which `previous` keeps (empty
// it to start afresh), and `also` holds.
std::function<bool(const QImage&)> operatorSettled(QImage& previous, const LayoutRect& part,
                                                   std::function<bool(const QImage&)> also);
// "Demo map" chosen from the live menu's layouts list and shown with the dome live, its picture standing
// still: that grab, with `previous` as operatorSettled leaves it; null when it did not come (the step says
// why in out).
QImage operatorShowDemoMap(Road& road, OperatorReport& out, const RoadPanel& dome, QImage& previous);

// The timeline's playback cursor (at the now line while live): the red column in that row of the screen (a
// row of camera 1's track), the rightmost (event marks of the past lie left of it); -1 when there is none.
int operatorNowLine(const QImage& screen, int row);

// The picture number (1/25 s since 1970) of a "M/D/YY h:mm:ss AM" time the client shows (a search result's,
// the export dialog's range), read as the site's clock (UTC); nothing when it does not parse.
std::optional<int64_t> operatorResultFrame(const std::string& text);

// Runs the road's body in a network namespace of its own, on today's screen (1920x1080) at that scale.
vexor::test::NamespaceRun operatorRun(double scale, const std::function<nlohmann::json(const RoadScreen&)>& body);

// The road's report, or one naming why there is none.
nlohmann::json operatorReportOf(const vexor::test::NamespaceRun& run);

// A road's name at that scale: the name at 1, "<name>_scale2" at 2. Its screens are named after it.
std::string operatorRoadName(const std::string& name, double scale);
// The scale as a parameterised test's name ends: "Scale1" or "Scale2".
std::string operatorScaleName(double scale);

}  // namespace vexor::road
