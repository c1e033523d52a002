#include "common/model/osm/osm_model.h"

#include "common/base/xml/xml_document.h"
#include "common/platform/platform_display.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>
#include <limits>

namespace {

// The first new box of an empty configuration sits one step above and left of this rectangle.
constexpr int32_t kOsmBaseLeft = 4000;
constexpr int32_t kOsmBaseTop = 3000;
constexpr int32_t kOsmBaseRight = 7000;
constexpr int32_t kOsmBaseBottom = 6000;
// 5 % of the picture.
constexpr int32_t kOsmBoxStep = 500;
// Documents may hold more than the editor's four boxes, but no more than this many are read.
constexpr size_t kOsmMaxBoxesRead = 5;

std::vector<OSMPoint> osmCorners(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

std::string osmBoxName(size_t number)
{
    return "Box " + std::to_string(number);
}

// Leading white space, one optional sign, decimal digits; what follows the digits is ignored. No digits or
// a value outside 32 bits gives the fallback.
int32_t osmReadInt(const pugi::xml_node& parent, const char* name, int32_t fallback)
{
    const pugi::xml_node element = parent.child(name);
    if (!element) {
        return fallback;
    }
    const char* text = element.child_value();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return fallback;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) {
            return fallback;
        }
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return fallback;
    }
    return static_cast<int32_t>(value);
}

// Exactly "true", "1", "-1", "t" and "on"; anything else, and a missing element, is false.
bool osmReadBool(const pugi::xml_node& parent, const char* name)
{
    const std::string text = parent.child(name).child_value();
    return text == "true" || text == "1" || text == "-1" || text == "t" || text == "on";
}

OSMBox osmReadBox(const pugi::xml_node& element, size_t number)
{
    OSMBox box;
    box.name = osmBoxName(number);
    box.textPrefix = element.child("textprefix").child_value();
    box.alignment = element.child("textalignment") ? osmReadInt(element, "textalignment", 33)
                                                   : osmReadInt(element, "verticaltextalignment", 33);
    box.enabled = osmReadBool(element, "enabled");
    box.backgroundColor = osmReadInt(element, "backgroundcolor", 0);
    box.backgroundOpacity = std::clamp(osmReadInt(element, "backgroundopacity", 0), 0, 100);
    box.textOutline = osmReadBool(element, "textoutline");
    box.textOutlineColor = osmReadInt(element, "textoutlinecolor", 0);
    box.autoResize = osmReadBool(element, "autoresize");
    box.fontColor = osmReadInt(element, "fontcolor", 0);
    box.fontSize = osmReadInt(element, "fontsize", 0);
    if (box.fontSize < 0) {
        box.fontSize = 6;
    }
    box.corners = osmCorners(osmReadInt(element, "left", 0), osmReadInt(element, "top", 0),
                             osmReadInt(element, "right", 0), osmReadInt(element, "bottom", 0));
    box.computeFontPixelHeight();
    return box;
}

void osmWriteBox(pugi::xml_node parent, const OSMBox& box)
{
    pugi::xml_node element = PugiXmlDocument::addElement(parent, "box");
    PugiXmlDocument::addBool(element, "enabled", box.enabled);
    PugiXmlDocument::addString(element, "textprefix", box.textPrefix, false);
    PugiXmlDocument::addChild(element, "textalignment", box.alignment, false);
    PugiXmlDocument::addChild(element, "backgroundcolor", box.backgroundColor, false);
    PugiXmlDocument::addChild(element, "backgroundopacity", box.backgroundOpacity, false);
    PugiXmlDocument::addBool(element, "textoutline", box.textOutline);
    PugiXmlDocument::addChild(element, "textoutlinecolor", box.textOutlineColor, false);
    PugiXmlDocument::addBool(element, "autoresize", box.autoResize);
    PugiXmlDocument::addChild(element, "fontcolor", box.fontColor, false);
    PugiXmlDocument::addChild(element, "fontsize", box.fontSize, false);
    // A box always has four corners when it was made here; a hand-built one without them stores zeros.
    const OSMPoint topLeft = box.corners.size() > 0 ? box.corners[0] : OSMPoint{};
    const OSMPoint bottomRight = box.corners.size() > 2 ? box.corners[2] : OSMPoint{};
    PugiXmlDocument::addChild(element, "left", topLeft.x, false);
    PugiXmlDocument::addChild(element, "right", bottomRight.x, false);
    PugiXmlDocument::addChild(element, "top", topLeft.y, false);
    PugiXmlDocument::addChild(element, "bottom", bottomRight.y, false);
}

}  // namespace

void OSMBox::computeFontPixelHeight()
{
    // 64 bits: a font size read from a document may be any 32-bit value.
    const int64_t pixels = static_cast<int64_t>(fontSize) * vexor::platform::screenLogicalDpiY() / 72;
    fontPixelHeight = static_cast<int32_t>(
        std::clamp<int64_t>(pixels, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool OSMBox::operator==(const OSMBox& other) const
{
    return corners == other.corners && name == other.name && textPrefix == other.textPrefix &&
           alignment == other.alignment && backgroundColor == other.backgroundColor &&
           backgroundOpacity == other.backgroundOpacity && fontColor == other.fontColor &&
           autoResize == other.autoResize && textOutline == other.textOutline &&
           textOutlineColor == other.textOutlineColor && fontFamily == other.fontFamily && fontSize == other.fontSize &&
           enabled == other.enabled && fontPixelHeight == other.fontPixelHeight;
}

OSMModel::OSMModel() : id(newId())
{
}

std::string OSMModel::newId()
{
    return kova::createCanonicalUuid();
}

bool OSMModel::setBox(int32_t index, const OSMBox& box)
{
    if (index < 0 || static_cast<size_t>(index) >= boxes.size()) {
        return false;
    }
    boxes[static_cast<size_t>(index)] = box;
    return true;
}

bool OSMModel::removeBox(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= boxes.size()) {
        return false;
    }
    boxes.erase(boxes.begin() + index);
    return true;
}

bool OSMModel::selectBox(int32_t index)
{
    const bool changed = selectedBox != index;
    selectedBox = index;
    return changed;
}

bool OSMModel::clearSelectedBox()
{
    return selectBox(-1);
}

bool OSMModel::setBoxCount(int32_t count, bool selectLast)
{
    // A negative count would cut from before the first box: it empties the list instead.
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    const size_t current = boxes.size();
    if (wanted == current) {
        return false;
    }
    if (wanted < current) {
        // A cut leaves the selection alone, selectLast or not.
        boxes.resize(wanted);
        return true;
    }
    const double offset = (static_cast<double>(current) - 1.0) * static_cast<double>(kOsmBoxStep);
    auto left = static_cast<int32_t>(kOsmBaseLeft + offset);
    auto top = static_cast<int32_t>(kOsmBaseTop + offset);
    auto right = static_cast<int32_t>(kOsmBaseRight + offset);
    auto bottom = static_cast<int32_t>(kOsmBaseBottom + offset);
    boxes.reserve(wanted);
    for (size_t number = current + 1; number <= wanted; ++number) {
        OSMBox box;
        box.corners = osmCorners(left, top, right, bottom);
        box.name = osmBoxName(number);
        box.computeFontPixelHeight();
        boxes.push_back(std::move(box));
        left += kOsmBoxStep;
        top += kOsmBoxStep;
        right += kOsmBoxStep;
        bottom += kOsmBoxStep;
    }
    if (selectLast) {
        selectedBox = static_cast<int32_t>(wanted) - 1;
    }
    return true;
}

bool OSMModel::operator==(const OSMModel& other) const
{
    return boxes == other.boxes && selectedBox == other.selectedBox && name == other.name && id == other.id &&
           enabled == other.enabled;
}

void writeOsmXml(const ryx::mvc::Model<OSMModel>& models, PugiXmlDocument& document, const std::string& idFilter)
{
    pugi::xml_node root = document.child("osm");
    if (!root) {
        root = document.createRoot("osm");
    }
    for (const OSMModel& model : models.items) {
        if (!idFilter.empty() && idFilter != model.id) {
            continue;
        }
        pugi::xml_node element = PugiXmlDocument::addElement(root, "osm");
        PugiXmlDocument::addString(element, "name", model.name, false);
        PugiXmlDocument::addString(element, "id", model.id, false);
        PugiXmlDocument::addBool(element, "enabled", model.enabled);
        pugi::xml_node boxes = PugiXmlDocument::addElement(element, "boxes");
        for (const OSMBox& box : model.boxes) {
            osmWriteBox(boxes, box);
        }
    }
}

void readOsmXml(const PugiXmlDocument& document, ryx::mvc::Model<OSMModel>& models)
{
    models.items.clear();
    models.current = -1;
    const pugi::xml_node root = document.document_element();
    if (std::string(root.name()) != "osm") {
        return;
    }
    // The first "osm" child and every node after it, whatever its name, is one configuration.
    for (pugi::xml_node element = root.child("osm"); element; element = element.next_sibling()) {
        OSMModel model;
        model.name = element.child("name").child_value();
        model.id = element.child("id").child_value();
        model.enabled = osmReadBool(element, "enabled");
        size_t number = 0;
        for (pugi::xml_node box = element.child("boxes").child("box"); box && number < kOsmMaxBoxesRead;
             box = box.next_sibling()) {
            model.boxes.push_back(osmReadBox(box, ++number));
        }
        models.items.push_back(std::move(model));
    }
}
