// What the operator's roads through "Demo timeline" share: the screen's parts measured (the pixels near a
// colour, the brightness), where the layout's panels lie, how it is shown through the live menu, the event
// list's rows and places as the client's debug log tells them, and the playback moment of the audit log.
//
//   if (!operatorShowTimeline(road, out)) return false;
//   const std::vector<RoadPanel> timeline = operatorTimelinePanels(screen);   // video, event list, timeline
//   std::optional<LayoutRect> rows = operatorPlace(operatorDebugLog(road), "Event list rows");
//   for (const OperatorEventRow& row : operatorEventRows(operatorDebugLog(road))) ...   // oldest first
#pragma once

#include "tests/app_road/app_road.h"
#include "tests/app_road/operator_road.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexor::road {

// Pixels of the screen's part within a few steps of the colour.
int operatorPixelsNear(const QImage& screen, const LayoutRect& rect, QColor colour, int within = 12);
// The light pixels (a text's) of the screen's part.
int operatorLightPixels(const QImage& screen, const LayoutRect& rect);
// The mean of every channel of the screen's part: the camera clips are bright, the live menu's list is dark.
double operatorBrightness(const QImage& screen, const LayoutRect& rect);
// The live menu's layouts list stands open on the screen (drawn at the scale): its dark face under the rows,
// and the names of its first two rows in light text with dark between them. Darkness alone is not enough: a
// panel that shows no picture yet is as dark.
bool operatorLayoutsListOpen(const QImage& screen, double scale = 1.0);

// "Demo timeline" as the site describes it (designed for 1920x1080): camera 1's recorded video, the event
// list beside it, the timeline below both.
std::vector<RoadPanel> operatorTimelinePanels(const RoadScreen& screen);
// "Demo timeline" shown through the live menu's layouts list.
bool operatorShowTimeline(Road& road, OperatorReport& out, double scale = 1.0);

// The client's debug log so far.
std::string operatorDebugLog(const Road& road);
// Where the debug log last placed the widget ("Widget '<name>' at x,y wxh"), in screen pixels.
std::optional<LayoutRect> operatorPlace(const std::string& log, const std::string& widget);

// Where the event list's rows are, once the client placed them (within 60 s); nothing when it did not.
std::optional<LayoutRect> operatorEventRowsPlace(Road& road);

// The event list's rows as the debug log added them, oldest first: their words and the rows' height.
struct OperatorEventRow {
    std::string words;
    int height = 0;
};
std::vector<OperatorEventRow> operatorEventRows(const std::string& log);

// The moment of the last "SetPlaybackDateTime" audit line in the user log (local time, seconds), as a
// picture number; nothing before the first.
std::optional<int64_t> operatorPlaybackMoment(const Road& road);

}  // namespace vexor::road
