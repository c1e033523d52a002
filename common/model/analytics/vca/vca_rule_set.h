// One analytics rule set of a camera and the shapes in it: the tripwires, zones, left-object zones and
// ignore lines that the camera's video content analysis watches, the counting rules of the object-counting
// module, the privacy-mask regions, the perspective and object-size boxes, a few run parameters, the rule
// set's name and file name, and the shape selected in the editor. A camera's rule sets are held in a
// ryx::mvc::Model<PelmarVcaModel>, whose current index names the one being edited.
//
//   PelmarVcaModel rules;                      // kind "line", no shapes, a new file name
//   rules.ruleSetType = "zone";
//   rules.setZoneCount(2, true);               // two zones from the template, the second selected
//   rules.zones[1].eventText = "Gate";
//   ryx::mvc::Model<PelmarVcaModel> list;
//   list.add(rules);
//   list.notifyViews();                        // the model itself notifies nobody
//
// Plain data, no lock: the rule sets are read and written on the UI thread. Shapes are in the 0..10000
// space of VcaPoint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/analytics/vca/vca_point.h"
#include "common/model/analytics/vca/vca_shape_record.h"

namespace vms_common::kova_core {

// A tripwire.
struct PelmarVcaLine {
    VcaPoints points;
    std::string shapeTrigger = "touch";
    std::string triggerPoint = "center";
    std::string eventText;
    int32_t minArea = 100;
    // -1: no upper limit.
    int32_t maxArea = -1;

    bool operator==(const PelmarVcaLine& other) const;
    bool operator!=(const PelmarVcaLine& other) const { return !(*this == other); }
};

struct PelmarVcaZone {
    VcaPoints points;
    // Seconds.
    float shapeTime = 0.0f;
    std::string shapeTrigger = "touch";
    std::string triggerPoint = "center";
    std::string eventText;
    int32_t minArea = 100;
    int32_t maxArea = -1;

    bool operator==(const PelmarVcaZone& other) const;
    bool operator!=(const PelmarVcaZone& other) const { return !(*this == other); }
};

// An area in which an object left behind raises an event.
struct PelmarVcaLeftObjectZone {
    VcaPoints points;
    // The detect delay, seconds.
    float shapeTime = 30.0f;
    std::string triggerPoint = "center";
    std::string eventText;
    int32_t minArea = 100;
    int32_t maxArea = -1;

    bool operator==(const PelmarVcaLeftObjectZone& other) const;
    bool operator!=(const PelmarVcaLeftObjectZone& other) const { return !(*this == other); }
};

// A line along which events are suppressed for a while.
struct PelmarVcaIgnoreLine {
    VcaPoints points;
    // Seconds.
    float ignoreTime = 1.0f;
    std::string triggerMode = "touch";
    // Kept with the record; no document reads or writes them.
    std::string spareText1;
    std::string spareText2;

    bool operator==(const PelmarVcaIgnoreLine& other) const;
    bool operator!=(const PelmarVcaIgnoreLine& other) const { return !(*this == other); }
};

// One rule of the object-counting module: objects of the chosen classes crossing a line or staying in a
// zone, with a threshold count within a time.
struct VcaCounter {
    // "counter", "tracking" (a new line counts with "tracking", a new zone with "counter").
    std::string detectionType = "counter";
    std::string eventText;
    // Seconds.
    float glueTime = 3.0f;
    float maxEventDuration = 300.0f;
    std::string triggerMode = "touch";
    std::string triggerPoint = "center";
    // Object-class keys separated by ";".
    std::string classes = "person";
    // "Line" or "Zone".
    std::string shapeType = "Zone";
    VcaPoints points;
    int32_t threshold = 1;
    // In thresholdTimeUnit.
    float thresholdTime = 0.0f;
    // 0 days, 1 hours, 2 minutes, any other value seconds.
    int32_t thresholdTimeUnit = 3;

    bool operator==(const VcaCounter& other) const;
    bool operator!=(const VcaCounter& other) const { return !(*this == other); }
};

// Moves a shape by k steps of 500 on both axes, then pulls it back as a whole so that its largest
// coordinate on each axis is at most 10000 (nothing is pulled back at the low end). An empty list stays.
void shiftVcaPoints(VcaPoints& points, int32_t k);

class PelmarVcaModel {
public:
    // What a camera accepts in one rule set; a text read from a camera or a server holds at most these, the
    // rest is dropped (with a log line), so a hostile text cannot make the editor hold millions of shapes.
    static constexpr size_t kMaxShapesOfAKind = 8;  // lines, zones, left-object zones
    static constexpr size_t kMaxIgnoreLines = 2;
    static constexpr size_t kMaxCounters = 64;
    // Where the camera gives no count: points of one shape, rule sets of one list.
    static constexpr size_t kMaxReadEntries = 1024;

    // The defaults, with a new file name (assignNewFileName; throws when the random source fails).
    PelmarVcaModel();

    // The trigger type of multi-shape rule sets. Changing it to anything but "disabled" turns a "line" rule
    // set into "multiline" and "zone" into "multizone"; "disabled" turns them back. The same text twice
    // changes nothing.
    void setTriggerType(const std::string& text);

    // Replace the entry at the index; false (no change) when the index is outside the list.
    bool setLine(int32_t index, const PelmarVcaLine& line);
    bool setZone(int32_t index, const PelmarVcaZone& zone);
    bool setLeftObjectZone(int32_t index, const PelmarVcaLeftObjectZone& zone);
    bool setIgnoreLine(int32_t index, const PelmarVcaIgnoreLine& line);
    bool setCounter(int32_t index, const VcaCounter& counter);
    bool setPrivacyMask(int32_t index, const VcaShapeRecord& region);

    // Erase the entry at the index and pass the selection to the previous entry (the first when the first
    // was removed; none when the list becomes empty). False when the index is outside the list.
    bool removeLine(int32_t index);
    bool removeZone(int32_t index);
    bool removeLeftObjectZone(int32_t index);
    bool removeIgnoreLine(int32_t index);
    bool removeCounter(int32_t index);
    // Erases the region; the selection is left as it is.
    bool removePrivacyMask(int32_t index);

    // Grow the list with entries from the kind's template, each 500 units beyond the one before, or cut it
    // to n entries. With select the last entry is selected after growing. False, and no change, when the
    // list already holds n entries; cutting never touches the selection.
    bool setLineCount(uint32_t n, bool select);
    bool setZoneCount(uint32_t n, bool select);
    bool setLeftObjectZoneCount(uint32_t n, bool select);
    bool setIgnoreLineCount(uint32_t n, bool select);
    bool setPrivacyMaskCount(uint32_t n, bool select);

    // Append a copy and select it (kinds "privacymask" and "dorsk"); always true.
    bool addPrivacyMask(const VcaShapeRecord& region);
    bool addCounter(const VcaCounter& counter);
    // Append a default counting line / zone, placed one step beyond the previous counter and kept inside
    // the picture; the selection does not change.
    void addCounterLine();
    void addCounterZone();
    // "Line" adds a counting line, any other text a counting zone; with select the new counter is selected.
    bool addCounterShape(const std::string& shapeType, bool select);

    // Stores both; true when either differs from before.
    bool setSelection(int32_t index, const std::string& kind);
    // No selection; true when there was one.
    bool clearSelection();

    // The smallest positive id that no region uses.
    int32_t nextPrivacyMaskId() const;
    // A random version-4 UUID in its canonical form and ".xml". Throws when the random source fails.
    void assignNewFileName();

    bool operator==(const PelmarVcaModel& other) const;
    bool operator!=(const PelmarVcaModel& other) const { return !(*this == other); }

    int32_t debugLevel = 0;
    // Seconds.
    int32_t maxEventDuration = 300;
    float glueTime = 1.0f;
    float objectLifeMin = 0.1f;
    // "line", "multiline", "zone", "multizone", "leftobject", "dorsk" or "privacymask".
    std::string ruleSetType = "line";
    std::string triggerType = "disabled";
    std::vector<PelmarVcaLine> lines;
    std::vector<PelmarVcaZone> zones;
    std::vector<VcaCounter> counters;
    std::vector<PelmarVcaLeftObjectZone> leftObjectZones;
    std::vector<PelmarVcaIgnoreLine> ignoreLines;
    std::vector<VcaShapeRecord> privacyMasks;
    bool perspectiveEnabled = false;
    VcaPoints perspective = {{3000, 6000}, {7000, 6000}, {8000, 9000}, {2000, 9000}};
    bool minObjectEnabled = false;
    // Corners (x0,y0), (x1,y0), (x1,y1), (x0,y1).
    VcaPoints minObjectBox = {{2000, 6000}, {4000, 6000}, {4000, 8000}, {2000, 8000}};
    bool maxObjectEnabled = false;
    VcaPoints maxObjectBox = {{2000, 6000}, {4000, 6000}, {4000, 8000}, {2000, 8000}};
    // Index within the list that selectedKind names ("line", "zone", "leftobject", "ignore", "privacymask",
    // "dorsk"; the editors also use "multiline", "multizone", "perspective", "minobject", "maxobject");
    // -1 and empty for none.
    int32_t selectedIndex = -1;
    std::string selectedKind;
    std::string name;
    // The name under which the camera stores the rule set.
    std::string fileName;
    // False when the camera sent this rule set as an empty text or as one that does not parse. The text is
    // kept in originalText and written back unchanged, so that a save never replaces a rule set the client
    // could not read.
    bool parsed = true;
    std::string originalText;
};

}  // namespace vms_common::kova_core
