/*
 * Measures grabs of the screen and reads the client's logs, so that a road can tell from outside
 * the client what it shows. The pixel helpers reduce a rectangle of a grab to a number, and the
 * test for an open layouts list combines two of them. The log helpers search the text of the debug
 * or user log for fixed markers and give nothing when the marker or its numbers are missing.
 * Showing the timeline uses both kinds of evidence: it clicks, waits for the list to be drawn,
 * clicks a row, then waits for the audit line and the panels.
 */
#include "tests/app_road/operator_timeline_road.h"

#include "tests/common/test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vexor::road {

using namespace std::chrono_literals;

// All three channels must lie within the tolerance, bounds included: for a channel of 100 and the
// default 12, 88 to 112 count.
int operatorPixelsNear(const QImage& screen, const LayoutRect& rect, QColor colour, int within)
{
    int found = 0;
    const QImage part = screen.copy(rect.left, rect.top, rect.width(), rect.height());
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QColor pixel = part.pixelColor(x, y);
            found += std::abs(pixel.red() - colour.red()) <= within &&
                             std::abs(pixel.green() - colour.green()) <= within &&
                             std::abs(pixel.blue() - colour.blue()) <= within
                         ? 1
                         : 0;
        }
    }
    return found;
}

int operatorLightPixels(const QImage& screen, const LayoutRect& rect)
{
    int found = 0;
    const QImage part = screen.copy(rect.left, rect.top, rect.width(), rect.height());
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            // qGray weights the channels, green most, so strong colour alone is not light: pure
            // green (0, 255, 0) gives 127 and is not counted.
            found += qGray(part.pixel(x, y)) > 150 ? 1 : 0;
        }
    }
    return found;
}

double operatorBrightness(const QImage& screen, const LayoutRect& rect)
{
    // In RGB888 a pixel is three bytes, so the inner loop can run over width * 3 bytes. Each row
    // is fetched anew because scan lines may end in padding, which must stay out of the mean.
    const QImage part =
        screen.copy(rect.left, rect.top, rect.width(), rect.height()).convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < part.height(); ++y) {
        const uint8_t* line = part.constScanLine(y);
        for (int x = 0; x < part.width() * 3; ++x) {
            sum += line[x];
        }
    }
    const double count = static_cast<double>(part.width()) * part.height() * 3;
    return count > 0 ? sum / count : 0;
}

bool operatorLayoutsListOpen(const QImage& screen, double scale)
{
    const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const LayoutRect underTheList{at(80), at(200), at(200), at(400)};
    if (operatorBrightness(screen, underTheList) >= 60) {
        return false;
    }
    // A row's name is about a hundred light pixels at scale 1 (402 to 636 at scale 2); the gap between two
    // rows' names has none.
    const double area = scale * scale;
    // The thresholds grow with the area because text covers scale * scale as many pixels: at scale
    // 2 a name needs more than 120 light pixels and the gap must have fewer than 40.
    const auto nameOf = [&](int row) {
        return LayoutRect{at(125), at(roadLayoutRowY(row) - 8), at(260), at(roadLayoutRowY(row) + 8)};
    };
    const LayoutRect gap{at(125), at(roadLayoutRowY(1) + 14), at(260), at(roadLayoutRowY(2) - 14)};
    return operatorLightPixels(screen, nameOf(1)) > 30 * area && operatorLightPixels(screen, nameOf(2)) > 30 * area &&
           operatorLightPixels(screen, gap) < 10 * area;
}

// Rectangles are in the layout's design coordinates. Their order is a contract: callers take index
// 1 as the event list and index 2 as the timeline.
std::vector<RoadPanel> operatorTimelinePanels(const RoadScreen& screen)
{
    return roadPanelsOf(screen, kRoadWideWidth, kRoadWideHeight,
                        {{0, 0, 1280, 720}, {1280, 0, 1920, 720}, {0, 720, 1920, kRoadWideHeight - 42}});
}

std::string operatorDebugLog(const Road& road)
{
    return vexor::test::readFilesInFolder(road.logFolder(), "-DEBUG");
}

// The last match wins, so a widget that was moved is found at its newest place. "at 10,20 300x40"
// becomes left 10, top 20, right 310, bottom 60; a width or height of zero or less gives nothing.
std::optional<LayoutRect> operatorPlace(const std::string& log, const std::string& widget)
{
    const std::string marker = "Widget '" + widget + "' at ";
    const size_t at = log.rfind(marker);
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at + marker.size(), "%d,%d %dx%d", &x, &y, &width, &height) != 4 || width <= 0 ||
        height <= 0) {
        return std::nullopt;
    }
    return LayoutRect{x, y, x + width, y + height};
}

std::optional<LayoutRect> operatorEventRowsPlace(Road& road)
{
    std::optional<LayoutRect> rows;
    const auto placed = OperatorClock::now() + 60s;
    // The log is read before the deadline is checked, so there is at least one attempt. The wait
    // on the client paces the polling and also ends it early once the client has ended, as no
    // further lines would come.
    while (!(rows = operatorPlace(operatorDebugLog(road), "Event list rows")) && OperatorClock::now() < placed &&
           !road.client()->wait(250ms).ended) {}
    return rows;
}

std::vector<OperatorEventRow> operatorEventRows(const std::string& log)
{
    std::vector<OperatorEventRow> rows;
    const std::string marker = "Event list row added: ";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        const size_t end = log.find_first_of("\r\n", at);
        const std::string line =
            log.substr(at + marker.size(), end == std::string::npos ? end : end - at - marker.size());
        // Searched from the end, so a " (rows " within the event's own words does not cut them
        // short. The marker is 7 characters long, hence the offset to the number; without it the
        // whole line is the words and the height stays 0.
        const size_t high = line.rfind(" (rows ");
        OperatorEventRow row;
        row.words = line.substr(0, high);
        row.height = high == std::string::npos ? 0 : std::atoi(line.c_str() + high + 7);
        rows.push_back(row);
    }
    return rows;
}

bool operatorShowTimeline(Road& road, OperatorReport& out, double scale)
{
    const auto at = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    if (!road.click(at(kRoadMenuButtonX), at(kRoadLayoutsButtonY)) ||
        road.waitForScreen(
                "list", [&](const QImage& shown) { return operatorLayoutsListOpen(shown, scale); }, 30s)
            .isNull()) {
        return out.stop("list", "the layouts list did not open within 30 s");
    }
    // Shown: its audit line, and its event list and timeline where the cameras of "Demo 2x2" were (its video
    // panel shows recorded pictures at once).
    const std::vector<RoadPanel> timeline = operatorTimelinePanels(road.screen());
    if (!road.click(at(kRoadListRowX), at(roadLayoutRowY(kRoadTimelineRow))) ||
        road.waitForScreen(
                "timeline",
                [&](const QImage& shown) {
                    // The panels are asked about in separate calls, so neither may still show
                    // pictures; one call with both could turn false as soon as one of them had
                    // changed.
                    return road.countInLog("-USER", "ShowLayout;Operator;Live;name=Demo timeline") >= 1 &&
                           !roadPanelsShowPictures(shown, {timeline[1]}) &&
                           !roadPanelsShowPictures(shown, {timeline[2]});
                },
                60s)
            .isNull()) {
        return out.stop("timeline", "\"Demo timeline\" was not shown within 60 s of its row's click");
    }
    return true;
}

// Audit times have whole seconds, so results are multiples of 25: two moments 8 s apart differ by
// 200. Callers can subtract two results and divide by 25 to get seconds.
std::optional<int64_t> operatorPlaybackMoment(const Road& road)
{
    const std::string log = vexor::test::readFilesInFolder(road.logFolder(), "-USER");
    const std::string marker = ";SetPlaybackDateTime;Operator;Live;DateTime=";
    const size_t at = log.rfind(marker);
    std::tm moment{};
    if (at == std::string::npos ||
        std::sscanf(log.c_str() + at + marker.size(), "%d-%d-%d %d:%d:%d", &moment.tm_year, &moment.tm_mon,
                    &moment.tm_mday, &moment.tm_hour, &moment.tm_min, &moment.tm_sec) != 6 ||
        moment.tm_year < 2000) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0. The -1 lets mktime work out whether
    // daylight saving applies at that local time; a fixed 0 could shift summer moments by an hour.
    moment.tm_year -= 1900;
    moment.tm_mon -= 1;
    moment.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&moment);
    return static_cast<int64_t>(seconds) * 25;
}

}  // namespace vexor::road
