/*
 * Drives the built client through a scripted session and turns what its screen, log and
 * accessibility tree show into a JSON report. operatorRun calls a test's body inside a network
 * namespace and carries the report out as text, which operatorReportOf parses again. Within the
 * body, operatorRoad brings the client up to four live pictures, runs the test's steps, collects
 * errors while the client still runs and only then stops it. The remaining functions work mostly
 * on single grabs: they read burnt-in clocks, compare grey samples between grabs, or build
 * predicates for Road::waitForScreen to poll.
 */
#include "tests/app_road/operator_road.h"

#include "tests/app_road/road_pixels.h"
#include "tests/app_road/road_test.h"
#include "tests/app_road/road_window_manager.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

using namespace std::chrono_literals;

bool operatorErrorsSaid(const nlohmann::json& report)
{
    // A missing key counts as an empty list, so a report without "errors" passes here; callers
    // check "stoppedAt" first to catch a road that never got that far. One shown message is enough
    // for any number of logged errors.
    const nlohmann::json& errors = report.contains("errors") ? report["errors"] : nlohmann::json::array();
    const nlohmann::json& said = report.contains("errorsSaid") ? report["errorsSaid"] : nlohmann::json::array();
    return errors.empty() || !said.empty();
}

double operatorSeconds(OperatorClock::time_point since)
{
    return std::chrono::duration<double>(OperatorClock::now() - since).count();
}

std::optional<int64_t> operatorClock(const QImage& screen, const RoadPanel& panel)
{
    // Nothing comes back in two cases: no picture is found in the panel, or its clock cannot be
    // read. operatorLive treats both as not live.
    const std::optional<LayoutRect> picture = roadFindPicture(screen, panel);
    return picture ? roadReadClock(screen, *picture) : std::nullopt;
}

bool operatorLive(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<int64_t> clock = operatorClock(screen, panel);
    const int64_t now = vexor::demo::demoFrameNow();
    // Both values count pictures at 25 a second. A clock 75 pictures behind still passes and one
    // 76 behind does not; up to 25 ahead is accepted, so a picture stamped slightly later than
    // this reading of the time does not fail.
    return clock && now - *clock <= 3 * 25 && now - *clock >= -25;
}

bool operatorAllLive(const QImage& screen, const std::vector<RoadPanel>& panels)
{
    // An empty list of panels counts as live, so the caller has to pass the panels it means to
    // wait for.
    return std::all_of(panels.begin(), panels.end(),
                       [&](const RoadPanel& panel) { return operatorLive(screen, panel); });
}

void operatorNoteErrors(Road& road, bool accessible, nlohmann::json& report)
{
    // Every ERROR line of the client's log comes with a word on the screen that says what failed: the road's
    // lines (the debug log repeats them), and the messages the client shows when the steps end.
    std::vector<std::string> errors;
    for (const std::string& line : roadLogLines(road, {"(ERROR)"})) {
        // The cut comes before the search for duplicates, so lines that agree in their first 400
        // characters are noted once. The order of the log is kept.
        const std::string cut = line.substr(0, 400);
        if (std::find(errors.begin(), errors.end(), cut) == errors.end()) {
            errors.push_back(cut);
        }
    }
    report["errors"] = errors;
    nlohmann::json said = nlohmann::json::array();
    // Without the accessibility bus no message can be read, so "errorsSaid" stays empty and any
    // logged error makes operatorErrorsSaid false.
    if (!errors.empty() && accessible) {
        if (const std::optional<RoadNode> tree = roadAccessibleTree(road)) {
            for (const RoadNode* node : tree->findAll([](const RoadNode& shown) {
                     return shown.has("showing") && (roadIsMessage(shown.name) || roadIsMessage(shown.text));
                 })) {
                said.push_back(node->name.empty() ? node->text : node->name);
            }
        }
    }
    report["errorsSaid"] = said;
}

nlohmann::json operatorRoad(const std::string& name, const RoadScreen& screen,
                            const std::function<bool(Road&, OperatorReport&)>& steps, bool accessible,
                            const std::vector<std::string>& clientEnvironment, bool windowManager, bool siteKeyboard)
{
    Road::Options options{name, screen, {"--default-ports"}, {}, clientEnvironment, accessible};
    options.siteKeyboard = siteKeyboard;
    Road road(options);
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    // Started before the client, so that it manages the client's windows from the first.
    std::unique_ptr<RoadWindowManager> manager;
    // Declared after road, the manager is destroyed before it on every return path, including the
    // early ones.
    if (windowManager) {
        manager = std::make_unique<RoadWindowManager>(road);
        if (!manager->ok()) {
            return road.failure("window manager", manager->why());
        }
    }
    // The login is tried only when the client started; either failure is reported through the step
    // and reason the road itself recorded.
    if (road.startClient().empty() || !road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(screen);
    if (road.waitForScreen(
                "pictures", [&](const QImage& shown) { return operatorAllLive(shown, panels); }, 120s)
            .isNull()) {
        return road.failure("pictures", "the four panels did not show live pictures within 120 s of the login");
    }
    OperatorReport report;
    // The time starts after the set-up, so "stepsSeconds" leaves out the login and the wait for
    // the pictures.
    const auto started = OperatorClock::now();
    const bool done = steps(road, report);
    report.json["stepsSeconds"] = operatorSeconds(started);
    // This has to come before stopClient: the messages are read from the accessibility tree of the
    // running client.
    operatorNoteErrors(road, accessible, report.json);
    if (done) {
        // A road counts as complete by the steps' return value: true overwrites any "stoppedAt"
        // noted on the way, while false without a named step gets a general one, so a failure
        // never leaves the key missing.
        report.json["stoppedAt"] = "";
    } else if (!report.json.contains("stoppedAt")) {
        report.stop("steps", "a step failed without saying why");
    }
    report.json["clientEnded"] = road.stopClient();
    if (!done) {
        // Read after the client was stopped, so the text also holds what it logged while ending.
        const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "");
        report.json["log"] = log.size() > 20000 ? log.substr(log.size() - 20000) : log;
        // The log's last part is mostly the debug lines of the last minute; what the client said at other
        // levels tells the steps before it (what the user did, what failed).
        std::string said;
        for (size_t at = 0; at < log.size();) {
            // On a last line without a newline, find gives npos and min turns that into the log's
            // size; end + 1 then lies past the size and ends the loop.
            const size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if (line.find("(DEBUG)") == std::string::npos) {
                said += line + "\n";
            }
            at = end + 1;
        }
        report.json["logAboveDebug"] = said.size() > 30000 ? said.substr(said.size() - 30000) : said;
        report.json["clientOutput"] = road.client() ? road.client()->output() : std::string();
    }
    return report.json;
}

OperatorGrey operatorGrey(const QImage& screen, const LayoutRect& part, int step)
{
    OperatorGrey grey;
    // The division rounds down, so pixels left over at the right and bottom are not sampled, and a
    // part smaller than one step gives no levels at all. At step 4 a part of 120 x 200 gives 30 x
    // 50, or 1500 levels, stored row by row as OperatorGrey::at expects.
    grey.width = part.width() / step;
    grey.height = part.height() / step;
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            grey.levels.push_back(qGray(screen.pixel(part.left + x * step, part.top + y * step)));
        }
    }
    return grey;
}

double operatorMeanGrey(const QImage& screen, const LayoutRect& part)
{
    if (screen.isNull()) {
        // White stands for "nothing to see", so a wait for a dark area, such as the one for the
        // layouts list, cannot pass on a null grab.
        return 255.0;
    }
    const OperatorGrey grey = operatorGrey(screen, part, 4);
    int64_t sum = 0;
    for (const int level : grey.levels) {
        sum += level;
    }
    return grey.levels.empty() ? 255.0 : static_cast<double>(sum) / static_cast<double>(grey.levels.size());
}

double operatorStillDifference(const QImage& before, const QImage& after, const LayoutRect& part)
{
    const OperatorGrey a = operatorGrey(before, part, 4);
    const OperatorGrey b = operatorGrey(after, part, 4);
    int64_t sum = 0;
    for (size_t i = 0; i < a.levels.size() && i < b.levels.size(); ++i) {
        // Absolute differences are summed, so brighter and darker changes do not cancel out. An
        // empty part ends at 255 and therefore never looks still.
        sum += std::abs(a.levels[i] - b.levels[i]);
    }
    return a.levels.empty() ? 255 : static_cast<double>(sum) / static_cast<double>(a.levels.size());
}

OperatorShift operatorShift(const QImage& before, const QImage& after, const LayoutRect& part)
{
    constexpr int kStep = 4;
    const OperatorGrey a = operatorGrey(before, part, kStep);
    const OperatorGrey b = operatorGrey(after, part, kStep);
    OperatorShift best;
    // Grabs that cannot be compared return the default: no shift, with the largest difference,
    // 255.
    if (a.levels.size() != b.levels.size() || a.levels.empty()) {
        return best;
    }
    int dx = 0;
    int dy = 0;
    best.difference =
        roadBestShift(a.levels.data(), b.levels.data(), a.width, a.height, a.width / 4, a.height / 4, dx, dy);
    // The search runs on samples, so results are multiples of 4 pixels: a best shift of 3 samples
    // is reported as 12. A part of 400 x 300 becomes 100 x 75 samples, with limits of 25 and 18
    // samples, or 100 and 72 pixels.
    best.dx = dx * kStep;
    best.dy = dy * kStep;
    return best;
}

std::vector<RoadPanel> operatorMapPanels(const RoadScreen& screen)
{
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1200, kRoadWideHeight - 42}, {1200, 0, 1920, 405}, {1200, 405, 1920, 530}});
}

std::function<bool(const RoadNode&)> operatorEnabledControl(const std::string& caption)
{
    // The caption is captured by value, so the predicate may outlive the caller's string. The
    // match is exact, on either the name or the description.
    return [caption](const RoadNode& node) {
        return (node.name == caption || node.description == caption) && node.has("showing") && node.has("enabled");
    };
}

std::function<bool(const QImage&)> operatorSettled(QImage& previous, const LayoutRect& part,
                                                   std::function<bool(const QImage&)> also)
{
    // The grab before is held by reference and must outlive the returned function. It is replaced
    // on every call, so each grab is compared with its direct predecessor; the first one after a
    // reset cannot pass. The further test runs only once the part is still.
    return [&previous, part, also = std::move(also)](const QImage& shown) {
        const bool still = !previous.isNull() && operatorStillDifference(previous, shown, part) < 3.0;
        previous = shown;
        return still && also(shown);
    };
}

QImage operatorShowDemoMap(Road& road, OperatorReport& out, const RoadPanel& dome, QImage& previous)
{
    // The layouts list opens dark over the pictures below it.
    const LayoutRect underTheList{80, 200, 200, 400};
    const auto dark = [&underTheList](const QImage& shown) { return operatorMeanGrey(shown, underTheList) < 60.0; };
    if (!road.click(kRoadMenuButtonX, kRoadLayoutsButtonY) || road.waitForScreen("list", dark, 30s).isNull()) {
        out.stop("list", "the layouts list did not open within 30 s");
        return QImage();
    }
    // The rows in their names' natural order: "Demo 2x2", "Demo 16", "Demo map", "Demo panels", "Demo timeline".
    if (!road.click(kRoadListRowX, roadLayoutRowY(3))) {
        out.stop("map", "xdotool failed");
        return QImage();
    }
    // Emptied so that a grab kept from an earlier wait cannot count as the predecessor of the
    // first one here.
    previous = QImage();
    const QImage shown = road.waitForScreen(
        "map",
        operatorSettled(previous, dome.compared,
                        [&](const QImage& grab) {
                            // Stillness alone would also accept a frozen picture or the layout
                            // shown before; the log entry shows that the map was chosen, and the
                            // clock that the dome's picture is current.
                            return road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo map") >= 1 &&
                                   operatorLive(grab, dome);
                        }),
        60s);
    if (shown.isNull()) {
        out.stop("map", "\"Demo map\" did not show the dome live within 60 s of its row's click");
    }
    return shown;
}

int operatorNowLine(const QImage& screen, int row)
{
    // Scanning from the right makes the first hit the rightmost one. A null grab has no width and
    // gives -1.
    for (int x = screen.width() - 1; x >= 0; --x) {
        const QColor pixel = screen.pixelColor(x, row);
        if (pixel.red() > 120 && pixel.green() < 60 && pixel.blue() < 60) {
            return x;
        }
    }
    return -1;
}

std::optional<int64_t> operatorResultFrame(const std::string& text)
{
    int month = 0;
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The time and its half of the day are apart by a space of the locale's (a narrow no-break one in some).
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second) != 6) {
        return std::nullopt;
    }
    // Twelve o'clock wraps to 0 before the half of the day is added: 12 AM becomes 0, 12 PM
    // becomes 12 and 3 PM becomes 15.
    hour = hour % 12 + (text.find("PM") != std::string::npos ? 12 : 0);
    struct tm utc {};
    // The year has two digits and tm_year counts from 1900, so 00 becomes 100, the year 2000.
    // "1/1/00 12:00:01 AM" is second 946684801 and picture 23667120025, the first of that second.
    utc.tm_year = year + 100;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return static_cast<int64_t>(timegm(&utc)) * 25;
}

vexor::test::NamespaceRun operatorRun(double scale, const std::function<nlohmann::json(const RoadScreen&)>& body)
{
    const RoadScreen screen{kRoadWideWidth, kRoadWideHeight, scale};
    // The report is dumped to text because the namespace run hands back a string.
    return vexor::test::runInNetworkNamespace([&] { return body(screen).dump(); }, 900s);
}

nlohmann::json operatorReportOf(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    if (report.is_discarded() || !report.is_object()) {
        // Text that is no JSON object becomes a report whose "stoppedAt" is not empty, so a test's
        // check of that key fails and prints the raw text as the reason.
        return {{"stoppedAt", "report"}, {"why", run.text}};
    }
    return report;
}

std::string operatorRoadName(const std::string& name, double scale)
{
    // Every scale other than exactly 1 gets the suffix for 2, so the name is right only for these
    // two scales.
    return scale == 1.0 ? name : name + "_scale2";
}

std::string operatorScaleName(double scale)
{
    return scale == 1.0 ? "Scale1" : "Scale2";
}

}  // namespace vexor::road
