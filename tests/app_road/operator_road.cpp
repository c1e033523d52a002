#include "tests/app_road/operator_road.h"

#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_clock.h"

#include <QColor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vexor::road {

using namespace std::chrono_literals;

double operatorSeconds(OperatorClock::time_point since)
{
    return std::chrono::duration<double>(OperatorClock::now() - since).count();
}

std::optional<int64_t> operatorClock(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<LayoutRect> picture = roadFindPicture(screen, panel);
    return picture ? roadReadClock(screen, *picture) : std::nullopt;
}

bool operatorLive(const QImage& screen, const RoadPanel& panel)
{
    const std::optional<int64_t> clock = operatorClock(screen, panel);
    const int64_t now = vexor::demo::demoFrameNow();
    return clock && now - *clock <= 3 * 25 && now - *clock >= -25;
}

nlohmann::json operatorRoad(const std::string& name, const RoadScreen& screen,
                            const std::function<bool(Road&, OperatorReport&)>& steps, bool accessible)
{
    Road road({name, screen, {"--default-ports"}, {}, {}, accessible});
    if (!road.ok()) {
        return road.failure(road.stoppedAt(), road.why());
    }
    if (road.startClient().empty() || !road.logIn("demo", "demo", 90s)) {
        return road.failure(road.stoppedAt(), road.why());
    }
    const std::vector<RoadPanel> panels = roadPanels(screen);
    if (road.waitForScreen(
                "pictures",
                [&](const QImage& shown) {
                    return std::all_of(panels.begin(), panels.end(),
                                       [&](const RoadPanel& panel) { return operatorLive(shown, panel); });
                },
                120s)
            .isNull()) {
        return road.failure("pictures", "the four panels did not show live pictures within 120 s of the login");
    }
    OperatorReport report;
    const auto started = OperatorClock::now();
    const bool done = steps(road, report);
    report.json["stepsSeconds"] = operatorSeconds(started);
    if (done) {
        report.json["stoppedAt"] = "";
    } else if (!report.json.contains("stoppedAt")) {
        report.stop("steps", "a step failed without saying why");
    }
    report.json["clientEnded"] = road.stopClient();
    if (!done) {
        const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "");
        report.json["log"] = log.size() > 20000 ? log.substr(log.size() - 20000) : log;
        report.json["clientOutput"] = road.client() ? road.client()->output() : std::string();
    }
    return report.json;
}

std::vector<RoadPanel> operatorTimelinePanels(const RoadScreen& screen)
{
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1280, 720}, {1280, 0, 1920, 720}, {0, 720, 1920, kRoadWideHeight - 42}});
}

int operatorNowLine(const QImage& screen, int row)
{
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
    hour = hour % 12 + (text.find("PM") != std::string::npos ? 12 : 0);
    struct tm utc {};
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
    return vexor::test::runInNetworkNamespace([&] { return body(screen).dump(); }, 900s);
}

nlohmann::json operatorReportOf(const vexor::test::NamespaceRun& run)
{
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    if (report.is_discarded() || !report.is_object()) {
        return {{"stoppedAt", "report"}, {"why", run.text}};
    }
    return report;
}

std::string operatorRoadName(const std::string& name, double scale)
{
    return scale == 1.0 ? name : name + "_scale2";
}

std::string operatorScaleName(double scale)
{
    return scale == 1.0 ? "Scale1" : "Scale2";
}

}  // namespace vexor::road
