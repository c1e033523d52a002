// On-screen-message configurations: named sets of text boxes drawn over a viewer panel's video, and their
// XML form (root "osm"), which is the same on the user server and in an export.
//
//   OSMModel style;                          // a fresh random id, no boxes
//   style.setBoxCount(2, true);              // Box 1 and Box 2, staggered; box index 1 selected
//   ryx::mvc::Model<OSMModel> styles;
//   styles.add(style);
//   PugiXmlDocument document;
//   writeOsmXml(styles, document, "");       // every configuration
//   readOsmXml(document, styles);            // replaces the list; the caller notifies its views
//
// Box rectangles are in units of 1/10000 of the picture's width and height. Everything here runs on the
// UI thread.
#pragma once

#include "common/base/models/generic_model.h"

#include <cstdint>
#include <string>
#include <vector>

class PugiXmlDocument;

struct OSMPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const OSMPoint& other) const { return x == other.x && y == other.y; }
};

struct OSMBox {
    // Top-left, top-right, bottom-right, bottom-left. Only the first and the third are stored.
    std::vector<OSMPoint> corners;
    // "Box " and the box's 1-based number; not stored.
    std::string name;
    std::string textPrefix;
    // Qt alignment flags: 1 left, 2 right, 4 centre, plus 32 top, 64 bottom, 128 middle.
    int32_t alignment = 33;
    // 0xRRGGBB.
    int32_t backgroundColor = 65535;
    // Percent, 0 to 100.
    int32_t backgroundOpacity = 75;
    int32_t fontColor = 0;
    bool autoResize = false;
    bool textOutline = false;
    int32_t textOutlineColor = 16777215;
    // Not stored.
    std::string fontFamily = "Tahoma";
    // Points.
    int32_t fontSize = 9;
    bool enabled = true;
    // fontSize in screen pixels; computed, not stored.
    int32_t fontPixelHeight = 0;

    // The font size in pixels at the screen's vertical dots per inch, truncated.
    void computeFontPixelHeight();

    bool operator==(const OSMBox& other) const;
};

class OSMModel {
public:
    // No boxes, enabled, a fresh id. Throws std::system_error naming getrandom when the random source
    // fails.
    OSMModel();

    // A version-4 random UUID in lowercase canonical form (kova::createCanonicalUuid); throws when the system's
    // random source fails.
    static std::string newId();

    // Copies the box into the position; false and no change for an index outside the list.
    bool setBox(int32_t index, const OSMBox& box);
    // Erases the box; later boxes move down. False for an index outside the list. selectedBox stays.
    bool removeBox(int32_t index);
    // No range check: users check selectedBox against the box count. True when the value changed.
    bool selectBox(int32_t index);
    // True when a box had been selected.
    bool clearSelectedBox();
    // Cuts the list, or appends new boxes each 500 units below and right of the one before; with
    // selectLast the last box becomes selected. False when the list already has that length.
    bool setBoxCount(int32_t count, bool selectLast);

    bool operator==(const OSMModel& other) const;

    std::vector<OSMBox> boxes;
    // May point past the end after boxes were removed; not stored.
    int32_t selectedBox = -1;
    std::string name;
    std::string id;
    bool enabled = true;
};

// Appends the configurations (those whose id equals idFilter, or all for an empty filter) below the
// document's root "osm", which is made when missing.
void writeOsmXml(const ryx::mvc::Model<OSMModel>& models, PugiXmlDocument& document, const std::string& idFilter);

// Replaces the list by the document's configurations (current index -1). Never fails: missing elements
// and unreadable numbers take their reading defaults; at most five boxes per configuration are read.
// Views are not notified.
void readOsmXml(const PugiXmlDocument& document, ryx::mvc::Model<OSMModel>& models);
